// RAISERROR ( 'message' | @variable , severity , state [ , argument ... ] ) [ WITH option ... ]
// as SQL Server answers it: a severity of 10 or below is an informational
// message (an INFO token, the statement succeeds, @@ERROR stays 0; severity 10
// is sent as class 0, as the server does for compatibility); 11 to 18 is
// an error of the statement only (an ERROR token, the batch goes on with its
// next statement). The message takes printf-like placeholders (%s, %d, %i, %u,
// %x, %X, %o, %%) filled from the arguments in order; a placeholder without an
// argument stays as "(null)", as the server writes it.
#include "standin/engine/Executor.h"
#include "standin/engine/SqlError.h"
#include "standin/engine/Text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace standin::engine {
namespace {

/// The comma-separated pieces of the parenthesised list that starts at t[0] == "(".
/// Sets `end` to the index after the closing parenthesis.
std::vector<TokenSpan> argumentList(TokenSpan t, size_t& end) {
    std::vector<TokenSpan> pieces;
    if (t.empty() || !t[0].isSymbol("("))
        throw syntaxError(t.empty() ? "RAISERROR" : t[0].text);
    int depth = 0;
    size_t start = 1;
    for (size_t i = 1; i < t.size(); ++i) {
        if (t[i].isSymbol("(")) {
            ++depth;
        } else if (t[i].isSymbol(")") && depth > 0) {
            --depth;
        } else if (depth == 0 && (t[i].isSymbol(",") || t[i].isSymbol(")"))) {
            if (i == start)
                throw syntaxError(t[i].text);
            pieces.push_back(t.subspan(start, i - start));
            start = i + 1;
            if (t[i].isSymbol(")")) {
                end = i + 1;
                return pieces;
            }
        }
    }
    throw syntaxError(t.back().text);
}

/// A severity or state: a whole number, perhaps negative.
int smallNumber(TokenSpan t) {
    bool negative = false;
    if (t.size() == 2 && t[0].isSymbol("-")) {
        negative = true;
        t = t.subspan(1);
    }
    if (t.size() != 1 || t[0].kind != TokenKind::Number ||
        t[0].text.find_first_not_of("0123456789") != std::string::npos)
        throw syntaxError(t.empty() ? "RAISERROR" : t[0].text);
    const long value = std::strtol(t[0].text.c_str(), nullptr, 10);
    return negative ? -static_cast<int>(std::min(value, 1000L))
                    : static_cast<int>(std::min(value, 1000L));
}

/// The message with its placeholders filled in.
std::string formatted(const std::string& format, const std::vector<std::string>& arguments) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c != '%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        // Flags, width and precision are read past; the value is written plainly.
        size_t k = i + 1;
        while (k < format.size() &&
               std::string_view("-+ #0123456789.").find(format[k]) != std::string_view::npos)
            ++k;
        if (k < format.size() && (format[k] == 'l' || format[k] == 'h' || format[k] == 'I'))
            ++k;
        if (k >= format.size()) {
            out += format.substr(i);
            break;
        }
        const char type = format[k];
        if (type == '%' && k == i + 1) {
            out += '%';
            i = k;
            continue;
        }
        if (std::string_view("sdiuxXo").find(type) == std::string_view::npos) {
            out += c;
            continue;
        }
        if (next >= arguments.size()) {
            out += "(null)";
        } else if (type == 's' || type == 'd' || type == 'i' || type == 'u') {
            out += arguments[next];
        } else {
            char buf[32];
            const long long v = std::strtoll(arguments[next].c_str(), nullptr, 10);
            std::snprintf(buf, sizeof buf,
                          type == 'x'   ? "%llx"
                          : type == 'X' ? "%llX"
                                        : "%llo",
                          static_cast<unsigned long long>(v));
            out += buf;
        }
        ++next;
        i = k;
    }
    return out;
}

} // namespace

void Executor::raiseError(TokenSpan t, const Bindings* bindings) {
    size_t end = 0;
    const std::vector<TokenSpan> pieces = argumentList(t.subspan(1), end);
    end += 1; // past the RAISERROR keyword
    if (pieces.size() < 3)
        throw syntaxError(")");
    if (end < t.size()) {
        if (!t[end].isWord("WITH") || end + 1 >= t.size())
            throw syntaxError(t[end].text);
        for (size_t i = end + 1; i < t.size(); ++i) {
            const bool option =
                t[i].isWord("NOWAIT") || t[i].isWord("LOG") || t[i].isWord("SETERROR");
            if ((i - end) % 2 == 1 ? !option : !t[i].isSymbol(","))
                throw syntaxError(t[i].text);
        }
    }

    const TokenSpan message = pieces[0];
    if (message.size() == 1 && message[0].kind == TokenKind::Number)
        throw SqlError(50000, "RAISERROR with a message number is not supported by this server.");
    const std::string format = message.size() == 1 && (message[0].kind == TokenKind::String ||
                                                       message[0].kind == TokenKind::NString)
                                   ? message[0].text
                                   : evaluateText(message, bindings);
    int severity = std::max(smallNumber(pieces[1]), 0);
    const int state = std::clamp(smallNumber(pieces[2]), 0, 255);
    if (severity > 18)
        throw SqlError(50000,
                       "RAISERROR with a severity above 18 is not supported by this server.");
    std::vector<std::string> arguments;
    for (size_t i = 3; i < pieces.size(); ++i)
        arguments.push_back(evaluateText(pieces[i], bindings));
    const std::string text = formatted(format, arguments);

    if (severity > 10)
        throw SqlError(50000, text, severity, state);
    ServerMessage m;
    m.number = 50000;
    m.state = static_cast<uint8_t>(state);
    // Severity 10 reaches the client as 0, as SQL Server converts it for compatibility.
    m.severity = static_cast<uint8_t>(severity == 10 ? 0 : severity);
    m.text = fromUtf8(text);
    sink_.message(m);
    done(std::nullopt);
}

} // namespace standin::engine
