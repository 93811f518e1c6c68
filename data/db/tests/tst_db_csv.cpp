// The CSV writer: RFC 4180 fields in UTF-8, the byte-order mark and the title
// record, long text written whole, and a file that appears whole or not at
// all (a full disk, a discarded writer, a table closed half-way).
#include "MemoryDataSet.h"
#include "data/db/CsvWriter.h"
#include "data/db/VariantConv.h"
#include "platform/CodePageConv.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using db::TCsvWriter;
using db::Variant;
using dbtest::MemoryDataSet;

namespace {

/// A device that takes `room` bytes and then fails as a full disk does.
class FullDisk : public QIODevice {
public:
    // Opens itself write-only on construction, so it can be handed to the writer without a
    // separate open call; room is the byte budget.
    explicit FullDisk(qint64 room) : FRoom(room) { open(QIODevice::WriteOnly); }
    // Holds every byte accepted so far. It never grows past the room, because a write that would
    // overflow is refused whole.
    QByteArray Taken;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    // A chunk is taken whole or not at all. With room 100 and 90 taken, a 20-byte write returns -1
    // and leaves Taken at 90. The error string set here is what the writer is expected to report.
    qint64 writeData(const char* data, qint64 size) override {
        if (Taken.size() + size > FRoom) {
            setErrorString("No space left on device");
            return -1;
        }
        Taken.append(data, size);
        return size;
    }

private:
    qint64 FRoom;
};

// Builds one column per dataset field, in field order. The title is the field name widened, and
// the value is the field's variant turned into wide text by VarToWide.
std::vector<TCsvWriter::Column> TextColumns(MemoryDataSet& ds) {
    std::vector<TCsvWriter::Column> columns;
    for (db::TField* field : ds.Fields())
        columns.push_back({platform::AnsiToWide(field->FieldName()),
                           [](const db::TField& f) { return db::VarToWide(f.AsVariant()); }, field,
                           nullptr});
    return columns;
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    // The sentinel makes a missing file fail the comparison with a readable difference, rather
    // than compare equal to an empty expected file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class tst_db_csv : public QObject {
    Q_OBJECT

private slots:
    void field_data();
    void field();
    void fileHasMarkTitlesAndRecords();
    void longTextWhole();
    void fullDiskFails();
    void discardKeepsTheOldFile();
    void closedHalfWayFails();
};

// Each row pairs input text with the exact bytes expected. Quoting happens only for a comma, a
// quote or a line break, and embedded quotes are doubled. Tabs and surrounding blanks pass through
// unquoted.
void tst_db_csv::field_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("plain") << "abc" << QByteArray("abc");
    QTest::newRow("empty") << "" << QByteArray("");
    QTest::newRow("comma") << "a,b" << QByteArray("\"a,b\"");
    QTest::newRow("quote") << "5\" disk" << QByteArray("\"5\"\" disk\"");
    QTest::newRow("only quotes") << "\"\"" << QByteArray("\"\"\"\"\"\"");
    QTest::newRow("line feed") << "a\nb" << QByteArray("\"a\nb\"");
    QTest::newRow("CR LF") << "a\r\nb" << QByteArray("\"a\r\nb\"");
    QTest::newRow("tab needs nothing") << "a\tb" << QByteArray("a\tb");
    QTest::newRow("leading blank kept") << " a " << QByteArray(" a ");
    QTest::newRow("Chinese") << "繁體,简体"
                             << QByteArray("\"\xE7\xB9\x81\xE9\xAB\x94,\xE7\xAE\x80\xE4\xBD\x93\"");
    QTest::newRow("beyond the BMP")
        << QString::fromUtf8("\xF0\xA0\x80\x80") << QByteArray("\xF0\xA0\x80\x80");
    // A lone surrogate has no UTF-8 form, so the expected bytes show it replaced rather than
    // written raw.
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QByteArray("\xEF\xBF\xBD");
}

void tst_db_csv::field() {
    QFETCH(QString, text);
    QFETCH(QByteArray, written);
    std::string out;
    db::AppendCsvField(out, text.toStdU16String());
    QCOMPARE(QByteArray::fromStdString(out), written);
    // Text already in UTF-8 is quoted by the same rule.
    if (!text.contains(QChar(0xD800))) {
        std::string utf8;
        db::AppendCsvField(utf8, std::string_view(text.toStdString()));
        QCOMPARE(QByteArray::fromStdString(utf8), written);
    }
}

void tst_db_csv::fileHasMarkTitlesAndRecords() {
    MemoryDataSet ds({{"ID", db::ftInteger}, {"Name", db::ftWideString, 20}},
                     {{Variant(1), Variant(u"中,文")}, {Variant(2), Variant::null()}});
    ds.Open();
    QTemporaryDir dir;
    const QString path = dir.filePath("out.csv");
    TCsvWriter writer(ds, TextColumns(ds));
    QVERIFY(writer.Open(path));
    // Nothing shows under the target's name until the commit.
    QVERIFY(!QFile::exists(path));
    // With two rows, asking for one stops short of the end. Asking for 100 then writes only the
    // one row left and reaches the end, so RowsWritten counts rows actually written, not the sum
    // requested.
    QVERIFY(writer.WriteRows(1));
    QVERIFY(!writer.AtEnd());
    QVERIFY(writer.WriteRows(100));
    QVERIFY(writer.AtEnd());
    QCOMPARE(writer.RowsWritten(), 2);
    QVERIFY(writer.Commit());
    // The expected file holds the byte-order mark, then the titles, then each record ending in CR
    // LF. The comma inside the name forces quotes, and the null name is written as an empty field
    // after the comma.
    QCOMPARE(ReadAll(path),
             QByteArray("\xEF\xBB\xBFID,Name\r\n1,\"\xE4\xB8\xAD,\xE6\x96\x87\"\r\n2,\r\n"));
    // Hidden files are listed too, so any staging file left beside the target after the commit
    // would show up here.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.csv"});
}

void tst_db_csv::longTextWhole() {
    // Over a hundred thousand characters end in quotes, so if the writer cut or split long text,
    // the doubled quotes checked last would be lost.
    const std::u16string text = std::u16string(100000, u'長') + u"\"end\"";
    MemoryDataSet ds({{"Memo", db::ftWideString, 0}}, {{Variant(text)}});
    ds.Open();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TCsvWriter writer(ds, TextColumns(ds));
    QVERIFY(writer.Open(buffer));
    QVERIFY(writer.WriteRows(1));
    QVERIFY(writer.Commit());
    // Skips the three-byte byte-order mark before decoding the rest.
    const QString written = QString::fromUtf8(buffer.data().mid(3));
    QCOMPARE(written, "Memo\r\n\"" + QString(100000, QChar(u'長')) + "\"\"end\"\"\"\r\n");
}

void tst_db_csv::fullDiskFails() {
    std::vector<std::vector<Variant>> rows;
    for (int i = 0; i < 50000; ++i)
        rows.push_back({Variant(i), Variant(u"a row of text that fills the disk")});
    MemoryDataSet ds({{"N", db::ftInteger}, {"T", db::ftWideString, 40}}, std::move(rows));
    ds.Open();
    // 64 KiB of room against 50000 rows of roughly forty bytes each (some 2 MB), so the device
    // fills well before the last row.
    FullDisk disk(64 * 1024);
    TCsvWriter writer(ds, TextColumns(ds));
    QVERIFY(writer.Open(disk));
    bool ok = true;
    // Writes in batches of 5000 until a batch fails or the rows run out. The test requires the
    // failure to come first.
    while (ok && !writer.AtEnd())
        ok = writer.WriteRows(5000);
    QVERIFY(!ok);
    // The device's error string is passed through unchanged as the writer's error text.
    QCOMPARE(writer.ErrorText(), QString("No space left on device"));
    // After a failed write, Commit reports failure as well.
    QVERIFY(!writer.Commit());
}

void tst_db_csv::discardKeepsTheOldFile() {
    MemoryDataSet ds({{"A", db::ftWideString, 5}}, {{Variant(u"new")}});
    ds.Open();
    QTemporaryDir dir;
    const QString path = dir.filePath("kept.csv");
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old contents");
    }
    {
        // First case: an explicit Discard after one row has been written.
        TCsvWriter writer(ds, TextColumns(ds));
        QVERIFY(writer.Open(path));
        QVERIFY(writer.WriteRows(1));
        writer.Discard();
    }
    {
        TCsvWriter writer(ds, TextColumns(ds));
        QVERIFY(writer.Open(path));
        QVERIFY(writer.WriteRows(1));
        // Destroyed without a commit.
    }
    // Neither the discarded writer nor the one destroyed without a commit touched the existing
    // file.
    QCOMPARE(ReadAll(path), QByteArray("old contents"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.csv"});
}

void tst_db_csv::closedHalfWayFails() {
    MemoryDataSet ds({{"A", db::ftInteger}}, {{Variant(1)}, {Variant(2)}, {Variant(3)}});
    ds.Open();
    QTemporaryDir dir;
    const QString path = dir.filePath("half.csv");
    TCsvWriter writer(ds, TextColumns(ds));
    QVERIFY(writer.Open(path));
    QVERIFY(writer.WriteRows(1));
    // Closing the dataset after one of three rows leaves the writer short of the end, so further
    // writes and the commit must fail.
    ds.Close();
    QVERIFY(!writer.AtEnd());
    QVERIFY(!writer.WriteRows(1));
    QVERIFY(!writer.Commit());
    // The directory is still empty: no target and no leftover staging file.
    QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

QTEST_GUILESS_MAIN(tst_db_csv)
#include "tst_db_csv.moc"
