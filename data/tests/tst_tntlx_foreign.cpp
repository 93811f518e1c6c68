// The Unicode dataset against a T-SQL server that is not SQL Server (the
// stand-in started with --foreign-catalogue --no-browse-info): system procedures
// resolve only in the current database, defaults come in the server's own form
// and an identity column's type name says nothing of it. Tables of the current
// database still load their columns, keys and defaults, edit through the
// catalogue's key, insert with their defaults and identity, and keyless twins
// are refused as ambiguous and stay as they were.
#include "data/TntLXAdoDataSet.h"
#include "data/db/VariantConv.h"
#include "data/db/tests/DemoServer.h"

#include <QTest>

#include <ctime>

using namespace tnt;

using dbtest::Message;

namespace {

QString Text(const Variant& v) {
    // A blank value renders as "<null>", so a NULL and an empty string compare differently.
    return v.isBlank() ? QString("<null>") : QString::fromStdU16String(db::VarToWide(v));
}

} // namespace

class TntLXForeignTest : public QObject {
    Q_OBJECT

    std::unique_ptr<standin::StandinProcess> server_;
    std::unique_ptr<db::TADOConnectionComponent> connection_, other_;

    std::unique_ptr<TTntADOTableLX> OpenTable(const char16_t* name) {
        auto table = std::make_unique<TTntADOTableLX>();
        table->SetConnection(connection_.get());
        table->SetTableName(name);
        table->Open();
        return table;
    }

    // The first column of each row is joined with commas. For example, two rows holding 1 give
    // "1,1", and no rows give "".
    QString SeenByOther(const QString& sql) {
        auto rs = other_->Execute(sql.toStdU16String());
        QStringList values;
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
            values << Text(rs->Fields(0).Value());
        return values.join(",");
    }

private slots:
    void initTestCase() {
        try {
            server_ = std::make_unique<standin::StandinProcess>(std::vector<std::string>{
                "--seed", "demo", "--no-browse-info", "--foreign-catalogue"});
            connection_ = dbtest::ConnectToDemo(*server_);
            other_ = dbtest::ConnectToDemo(*server_);
        } catch (const std::exception& e) {
            // If starting the server or connecting fails, the whole run fails with the reason,
            // instead of every case throwing on its own.
            QFAIL(qPrintable(QString("the stand-in is not available: ") + e.what()));
        }
    }
    void cleanupTestCase() {
        // Teardown goes in reverse order of creation, with both connections closed before their
        // server stops.
        other_.reset();
        connection_.reset();
        server_.reset();
    }

    // Guards the premise of the cases below: without it they prove nothing.
    void serverResolvesSystemProceduresOnlyUnqualified_data() {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("refusal");
        // An empty refusal means the call must succeed; otherwise the error must contain the text.
        // Only the database-qualified forms are refused, while the bare form, the owner form and
        // the database.sys form all resolve.
        QTest::newRow("database qualified")
            << "EXEC [VELKIN_DEMO]..sp_columns @table_name = 'Customers'"
            << "procedure velkin_demo_dbo.sp_columns(@table_name => \"varchar\") does not exist";
        QTest::newRow("database and owner")
            << "EXEC VELKIN_DEMO.dbo.sp_pkeys 'Customers'"
            << "procedure velkin_demo_dbo.sp_pkeys() does not exist";
        QTest::newRow("bare") << "EXEC sp_columns @table_name = 'Customers'"
                              << "";
        QTest::newRow("owner") << "EXEC dbo.sp_columns @table_name = 'Customers'"
                               << "";
        QTest::newRow("database and sys") << "EXEC VELKIN_DEMO.sys.sp_columns 'Customers'"
                                          << "";
    }
    void serverResolvesSystemProceduresOnlyUnqualified() {
        QFETCH(QString, call);
        QFETCH(QString, refusal);
        // The check treats an empty error text as a call that succeeded.
        const QString error = Message([&] { other_->Execute(call.toStdU16String()); });
        if (refusal.isEmpty())
            QVERIFY2(error.isEmpty(), qPrintable(error));
        else
            QVERIFY2(error.contains(refusal), qPrintable(error));
    }

    void serverReportsItsOwnForms() {
        auto rs = other_->Execute(u"EXEC sp_columns @table_name = 'Customers'");
        QMap<QString, QString> typeName, columnDefault;
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
            const QString column = Text(rs->Fields(u"COLUMN_NAME").Value());
            typeName[column] = Text(rs->Fields(u"TYPE_NAME").Value());
            columnDefault[column] = Text(rs->Fields(u"COLUMN_DEF").Value());
        }
        // The identity column's type name is plain "int", and the Status default comes in the
        // server's cast form, while the numeric defaults come bare.
        QCOMPARE(typeName["CustomerID"], QString("int"));
        QCOMPARE(columnDefault["Status"], QString("'A'::bpchar"));
        QCOMPARE(columnDefault["Balance"], QString("0"));
        QCOMPARE(columnDefault["Rating"], QString("2.5"));
    }

    void schemaOfTheCurrentDatabase_data() {
        QTest::addColumn<QString>("catalog");
        // Exact case, other case and no catalog must all find the same columns and key.
        QTest::newRow("named") << "VELKIN_DEMO";
        QTest::newRow("named in other case") << "velkin_demo";
        QTest::newRow("not named") << "";
    }
    void schemaOfTheCurrentDatabase() {
        QFETCH(QString, catalog);
        const Variant named = catalog.isEmpty() ? Variant() : Variant(catalog.toStdU16String());
        auto columns = connection_->OpenSchema(ado::Schema::Columns,
                                               {named, Variant(u"dbo"), Variant(u"OrderLines")});
        // All 7 columns of OrderLines must be listed.
        QCOMPARE(columns->RecordCount(), int64_t{7});
        auto indexes =
            connection_->OpenSchema(ado::Schema::Indexes, {named, Variant(u"dbo"), Variant(),
                                                           Variant(), Variant(u"OrderLines")});
        indexes->setFilter(u"INDEX_NAME = 'PK_OrderLines'");
        // The filtered rows are those of the key index, two rows, one for each key column.
        QCOMPARE(indexes->RecordCount(), int64_t{2});
    }

    void keyedTableEditedAndReadBack() {
        auto table = OpenTable(u"OrderLines");
        table->LoadColumnMetadata();
        QVERIFY(table->FieldByName("Qty")->Required());
        // The row is found by both key columns, 1003 and 2.
        QVERIFY(table->Locate("OrderNo;LineNo",
                              db::KeyValues::Array({Variant(int64_t{1003}), Variant(int64_t{2})}),
                              0));
        table->Edit();
        table->FieldByName("Product")->SetAsString("Foreign");
        table->Post();
        QCOMPARE(
            SeenByOther("SELECT Product FROM OrderLines WHERE OrderNo = 1003 AND [LineNo] = 2"),
            QString("Foreign"));
        // The sibling line of order 1003 must keep its old value, which shows the update was
        // narrowed by both key columns, not by OrderNo alone.
        QVERIFY(
            SeenByOther("SELECT Product FROM OrderLines WHERE OrderNo = 1003 AND [LineNo] = 1") !=
            "Foreign");
    }

    void insertTakesDefaultsAndIdentity() {
        auto table = OpenTable(u"Customers");
        table->LoadColumnMetadata();
        TField* id = table->FieldByName("CustomerID");
        // Identity from the column's attributes, whatever the type name says.
        QCOMPARE(id->DataType(), db::ftAutoInc);
        QVERIFY(id->ReadOnly());
        QVERIFY(!id->Required());
        QCOMPARE(QString::fromStdString(table->FieldByName("Status")->DefaultExpression()),
                 QString("'A'::bpchar"));
        // The clock is read before Insert, so Created's year is compared with the local year at
        // that moment.
        const std::time_t before = std::time(nullptr);
        table->Insert();
        // The literal's text, never the expression as written.
        QCOMPARE(QString::fromStdString(table->FieldByName("Status")->AsString()), QString("A"));
        QCOMPARE(table->FieldByName("Balance")->AsFloat(), 0.0);
        QCOMPARE(table->FieldByName("Rating")->AsFloat(), 2.5); // evaluated by the server
        QCOMPARE(QString::fromStdString(table->FieldByName("CreatedBy")->AsString()),
                 QString("sa"));
        QVERIFY(!table->FieldByName("RowGuid")->IsNull());
        std::tm local{};
        localtime_r(&before, &local);
        QCOMPARE(int(table->FieldByName("Created")->AsDateTime().year), local.tm_year + 1900);
        table->FieldByName("Name")->SetAsString("Foreigner");
        table->Post();
        // The identity value is known only after Post, as returned by the server.
        QVERIFY(id->AsInteger() > 30);
        QCOMPARE(
            SeenByOther(
                QString("SELECT Status FROM Customers WHERE CustomerID = %1").arg(id->AsInteger())),
            QString("A"));
    }

    void keylessTwinsRefusedAndIntact() {
        auto table = OpenTable(u"NoKeyLog");
        table->LoadColumnMetadata();
        // NoKeyLog holds two identical "Event duplicated" rows with Severity 1, so a keyless
        // update matches both and the Post must be refused.
        QVERIFY(table->Locate("Message", Variant(u"Event duplicated"), 0));
        table->Edit();
        table->FieldByName("Severity")->SetAsInteger(9);
        const QString refused = Message([&] { table->Post(); });
        QVERIFY2(refused.contains("Too many rows were affected"), qPrintable(refused));
        table->Cancel();
        // After Cancel, both twins must still read Severity 1 from the other connection.
        QCOMPARE(SeenByOther("SELECT Severity FROM NoKeyLog WHERE Message = 'Event duplicated'"),
                 QString("1,1"));
    }
};

QTEST_GUILESS_MAIN(TntLXForeignTest)
#include "tst_tntlx_foreign.moc"
