// A recordset opened with asyncFetch against the stand-in: the open returns with
// its first rows while the rest arrive in the background into the same rows;
// what needs every row waits for them, Cancel stops the fetch keeping the rows
// read, the connection waits for the fetch before any other statement, and a
// connection cut half-way ends the fetch with its error and the rows kept. The
// hand-over of rows between the threads is checked on its own first.
#include "data/ado/Connection.h"
#include "data/ado/Recordset.h"
#include "data/ado/RowFeed.h"
#include "data/ado/ServerWork.h"
#include "data/ado/ValueText.h"
#include "data/odbc/CancelScope.h"
#include "standin/launcher/FaultProxy.h"
#include "standin/launcher/StandinProcess.h"

#include <QElapsedTimer>
#include <QTest>

#include <atomic>
#include <thread>

using namespace ado;
using State = Recordset::FetchState;

namespace {

// Cancels every piece of server work at once, as an operator pressing Cancel.
class CancellingWaiter : public ServerWaiter {
public:
    int waits = 0;
    void wait(ServerWork& work) override {
        ++waits;
        work.cancel();
        work.waitReleased();
    }
};

class WaiterInstalled {
public:
    explicit WaiterInstalled(ServerWaiter& w) { SetServerWaiter(&w); }
    ~WaiterInstalled() { SetServerWaiter(nullptr); }
};

int64_t intOf(const Variant& v) {
    return v.is<int64_t>() ? v.get<int64_t>() : -1;
}

// Every row of T_MANY joined with its first `width` rows.
WideString joinSql(int width) {
    const std::string s =
        "SELECT a.ID AS A, b.ID AS B, a.Name FROM T_MANY a, T_MANY b WHERE b.ID <= " +
        std::to_string(width);
    return WideString(s.begin(), s.end());
}

} // namespace

class TestAsyncFetch : public QObject {
    Q_OBJECT

    std::unique_ptr<standin::StandinProcess> server_;
    int64_t many_ = 0;

    std::unique_ptr<TADOConnection> connect(int port) {
        auto c = std::make_unique<TADOConnection>();
        c->setConnectionString(("Provider=SQLOLEDB.1;Data Source=127.0.0.1," +
                                QString::number(port) +
                                ";Initial Catalog=VELKIN_DEMO;User ID=sa;Password=velkin")
                                   .toStdU16String());
        c->Open();
        return c;
    }
    std::unique_ptr<TADOConnection> connect() { return connect(server_->port()); }
    std::shared_ptr<Recordset> openAsync(TADOConnection& c, const WideString& sql) {
        auto rs = std::make_shared<Recordset>();
        rs->asyncFetch = true;
        rs->initialFetchSize = 100;
        rs->backgroundFetchSize = 500;
        rs->Open(sql, c);
        return rs;
    }
    static void drain(Recordset& rs) {
        QElapsedTimer clock;
        clock.start();
        while (rs.fetchState() == State::Fetching && clock.elapsed() < 60000)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Every row read is a row of the join, whole; returns the sum of B, or -1.
    int64_t joinRowsSum(Recordset& rs, int width) const {
        int64_t sum = 0;
        for (int64_t row = 0; row < rs.RecordCount(); ++row) {
            const int64_t a = intOf(rs.ValueAt(row, 0)), b = intOf(rs.ValueAt(row, 1));
            const Variant name = rs.ValueAt(row, 2);
            if (a < 1 || a > many_ || b < 1 || b > width || !name.is<WideString>() ||
                name.get<WideString>() != u"row")
                return -1;
            sum += b;
        }
        return sum;
    }

private slots:
    void feedHandsOverEveryRowInOrder() {
        // More rows than a segment holds, published in uneven batches.
        constexpr size_t rows = 100000;
        std::vector<uint8_t> bytes(rows);
        detail::RowFeed feed;
        std::thread producer([&] {
            for (size_t i = 0; i < rows; ++i) {
                feed.push(&bytes[i]);
                if (i % 777 == 0)
                    feed.publish();
            }
            feed.publish();
        });
        size_t next = 0;
        bool inOrder = true;
        while (next < rows)
            feed.takeAll([&](const uint8_t* row) { inOrder = inOrder && row == &bytes[next++]; });
        producer.join();
        QVERIFY(inOrder);
        QCOMPARE(feed.taken(), rows);
        QCOMPARE(feed.takeAll([](const uint8_t*) {}), size_t(0));
    }

    void initTestCase() {
        server_ =
            std::make_unique<standin::StandinProcess>(std::vector<std::string>{"--seed", "demo"});
        auto c = connect();
        c->Execute(u"CREATE TABLE T_MANY (ID int NOT NULL PRIMARY KEY, Name nvarchar(40) NULL)");
        c->Execute(u"INSERT INTO T_MANY VALUES (1, N'row')");
        for (int i = 0; i < 12; ++i)
            c->Execute(u"INSERT INTO T_MANY SELECT ID + (SELECT MAX(ID) FROM T_MANY), Name "
                       u"FROM T_MANY WHERE ID <= 1000");
        auto count = c->Execute(u"SELECT COUNT(*) FROM T_MANY");
        many_ = intOf(count->Fields(0).Value());
        QVERIFY(many_ > 2000);
        c->Execute(u"CREATE TABLE T_KINDS (Seq int NOT NULL PRIMARY KEY, I int NULL, "
                   u"Big bigint NULL, F float NULL, B bit NULL, D datetime NULL, "
                   u"Amount decimal(18,4) NULL, T nvarchar(10) NULL, E nvarchar(10) NULL, "
                   u"V varchar(10) NULL, Bin varbinary(8) NULL, Lat nvarchar(10) NULL, "
                   u"Mix nvarchar(10) NULL, L nvarchar(max) NULL)");
        c->Execute(u"INSERT INTO T_KINDS VALUES (1, -7, -7000000000, 2.5, 1, "
                   u"'2024-02-29 13:14:15.123', -12.34, N'\u4E2D\u6587', N'', 'abc', "
                   u"0x00FF10, N'caf\u00E9\u00FF', N'\u00FF\u0100', N'long')");
        c->Execute(u"INSERT INTO T_KINDS (Seq) VALUES (2)");
    }
    void cleanupTestCase() { server_.reset(); }

    // Every kind of value, and each one null, reads back as the server sent it,
    // whether its row came with the open or in the background; in blocks, and row
    // by row when a long column is among them.
    void everyKindArrivesAsSent_data() {
        QTest::addColumn<bool>("withLong");
        QTest::newRow("in blocks") << false;
        QTest::newRow("row by row") << true;
    }
    void everyKindArrivesAsSent() {
        QFETCH(bool, withLong);
        // T_KINDS: row 1 holds these values, row 2 nulls in every column.
        const std::vector<std::pair<WideString, Variant>> columns = {
            {u"I", Variant(int64_t(-7))},
            {u"Big", Variant(int64_t(-7000000000))},
            {u"F", Variant(2.5)},
            {u"B", Variant(true)},
            {u"D", Variant(DateTime{2024, 2, 29, 13, 14, 15, 123})},
            {u"Amount", Variant(Decimal{"-12.3400"})},
            {u"T", Variant(WideString(u"\u4E2D\u6587"))},
            {u"E", Variant(WideString())},
            {u"V", Variant(WideString(u"abc"))},
            {u"Bin", Variant(Bytes{0x00, 0xFF, 0x10})},
            // Held a byte a character, and as UTF-16 for its last character.
            {u"Lat", Variant(WideString(u"caf\u00E9\u00FF"))},
            {u"Mix", Variant(WideString(u"\u00FF\u0100"))},
        };
        WideString sql = u"SELECT m.ID, k.Seq";
        for (const auto& [name, value] : columns)
            sql += u", k." + name;
        if (withLong)
            sql += u", k.L";
        sql += u" FROM T_MANY m, T_KINDS k WHERE m.ID <= 750 ORDER BY m.ID, k.Seq";

        auto c = connect();
        auto rs = openAsync(*c, sql);
        drain(*rs);
        QCOMPARE(rs->fetchState(), State::Complete);
        QCOMPARE(rs->RecordCount(), int64_t(1500));
        // The first rows came with the open, the others in the background.
        for (const int64_t row : {0, 1, 700, 701, 1498, 1499}) {
            QCOMPARE(intOf(rs->ValueAt(row, 0)), row / 2 + 1);
            const bool nulls = intOf(rs->ValueAt(row, 1)) == 2;
            QCOMPARE(nulls, row % 2 == 1);
            for (size_t i = 0; i < columns.size(); ++i) {
                const Variant got = rs->ValueAt(row, static_cast<int>(i + 2));
                if (!(got == (nulls ? Variant::null() : columns[i].second)))
                    QFAIL(qPrintable(QString("row %1: %2 is not as sent (%3)")
                                         .arg(row)
                                         .arg(QString::fromStdU16String(columns[i].first))
                                         .arg(QString::fromStdU16String(textOf(got)))));
            }
            if (withLong)
                QCOMPARE(rs->ValueAt(row, int(columns.size() + 2)),
                         nulls ? Variant::null() : Variant(u"long"));
        }
    }

    // Rows that all arrive within the first fetch: nothing is left in the
    // background, exactly as without asyncFetch.
    void smallResultIsWholeAtOpen() {
        auto c = connect();
        auto rs = openAsync(*c, u"SELECT ID FROM T_MANY WHERE ID <= 60");
        QCOMPARE(rs->fetchState(), State::Complete);
        QCOMPARE(rs->RecordCount(), int64_t(60));
        rs->MoveLast();
        QCOMPARE(intOf(rs->Fields(0).Value()), int64_t(60));
    }

    // The time the open waits for its first rows bounds the wait for the server:
    // rows the driver has brought already are taken, however long the open has
    // taken (a busy machine), so a result of one block is whole at the open.
    void oneBlockIsWholeWhateverTheTime() {
        auto c = connect();
        auto rs = std::make_shared<Recordset>();
        rs->asyncFetch = true;
        rs->initialFetchSize = 5000;
        rs->initialFetchMs = 0;
        rs->Open(u"SELECT ID FROM T_MANY WHERE ID <= 300", *c);
        QCOMPARE(rs->fetchState(), State::Complete);
        QCOMPARE(rs->RecordCount(), int64_t(300));
    }

    // The open returns with the first rows; the rest arrive into the same rows,
    // in order, while those already there are read.
    void restArrivesInBackground() {
        auto c = connect();
        const int width = 200;
        auto rs = openAsync(*c, joinSql(width));
        QCOMPARE(rs->fetchState(), State::Fetching);
        QVERIFY(rs->RecordCount() >= 1);
        QVERIFY(intOf(rs->ValueAt(0, 1)) >= 1);
        drain(*rs);
        QCOMPARE(rs->fetchState(), State::Complete);
        QCOMPARE(rs->RecordCount(), many_ * width);
        QCOMPARE(joinRowsSum(*rs, width), many_ * width * (width + 1) / 2);
        QVERIFY(rs->MemoryUsed() > size_t(rs->RecordCount()) * 8);
    }

    // The end of the fetch is told once, from the fetch's thread, so that the
    // rows' owner can take the last of them in without waiting for its next look;
    // once every row is in, there is nothing more to tell.
    void endIsNotifiedOnce() {
        auto c = connect();
        auto rs = openAsync(*c, joinSql(100));
        QCOMPARE(rs->fetchState(), State::Fetching);
        std::atomic<int> calls{0};
        std::atomic<bool> onFetchThread{false};
        const auto self = std::this_thread::get_id();
        rs->NotifyFetchEnded([&] {
            onFetchThread = std::this_thread::get_id() != self;
            ++calls;
        });
        rs->WaitForAllRows();
        QTRY_COMPARE(calls.load(), 1);
        QVERIFY(onFetchThread.load());
        QCOMPARE(rs->fetchState(), State::Complete);
        rs->NotifyFetchEnded([&] { ++calls; });
        QCOMPARE(calls.load(), 1);
    }

    // What needs every row waits for the end of the fetch and then has them all.
    void needsEveryRow_data() {
        QTest::addColumn<QString>("action");
        for (const char* a :
             {"MoveLast", "Sort", "Filter", "Find", "Clone", "WaitForAllRows", "other statement"})
            QTest::newRow(a) << a;
    }
    void needsEveryRow() {
        QFETCH(QString, action);
        auto c = connect();
        const int width = 40;
        auto rs = openAsync(*c, joinSql(width));
        const int64_t total = many_ * width;
        std::shared_ptr<Recordset> clone;
        if (action == "MoveLast") {
            rs->MoveLast();
            QCOMPARE(rs->AbsolutePosition(), total);
        } else if (action == "Sort") {
            rs->setSort(u"A DESC");
            QCOMPARE(intOf(rs->Fields(0).Value()), many_);
        } else if (action == "Filter") {
            rs->setFilter(u"B = 7");
            QCOMPARE(rs->RecordCount(), many_);
        } else if (action == "Find") {
            rs->Find(u"A = " + QString::number(many_).toStdU16String());
            QVERIFY(!rs->Eof());
        } else if (action == "Clone") {
            clone = rs->Clone();
            QCOMPARE(clone->RecordCount(), total);
        } else if (action == "WaitForAllRows") {
            rs->WaitForAllRows();
        } else {
            // The connection is busy with the rows: another statement waits for them.
            auto count = c->Execute(u"SELECT COUNT(*) FROM T_MANY");
            QCOMPARE(intOf(count->Fields(0).Value()), many_);
        }
        QCOMPARE(rs->fetchState(), State::Complete);
        rs->setFilter(u"");
        QCOMPARE(rs->RecordCount(), total);
    }

    // Cancel of a wait for every row stops the fetch; the rows read stay and say
    // that they are not all; the connection answers again.
    void cancelStopsFetchKeepingRows() {
        auto c = connect();
        const int width = 1000;
        auto rs = openAsync(*c, joinSql(width));
        QCOMPARE(rs->fetchState(), State::Fetching);
        CancellingWaiter waiter;
        {
            WaiterInstalled installed(waiter);
            QElapsedTimer clock;
            clock.start();
            QVERIFY_THROWS_EXCEPTION(odbc::Cancelled, rs->MoveLast());
            QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
        }
        QCOMPARE(rs->fetchState(), State::Stopped);
        const int64_t kept = rs->RecordCount();
        QVERIFY(kept >= 1 && kept < many_ * width);
        QVERIFY(joinRowsSum(*rs, width) > 0);
        rs->MoveLast(); // nothing more to wait for
        QCOMPARE(rs->AbsolutePosition(), kept);
        auto one = c->Execute(u"SELECT 1");
        QCOMPARE(intOf(one->Fields(0).Value()), int64_t(1));
    }

    // Closing the recordset or its connection stops the fetch at once.
    void closeStopsFetch_data() {
        QTest::addColumn<bool>("connection");
        QTest::newRow("recordset") << false;
        QTest::newRow("connection") << true;
    }
    void closeStopsFetch() {
        QFETCH(bool, connection);
        auto c = connect();
        auto rs = openAsync(*c, joinSql(1000));
        QElapsedTimer clock;
        clock.start();
        if (connection) {
            c->Close();
            QCOMPARE(rs->fetchState(), State::Stopped);
            QVERIFY(rs->RecordCount() >= 1);
        } else {
            rs->Close();
            QCOMPARE(rs->State(), ObjectState::Closed);
            auto one = c->Execute(u"SELECT 1");
            QCOMPARE(intOf(one->Fields(0).Value()), int64_t(1));
        }
        QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
    }

    // A connection cut half-way ends the fetch with the driver's error; every row
    // read before it stays.
    void connectionCutEndsFetch() {
        standin::FaultProxy proxy(server_->port());
        auto c = connect(proxy.port());
        const int width = 1000;
        auto rs = openAsync(*c, joinSql(width));
        QCOMPARE(rs->fetchState(), State::Fetching);
        proxy.armCutAfterBytes(200000);
        drain(*rs);
        QCOMPARE(rs->fetchState(), State::Failed);
        QVERIFY(rs->FetchError() != nullptr);
        const int64_t kept = rs->RecordCount();
        QVERIFY(kept >= 100 && kept < many_ * width);
        QVERIFY(joinRowsSum(*rs, width) > 0);
    }
};

QTEST_APPLESS_MAIN(TestAsyncFetch)
#include "tst_asyncfetch.moc"
