// Dates and times typed as text, on every system locale: a date some calendar has
// and a time within the day are taken exactly (the edges SQL Server's datetime
// holds among them); every other text is refused with the operator's message
// "'<text>' is not a valid date and time" and leaves the field as it was. The
// recordset's own reading of date text (criteria, values written as text)
// refuses the same texts.
#include "MemoryDataSet.h"
#include "data/ado/ValueText.h"
#include "data/db/VariantConv.h"

#include <QTest>

using namespace db;
using dbtest::Column;
using dbtest::MemoryDataSet;

Q_DECLARE_METATYPE(ado::DateTime)

namespace {

ado::DateTime Dt(int y, int m, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    ado::DateTime t;
    t.year = static_cast<int16_t>(y);
    t.month = static_cast<uint8_t>(m);
    t.day = static_cast<uint8_t>(d);
    t.hour = static_cast<uint8_t>(h);
    t.minute = static_cast<uint8_t>(mi);
    t.second = static_cast<uint8_t>(s);
    t.millisecond = static_cast<uint16_t>(ms);
    return t;
}

struct Case {
    const char* name;
    const char* text;
    bool valid;
    ado::DateTime value;
};

const Case kCases[] = {
    {"leap day", "2024-02-29", true, Dt(2024, 2, 29)},
    {"first datetime day", "1753-01-01", true, Dt(1753, 1, 1)},
    {"last datetime tick", "9999-12-31 23:59:59.997", true, Dt(9999, 12, 31, 23, 59, 59, 997)},
    {"century leap day", "2000-02-29 00:00:00", true, Dt(2000, 2, 29)},
    {"half a second", "2024-03-01 10:00:00.5", true, Dt(2024, 3, 1, 10, 0, 0, 500)},
    {"31 February", "2024-02-31 10:00:00", false, {}},
    {"29 February of a common year", "2023-02-29", false, {}},
    {"29 February of a century", "1900-02-29", false, {}},
    {"31 April", "2024-04-31", false, {}},
    {"day 0", "2024-01-00", false, {}},
    {"month 13", "2024-13-01", false, {}},
    {"negative hour", "2024-01-01 -1:00:00", false, {}},
    {"hour 24", "2024-01-01 24:00:00", false, {}},
    {"minute 60", "2024-01-01 10:60:00", false, {}},
    {"second 60", "2024-01-01 10:00:60", false, {}},
    {"negative minute", "2024-01-01 10:-5:00", false, {}},
    {"signed second", "2024-01-01 10:05:+7", false, {}},
    {"year 0", "0000-01-01", false, {}},
};

const char* const kLocales[] = {"en_US", "zh_TW", "zh_CN"};

} // namespace

class DateTimesTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { qunsetenv("VELKIN_SYSTEM_LOCALE"); }

    void typedText_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<ado::DateTime>("value");
        for (const char* locale : kLocales)
            for (const Case& c : kCases)
                QTest::addRow("%s, %s", locale, c.name) << locale << c.text << c.valid << c.value;
    }
    void typedText() {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(ado::DateTime, value);
        qputenv("VELKIN_SYSTEM_LOCALE", locale.toLatin1());
        const ado::DateTime before = Dt(2001, 1, 1, 1, 1, 1);
        MemoryDataSet ds({Column{"F", ftDateTime, 0}}, {{Variant(before)}});
        ds.Open();
        TField& field = *ds.Fields()[0];
        ds.Edit();
        try {
            field.SetAsString(text.toStdString());
            QVERIFY2(valid, "an impossible date or time was taken");
            QVERIFY(field.AsDateTime() == value);
        } catch (const EConvertError& e) {
            QVERIFY2(!valid, e.what());
            QCOMPARE(QString::fromStdString(e.what()),
                     "'" + text + "' is not a valid date and time");
            QVERIFY(field.AsDateTime() == before); // nothing was written
        }
        ds.Cancel();

        // The recordset's reading of date text agrees.
        const std::optional<ado::DateTime> parsed = ado::parseDate(text.toStdU16String());
        QCOMPARE(parsed.has_value(), valid);
        if (valid)
            QVERIFY(*parsed == value);
    }

    // The day numbers of OLE dates, now counted by the calendar library.
    void oleDays_data() {
        QTest::addColumn<ado::DateTime>("date");
        QTest::addColumn<double>("days");
        QTest::newRow("epoch") << Dt(1899, 12, 30) << 0.0;
        QTest::newRow("first datetime day") << Dt(1753, 1, 1) << -53688.0;
        QTest::newRow("leap day") << Dt(2024, 2, 29) << 45351.0;
        QTest::newRow("noon before the epoch") << Dt(1899, 12, 29, 12) << -1.5;
        QTest::newRow("last day") << Dt(9999, 12, 31) << 2958465.0;
    }
    void oleDays() {
        QFETCH(ado::DateTime, date);
        QFETCH(double, days);
        QCOMPARE(DateTimeToOle(date), days);
        QVERIFY(OleToDateTime(days) == date);
    }
};

QTEST_GUILESS_MAIN(DateTimesTest)
#include "tst_db_datetimes.moc"
