/*
 * Converts Variant values to text, 64-bit integers, doubles, booleans and calendar date-times. OLE
 * day numbers (whole days from kOleEpoch plus the time as a fraction of a day) link dates and
 * numbers in both directions. Text is read by trimming, '+'-tolerant parsers and by
 * TextToDateTime, which accepts only ISO-style dates and times. Text that does not parse raises
 * EConvertError through NotValid. VarMatches uses these conversions to compare a field value with
 * a search key numerically, by date, or as optionally case-folded UTF-16 text.
 */
#include "data/db/VariantConv.h"

#include "data/db/DBErrors.h"
#include "platform/CodePageConv.h"

#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <unicode/uchar.h>

namespace db {

namespace {

// Lets std::visit take one lambda per Variant alternative; overload resolution picks the
// best-matching operator() for each.
template <class... Fs> struct Overload : Fs... { using Fs::operator()...; };
// Spelled out for compilers without aggregate deduction (clang before 17).
template <class... Fs> Overload(Fs...) -> Overload<Fs...>;

// Drops leading and trailing bytes at or below space, which covers tabs, newlines and other
// control bytes as well as blanks.
AnsiString Trimmed(const AnsiString& s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return s.substr(b, e - b);
}

AnsiString FloatText(double d) {
    char buf[40];
    // %.15g gives at most 15 significant digits: 0.1 prints as 0.1, and 3.0 prints as 3.
    std::snprintf(buf, sizeof buf, "%.15g", d);
    return buf;
}

bool ParseInt(const AnsiString& text, int64_t& out) {
    AnsiString t = Trimmed(text);
    const char* b = t.data();
    const char* e = b + t.size();
    // from_chars does not accept a leading '+', so one is skipped by hand; a '-' is left to
    // from_chars.
    if (b != e && *b == '+')
        ++b;
    auto [p, ec] = std::from_chars(b, e, out);
    // The whole trimmed text must be consumed and must be non-empty. " +7 " gives 7; "12x", "+"
    // and out-of-range values fail.
    return ec == std::errc() && p == e && b != e;
}

bool ParseDouble(const AnsiString& text, double& out) {
    AnsiString t = Trimmed(text);
    const char* b = t.data();
    const char* e = b + t.size();
    if (b != e && *b == '+')
        ++b;
    auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && p == e && b != e;
}

using std::chrono::sys_days;
using std::chrono::year_month_day;

/// Day 0 of OLE dates.
constexpr sys_days kOleEpoch{std::chrono::year{1899} / std::chrono::December / 30};

year_month_day CalendarDate(int y, int m, int d) {
    // Builds the date without checking it; callers test .ok() to reject days a calendar lacks.
    return year_month_day{std::chrono::year{y}, std::chrono::month{static_cast<unsigned>(m)},
                          std::chrono::day{static_cast<unsigned>(d)}};
}

[[noreturn]] void NotValid(const AnsiString& text, const char* what) {
    throw EConvertError("'" + text + "' is not a valid " + what);
}

} // namespace

namespace {

void PutDigits(char*& at, unsigned value, int width) {
    // Writes exactly width digits with leading zeros, filling from the right, then advances at.
    // Higher digits are dropped, so 123 at width 2 writes 23.
    for (int i = width - 1; i >= 0; --i, value /= 10)
        at[i] = static_cast<char>('0' + value % 10);
    at += width;
}

} // namespace

AnsiString DateTimeToText(const ado::DateTime& d, bool dateOnly, bool timeOnly) {
    // Grids and saved files format a million of these: the fields are written
    // digit by digit, as snprintf below would write them in this range.
    if (d.year >= 0 && d.year <= 9999 && d.month <= 99 && d.day <= 99 && d.hour <= 99 &&
        d.minute <= 99 && d.second <= 99) {
        // Nineteen characters at most ("YYYY-MM-DD hh:mm:ss"); no terminator is needed because the
        // string is built from the pointer range. Milliseconds are never written.
        char text[20];
        char* at = text;
        const bool midnight = d.hour == 0 && d.minute == 0 && d.second == 0;
        if (!timeOnly) {
            PutDigits(at, static_cast<unsigned>(d.year), 4);
            *at++ = '-';
            PutDigits(at, d.month, 2);
            *at++ = '-';
            PutDigits(at, d.day, 2);
        }
        // The time is written when asked for alone, or when the value has a time of day and
        // dateOnly is off. 12:30:00 gives "YYYY-MM-DD 12:30:00"; 00:00:00 gives the bare date.
        if (timeOnly || !(dateOnly || midnight)) {
            if (!timeOnly)
                *at++ = ' ';
            PutDigits(at, d.hour, 2);
            *at++ = ':';
            PutDigits(at, d.minute, 2);
            *at++ = ':';
            PutDigits(at, d.second, 2);
        }
        return AnsiString(text, at);
    }
    // Years outside 0 to 9999, or fields over 99, take this path with the same layout; there %04d
    // lets the year widen or carry a sign.
    char buf[40];
    const bool midnight = d.hour == 0 && d.minute == 0 && d.second == 0;
    if (timeOnly)
        std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", d.hour, d.minute, d.second);
    else if (dateOnly || midnight)
        std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", d.year, d.month, d.day);
    else
        std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02u:%02u:%02u", d.year, d.month, d.day,
                      d.hour, d.minute, d.second);
    return buf;
}

bool TextToDateTime(const AnsiString& text, ado::DateTime& out) {
    const AnsiString t = Trimmed(text);
    size_t i = 0;
    // Digits only: a sign is never part of a date or a time ("-1:00" is no hour).
    auto number = [&](size_t maxDigits, int& value) {
        const size_t start = i;
        value = 0;
        while (i < t.size() && i - start < maxDigits && t[i] >= '0' && t[i] <= '9')
            value = value * 10 + (t[i++] - '0');
        return i > start;
    };
    auto expect = [&](char c) {
        if (i < t.size() && t[i] == c) {
            ++i;
            return true;
        }
        return false;
    };
    // The defaults are OLE day 0 at midnight, so a time alone such as "09:15" lands on the epoch
    // day.
    int y = 1899, mo = 12, d = 30, h = 0, mi = 0, s = 0, ms = 0;
    // Any '-' means the text opens with a date. The year may have one to four digits, but the date
    // part must span at least 8 characters, so "1-2-3" is refused.
    const bool hasDate = t.find('-') != AnsiString::npos;
    if (hasDate) {
        if (!number(4, y) || !expect('-') || !number(2, mo) || !expect('-') || !number(2, d) ||
            i < 8)
            return false;
        // Any run of spaces or 'T' separates date and time, so both the space and the ISO 'T' form
        // are read.
        while (i < t.size() && (t[i] == ' ' || t[i] == 'T'))
            ++i;
    }
    // A time is read when text remains after the date, or when there is no date at all. "hh:mm" is
    // required; seconds are optional.
    if (i < t.size() || !hasDate) {
        if (!number(2, h) || !expect(':') || !number(2, mi))
            return false;
        if (expect(':') && !number(2, s))
            return false;
        // A fraction is only taken after a date; a bare time such as "09:15:00.5" leaves ".5"
        // unread and fails.
        if (hasDate && expect('.')) {
            // Fractions of a second: ".5" is half a second; digits past the millisecond drop.
            int scale = 100;
            const size_t start = i;
            // The scale steps through 100, 10, 1 and then 0, so ".25" gives 250 and ".1234" gives
            // 123.
            for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, scale /= 10)
                ms += (t[i] - '0') * scale;
            if (i == start)
                return false;
        }
        // Anything left over, such as a trailing zone letter, rejects the whole text.
        if (i != t.size())
            return false;
    }
    // Only dates a calendar has (no 31 February, 29 February in leap years only).
    if (y < 1 || !CalendarDate(y, mo, d).ok() || h > 23 || mi > 59 || s > 59)
        return false;
    ado::DateTime r;
    r.year = static_cast<int16_t>(y);
    r.month = static_cast<uint8_t>(mo);
    r.day = static_cast<uint8_t>(d);
    r.hour = static_cast<uint8_t>(h);
    r.minute = static_cast<uint8_t>(mi);
    r.second = static_cast<uint8_t>(s);
    r.millisecond = static_cast<uint16_t>(ms);
    out = r;
    return true;
}

double DateTimeToOle(const ado::DateTime& d) {
    const double days =
        static_cast<double>((sys_days{CalendarDate(d.year, d.month, d.day)} - kOleEpoch).count());
    // The time is a fraction of 86,400,000 ms: 06:00 on the day after the epoch gives 1.25, and
    // 06:00 on the day before gives -1.25.
    const double frac =
        (d.hour * 3600000.0 + d.minute * 60000.0 + d.second * 1000.0 + d.millisecond) / 86400000.0;
    // Before the epoch the fraction counts away from zero, as OLE dates do.
    return days < 0 ? days - frac : days + frac;
}

ado::DateTime OleToDateTime(double value) {
    double whole = std::trunc(value);
    // Whole days are truncated toward zero and the fraction is taken as an absolute value, so
    // -1.25 gives day -1 at 06:00.
    double frac = std::fabs(value - whole);
    int64_t ms = std::llround(frac * 86400000.0);
    // Rounding can reach a full day; a fraction of 0.9999999999 rounds to 86,400,000 ms. That day
    // carries outward in the value's sign and leaves 00:00:00.000.
    if (ms >= 86400000) {
        ms -= 86400000;
        whole += value < 0 ? -1 : 1;
    }
    const year_month_day date{kOleEpoch + std::chrono::days{static_cast<int64_t>(whole)}};
    ado::DateTime r;
    r.year = static_cast<int16_t>(static_cast<int>(date.year()));
    r.month = static_cast<uint8_t>(static_cast<unsigned>(date.month()));
    r.day = static_cast<uint8_t>(static_cast<unsigned>(date.day()));
    r.hour = static_cast<uint8_t>(ms / 3600000);
    r.minute = static_cast<uint8_t>(ms / 60000 % 60);
    r.second = static_cast<uint8_t>(ms / 1000 % 60);
    r.millisecond = static_cast<uint16_t>(ms % 1000);
    return r;
}

AnsiString VarToAnsi(const Variant& v) {
    // Empty and null both give empty text, booleans spell True and False, decimals keep their own
    // text, bytes are copied one char per byte, and wide text goes through the platform's
    // code-page conversion.
    return std::visit(Overload{[](std::monostate) { return AnsiString(); },
                               [](ado::Null) { return AnsiString(); },
                               [](bool b) { return AnsiString(b ? "True" : "False"); },
                               [](int64_t i) { return AnsiString(std::to_string(i)); },
                               [](double d) { return FloatText(d); },
                               [](const ado::Decimal& d) { return d.text; },
                               [](const ado::DateTime& d) { return DateTimeToText(d); },
                               [](const AnsiString& s) { return s; },
                               [](const WideString& w) { return platform::WideToAnsi(w); },
                               [](const ado::Bytes& b) {
                                   return AnsiString(b.begin(), b.end());
                               }},
                      v.value());
}

WideString VarToWide(const Variant& v) {
    // Wide text is returned as it is, without passing through the ANSI conversion.
    if (v.is<WideString>())
        return v.get<WideString>();
    return platform::AnsiToWide(VarToAnsi(v));
}

int64_t VarToInt64(const Variant& v) {
    // Blank gives 0 and booleans give 0 or 1. Doubles and decimals round to the nearest integer, a
    // DateTime gives its whole OLE day count, and text, wide text and bytes are parsed as integer
    // text.
    return std::visit(Overload{[](std::monostate) -> int64_t { return 0; },
                               [](ado::Null) -> int64_t { return 0; },
                               [](bool b) -> int64_t { return b ? 1 : 0; },
                               [](int64_t i) { return i; },
                               [](double d) -> int64_t {
                                   // The bound keeps llround inside int64 (about 9.22e18). The
                                   // negated comparison also rejects NaN and infinities, since any
                                   // comparison with NaN is false.
                                   if (!(std::fabs(d) < 9.2e18))
                                       NotValid(FloatText(d), "integer value");
                                   return std::llround(d);
                               },
                               [](const ado::Decimal& d) -> int64_t {
                                   double x;
                                   if (!ParseDouble(d.text, x) || !(std::fabs(x) < 9.2e18))
                                       NotValid(d.text, "integer value");
                                   return std::llround(x);
                               },
                               [](const ado::DateTime& d) -> int64_t {
                                   // trunc goes toward zero: 06:00 on the day before the epoch
                                   // (-1.25) gives -1.
                                   return static_cast<int64_t>(std::trunc(DateTimeToOle(d)));
                               },
                               [&v](const auto&) -> int64_t {
                                   AnsiString t = VarToAnsi(v);
                                   int64_t i;
                                   if (!ParseInt(t, i))
                                       NotValid(t, "integer value");
                                   return i;
                               }},
                      v.value());
}

double VarToDouble(const Variant& v) {
    return std::visit(Overload{[](std::monostate) { return 0.0; }, [](ado::Null) { return 0.0; },
                               [](bool b) { return b ? 1.0 : 0.0; },
                               [](int64_t i) { return static_cast<double>(i); },
                               [](double d) { return d; },
                               [](const ado::DateTime& d) { return DateTimeToOle(d); },
                               [&v](const auto&) {
                                   AnsiString t = VarToAnsi(v);
                                   double d;
                                   if (!ParseDouble(t, d))
                                       NotValid(t, "floating point value");
                                   return d;
                               }},
                      v.value());
}

bool VarToBool(const Variant& v) {
    if (v.isBlank())
        return false;
    if (v.is<bool>())
        return v.get<bool>();
    if (v.is<int64_t>())
        return v.get<int64_t>() != 0;
    // NaN compares unequal to 0, so it counts as true.
    if (v.is<double>())
        return v.get<double>() != 0;
    // Everything else is read as trimmed, case-insensitive text: " yes " is true. A decimal "1.0"
    // matches none of the words and raises.
    AnsiString t = Trimmed(VarToAnsi(v));
    AnsiString u;
    for (char c : t)
        u += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (u == "TRUE" || u == "T" || u == "YES" || u == "Y" || u == "1")
        return true;
    if (u == "FALSE" || u == "F" || u == "NO" || u == "N" || u == "0")
        return false;
    NotValid(t, "boolean value");
}

ado::DateTime VarToDateTime(const Variant& v) {
    // Blank gives OLE day 0 at midnight; doubles and integers are taken as OLE day counts.
    if (v.isBlank())
        return OleToDateTime(0);
    if (v.is<ado::DateTime>())
        return v.get<ado::DateTime>();
    if (v.is<double>() || v.is<int64_t>())
        return OleToDateTime(VarToDouble(v));
    AnsiString t = VarToAnsi(v);
    ado::DateTime d;
    if (!TextToDateTime(t, d))
        NotValid(t, "date and time");
    return d;
}

bool VarIsNumeric(const Variant& v) {
    // Booleans count as numeric, so VarMatches compares them by truth value rather than as text.
    return v.is<int64_t>() || v.is<double>() || v.is<ado::Decimal>() || v.is<bool>();
}

bool VarMatches(const Variant& fieldValue, const Variant& key, bool caseInsensitive, bool partial) {
    if (key.isBlank() || fieldValue.isBlank())
        return key.isBlank() && fieldValue.isBlank();
    try {
        // For exact matches on numeric fields, two integers compare exactly and everything else
        // compares as doubles, so integer 2 matches the text "2.0". Partial matching skips this
        // block and compares text, so 123 partially matches key 12.
        if (VarIsNumeric(fieldValue) && !partial) {
            if (fieldValue.is<bool>())
                return fieldValue.get<bool>() == VarToBool(key);
            if (fieldValue.is<int64_t>() && key.is<int64_t>())
                return fieldValue.get<int64_t>() == key.get<int64_t>();
            return VarToDouble(fieldValue) == VarToDouble(key);
        }
        if (fieldValue.is<ado::DateTime>() && !partial)
            return fieldValue.get<ado::DateTime>() == VarToDateTime(key);
    } catch (const EConvertError&) {
        return false; // a key that is not even of the field's kind matches nothing
    }
    WideString a = VarToWide(fieldValue);
    WideString b = VarToWide(key);
    if (caseInsensitive) {
        // Folds each UTF-16 unit alone with ICU's default simple case folding. Surrogate halves
        // are left as they are, so characters outside the Basic Multilingual Plane compare
        // case-sensitively.
        auto fold = [](WideString& s) {
            for (char16_t& c : s)
                if (!(c >= 0xD800 && c <= 0xDFFF))
                    c = static_cast<char16_t>(u_foldCase(c, U_FOLD_CASE_DEFAULT));
        };
        fold(a);
        fold(b);
    }
    if (partial)
        return a.compare(0, b.size(), b) == 0;
    return a == b;
}

} // namespace db
