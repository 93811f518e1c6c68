// Field objects: display text per type, conversions and their errors, names,
// labels and widths, read-only and validation rules.
#include "MemoryDataSet.h"
#include "data/db/StdFields.h"
#include "data/db/VariantConv.h"

#include <QTest>

using namespace db;
using dbtest::Column;
using dbtest::MemoryDataSet;

// Lets QTest data columns carry the dataset's Variant and field-type values, which the _data
// functions below add as columns.
Q_DECLARE_METATYPE(db::Variant)
Q_DECLARE_METATYPE(db::TFieldType)

namespace {

/// A one-row dataset with one column of the given type holding `value`.
struct OneValue {
    // Initialised before the constructor body runs, which opens it so field() can be called at
    // once.
    MemoryDataSet ds;
    // Makes a single column "F" of the given type and size, with one row holding value. The name F
    // is the one the range error messages below quote.
    OneValue(TFieldType type, const Variant& value, int size = 0)
        : ds({Column{"F", type, size}}, {{value}}) {
        ds.Open();
    }
    // Returns the single field of the open dataset. It is valid only while this OneValue lives.
    TField& field() { return *ds.Fields()[0]; }
};

// Sets only the date and time parts named; milliseconds are left at ado::DateTime's default.
ado::DateTime Dt(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
    ado::DateTime t;
    t.year = static_cast<int16_t>(y);
    t.month = static_cast<uint8_t>(m);
    t.day = static_cast<uint8_t>(d);
    t.hour = static_cast<uint8_t>(h);
    t.minute = static_cast<uint8_t>(mi);
    t.second = static_cast<uint8_t>(s);
    return t;
}

} // namespace

// Each slot ending in _data fills a table of rows. QTest then runs the slot of the same name
// without the suffix once per row.
class FieldsTest : public QObject {
    Q_OBJECT

private slots:
    void displayText_data();
    void displayText();
    void setAsString_data();
    void setAsString();
    void fieldByNameIgnoresCaseAndNamesTheDataSet();
    void labelAndWidthDefaults();
    void readOnlyFieldRefusesWrites();
    void onValidateSeesNewValueAndCanRefuse();
    void fieldChangeMarksModifiedAndCallsOnChange();
    void dateTimeText_data();
    void dateTimeText();
};

// Rows give the type, the stored value, the expected DisplayText and the expected AsString. Memo
// and blob types show a placeholder in DisplayText, while AsString gives the content.
void FieldsTest::displayText_data() {
    QTest::addColumn<db::TFieldType>("type");
    QTest::addColumn<db::Variant>("value");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("asString");

    QTest::newRow("memo with value") << ftMemo << Variant("long") << "(MEMO)"
                                     << "long";
    // A null memo shows its placeholder in mixed case, while one holding a value shows it in
    // capitals.
    QTest::newRow("memo null") << ftMemo << Variant::null() << "(Memo)"
                               << "";
    // AsString of a blob gives the raw bytes as characters, here the control characters 1 and 2.
    QTest::newRow("blob with value") << ftBlob << Variant(ado::Bytes{1, 2}) << "(BLOB)"
                                     << "\x01\x02";
    QTest::newRow("blob null") << ftBlob << Variant::null() << "(Blob)"
                               << "";
    QTest::newRow("wide memo") << ftWideMemo << Variant(u"x") << "(WIDEMEMO)"
                               << "x";
    QTest::newRow("string") << ftString << Variant("abc") << "abc"
                            << "abc";
    QTest::newRow("string null") << ftString << Variant::null() << ""
                                 << "";
    QTest::newRow("wide string") << ftWideString << Variant(u"wide") << "wide"
                                 << "wide";
    QTest::newRow("integer") << ftInteger << Variant(-42) << "-42"
                             << "-42";
    QTest::newRow("float") << ftFloat << Variant(2.5) << "2.5"
                           << "2.5";
    QTest::newRow("bcd") << ftBCD << Variant(ado::Decimal{"-12.3400"}) << "-12.3400"
                         << "-12.3400";
    QTest::newRow("boolean") << ftBoolean << Variant(true) << "True"
                             << "True";
    QTest::newRow("datetime") << ftDateTime << Variant(Dt(2024, 2, 29, 13, 5, 9))
                              << "2024-02-29 13:05:09"
                              << "2024-02-29 13:05:09";
    // At midnight the time part is dropped from the text, so a whole-day value reads as a date.
    QTest::newRow("datetime at midnight") << ftDateTime << Variant(Dt(2024, 2, 29)) << "2024-02-29"
                                          << "2024-02-29";
    QTest::newRow("date") << ftDate << Variant(Dt(1999, 12, 31, 10)) << "1999-12-31"
                          << "1999-12-31";
    // 1899-12-30 is the OLE day zero, so this value carries only a time of day and its text is the
    // time alone.
    QTest::newRow("time") << ftTime << Variant(Dt(1899, 12, 30, 7, 8, 9)) << "07:08:09"
                          << "07:08:09";
    // Bytes display as 0x followed by two uppercase hex digits per byte, while AsString gives the
    // bytes themselves: 0x0A is a line feed and 0x41 is 'A'.
    QTest::newRow("bytes") << ftBytes << Variant(ado::Bytes{0x0A, 0x41}) << "0x0A41"
                           << "\nA";
    QTest::newRow("guid") << ftGuid << Variant("{6F9619FF-8B86-D011-B42D-00C04FC964FF}")
                          << "{6F9619FF-8B86-D011-B42D-00C04FC964FF}"
                          << "{6F9619FF-8B86-D011-B42D-00C04FC964FF}";
}

void FieldsTest::displayText() {
    QFETCH(db::TFieldType, type);
    QFETCH(db::Variant, value);
    QFETCH(QString, display);
    QFETCH(QString, asString);
    OneValue one(type, value);
    QCOMPARE(QString::fromLatin1(one.field().DisplayText()), display);
    QCOMPARE(QString::fromLatin1(one.field().AsString()), asString);
    // A field is null exactly when the stored variant is blank.
    QCOMPARE(one.field().IsNull(), value.isBlank());
}

// Rows give a field type, the text set, the variant expected after Post, and the exact error
// message. The message is empty when the text is accepted.
void FieldsTest::setAsString_data() {
    QTest::addColumn<db::TFieldType>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<db::Variant>("stored");
    QTest::addColumn<QString>("error");

    // A leading blank is accepted for integers, and integer text is stored as a 64-bit value.
    QTest::newRow("integer") << ftInteger << " 17" << Variant(int64_t{17}) << "";
    // Empty text clears an integer field to null. In the string row further down, empty text is
    // stored as an empty string instead.
    QTest::newRow("integer empty is null") << ftInteger << "" << Variant::null() << "";
    QTest::newRow("integer letters")
        << ftInteger << "12a" << Variant() << "'12a' is not a valid integer value";
    // Range errors name the field and the type's bounds: 40000 is above the smallint top of 32767,
    // and -1 is below the word bottom of 0.
    QTest::newRow("smallint range") << ftSmallint << "40000" << Variant()
                                    << "40000 is not a valid value for field 'F'. The allowed "
                                       "range is -32768 to 32767";
    QTest::newRow("word negative") << ftWord << "-1" << Variant()
                                   << "-1 is not a valid value for field 'F'. The allowed range "
                                      "is 0 to 65535";
    QTest::newRow("float") << ftFloat << "1.25" << Variant(1.25) << "";
    // A comma as the decimal sign is refused.
    QTest::newRow("float bad") << ftFloat << "1,25" << Variant()
                               << "'1,25' is not a valid floating point value";
    QTest::newRow("boolean") << ftBoolean << "false" << Variant(false) << "";
    QTest::newRow("boolean bad") << ftBoolean << "maybe" << Variant()
                                 << "'maybe' is not a valid boolean value";
    // The decimal keeps the text as given, trailing zero included.
    QTest::newRow("bcd keeps text") << ftBCD << "10.50" << Variant(ado::Decimal{"10.50"}) << "";
    QTest::newRow("datetime") << ftDateTime << "2023-01-02 03:04:05"
                              << Variant(Dt(2023, 1, 2, 3, 4, 5)) << "";
    // February 30 is refused even though each part is in range on its own.
    QTest::newRow("date out of calendar")
        << ftDateTime << "2023-02-30" << Variant() << "'2023-02-30' is not a valid date and time";
    QTest::newRow("string empty stays text") << ftString << "" << Variant("") << "";
    QTest::newRow("wide string") << ftWideString << "abc" << Variant(u"abc") << "";
}

void FieldsTest::setAsString() {
    QFETCH(db::TFieldType, type);
    QFETCH(QString, text);
    QFETCH(db::Variant, stored);
    QFETCH(QString, error);
    // Every case starts from a null field, so the check in the catch can see whether a refused
    // text wrote anything.
    OneValue one(type, Variant::null());
    one.ds.Edit();
    try {
        one.field().SetAsString(text.toStdString());
        QVERIFY2(error.isEmpty(), "expected an error");
        // Post comes before the comparison, which reads the stored row rather than the field.
        one.ds.Post();
        QCOMPARE(one.ds.Rows()[0][0], stored);
    } catch (const std::exception& e) {
        // Any std::exception counts, so conversion errors and range errors are both checked here
        // by their exact message.
        QCOMPARE(QString::fromLatin1(e.what()), error);
        // A refused text leaves the dataset in edit mode.
        QCOMPARE(one.ds.State(), dsEdit);
        QVERIFY(one.field().IsNull()); // nothing was written
    }
}

void FieldsTest::fieldByNameIgnoresCaseAndNamesTheDataSet() {
    MemoryDataSet ds(dbtest::PeopleColumns(), dbtest::PeopleRows());
    ds.SetName("tmpADODataSet");
    ds.Open();
    // Lookup ignores case: "cItY" finds the same field object as the third entry of Fields().
    QCOMPARE(ds.FieldByName("cItY"), ds.Fields()[2]);
    // FindField returns null for an unknown name, where FieldByName raises.
    QCOMPARE(ds.FindField("nope"), nullptr);
    try {
        ds.FieldByName("Nope");
        QFAIL("should raise");
    } catch (const EDatabaseError& e) {
        // The message starts with the dataset name set above.
        QCOMPARE(std::string(e.what()), std::string("tmpADODataSet: Field 'Nope' not found"));
    }
    // GetFieldList splits on semicolons, ignoring blanks around names and their case, and raises
    // if any name is unknown.
    QCOMPARE(ds.GetFieldList("name; ID").size(), size_t{2});
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.GetFieldList("Name;Nope"));
}

void FieldsTest::labelAndWidthDefaults() {
    MemoryDataSet ds(dbtest::PeopleColumns(), dbtest::PeopleRows());
    ds.Open();
    TField* name = ds.FieldByName("Name");
    // The label defaults to the field name.
    QCOMPARE(name->DisplayLabel(), std::string("Name"));
    QCOMPARE(name->DisplayWidth(), 30); // the column size
    QCOMPARE(ds.FieldByName("ID")->DisplayWidth(), 11);
    // Setting the label and width overrides the defaults read above.
    name->SetDisplayLabel("Full name");
    name->SetDisplayWidth(18);
    QCOMPARE(name->DisplayLabel(), std::string("Full name"));
    QCOMPARE(name->DisplayWidth(), 18);
    QVERIFY(name->Visible());
    QCOMPARE(name->FieldKind(), fkData);
    // ID reports Required for the people columns.
    QVERIFY(ds.FieldByName("ID")->Required());
}

void FieldsTest::readOnlyFieldRefusesWrites() {
    MemoryDataSet ds(dbtest::PeopleColumns(), dbtest::PeopleRows());
    ds.Open();
    ds.FieldByName("ID")->SetReadOnly(true);
    ds.Edit();
    try {
        // The read-only flag refuses the write even in edit mode, with the field's name in the
        // message.
        ds.FieldByName("ID")->SetAsInteger(5);
        QFAIL("should raise");
    } catch (const EDatabaseError& e) {
        QCOMPARE(std::string(e.what()), std::string("Field 'ID' cannot be modified"));
    }
    // The refused write left the original value 1.
    QCOMPARE(ds.FieldByName("ID")->AsInteger(), 1);
}

void FieldsTest::onValidateSeesNewValueAndCanRefuse() {
    MemoryDataSet ds(dbtest::PeopleColumns(), dbtest::PeopleRows());
    ds.Open();
    TField* name = ds.FieldByName("Name");
    std::string seen;
    // The handler runs while a value is set and reads it through AsString, so it sees the new
    // value before it is kept. Throwing refuses the value.
    name->OnValidate = [&seen](TField& f) {
        seen = f.AsString();
        if (seen == "bad")
            throw EDatabaseError("no bad names");
    };
    ds.Edit();
    name->SetAsString("good");
    QCOMPARE(seen, std::string("good"));
    // The exception from the handler reaches the caller of SetAsString.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, name->SetAsString("bad"));
    // The refused "bad" did not replace the accepted "good".
    QCOMPARE(name->AsString(), std::string("good"));
}

void FieldsTest::fieldChangeMarksModifiedAndCallsOnChange() {
    MemoryDataSet ds(dbtest::PeopleColumns(), dbtest::PeopleRows());
    ds.Open();
    int changes = 0;
    ds.FieldByName("City")->OnChange = [&changes](TField&) {
        ++changes;
    };
    ds.Edit();
    // Entering edit mode alone does not mark the dataset modified; only the field change below
    // does.
    QVERIFY(!ds.Modified());
    ds.FieldByName("City")->SetAsWideString(u"Oslo");
    QVERIFY(ds.Modified());
    // OnChange ran once for the one change.
    QCOMPARE(changes, 1);
    QCOMPARE(ds.FieldByName("City")->AsWideString(), std::u16string(u"Oslo"));
    // OldValue still gives the value from before the edit, London, while the field reads Oslo.
    QCOMPARE(ds.FieldByName("City")->OldValue(), Variant(u"London"));
}

// Rows push the year past four digits and below zero to check the padding. They also put times at
// and just after midnight to check when the time is dropped.
void FieldsTest::dateTimeText_data() {
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("minute");
    QTest::addColumn<int>("second");
    QTest::newRow("date and time") << 2024 << 2 << 29 << 13 << 45 << 30;
    QTest::newRow("midnight") << 2024 << 2 << 29 << 0 << 0 << 0;
    QTest::newRow("one second past midnight") << 2024 << 2 << 29 << 0 << 0 << 1;
    // One second past midnight, so the time part is still written on this earliest day.
    QTest::newRow("earliest datetime") << 1753 << 1 << 1 << 0 << 0 << 1;
    QTest::newRow("last second") << 9999 << 12 << 31 << 23 << 59 << 59;
    QTest::newRow("short year") << 7 << 1 << 2 << 3 << 4 << 5;
    // %04d is a minimum width: 7 gives 0007, 12345 stays 12345, and -5 gives -005, the sign
    // counted in the width.
    QTest::newRow("year beyond four digits") << 12345 << 1 << 2 << 3 << 4 << 5;
    QTest::newRow("negative year") << -5 << 1 << 2 << 3 << 4 << 5;
}

// The text is the one of the printf formats "%04d-%02u-%02u %02u:%02u:%02u", the
// time left out at midnight or for a date, the date for a time.
void FieldsTest::dateTimeText() {
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(int, hour);
    QFETCH(int, minute);
    QFETCH(int, second);
    ado::DateTime d;
    d.year = static_cast<int16_t>(year);
    d.month = static_cast<uint8_t>(month);
    d.day = static_cast<uint8_t>(day);
    d.hour = static_cast<uint8_t>(hour);
    d.minute = static_cast<uint8_t>(minute);
    d.second = static_cast<uint8_t>(second);
    // The expected texts are built with printf formats, so each row checks the padding rather than
    // a hand-written literal.
    const QString date = QString::asprintf("%04d-%02d-%02d", year, month, day);
    const QString time = QString::asprintf("%02d:%02d:%02d", hour, minute, second);
    // Only hour, minute and second all at zero count as midnight; a single second past is enough
    // to keep the time.
    const bool midnight = hour == 0 && minute == 0 && second == 0;
    QCOMPARE(QString::fromStdString(db::DateTimeToText(d)), midnight ? date : date + " " + time);
    // The second argument asks for the date only, whatever the time.
    QCOMPARE(QString::fromStdString(db::DateTimeToText(d, true)), date);
    // The third argument asks for the time only, whatever the date.
    QCOMPARE(QString::fromStdString(db::DateTimeToText(d, false, true)), time);
}

QTEST_APPLESS_MAIN(FieldsTest)
#include "tst_db_fields.moc"
