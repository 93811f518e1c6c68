// The tokens a batch is answered with, read off the wire of a served connection
// (the real engine in memory): PRINT and RAISERROR up to severity 10 as INFO,
// severity 11 and above as ERROR, a DONE per statement with DONE_COUNT and the
// row count where the statement counts rows, none of the counts under SET NOCOUNT
// ON, and a batch that goes on after a statement's error, as SQL Server answers.
#include "TdsTestUtil.h"
#include "standin/engine/EngineApi.h"
#include "standin/tds/Connection.h"
#include "standin/tds/Login7.h"

#include <QTest>

#include <sys/socket.h>
#include <unistd.h>

#include <thread>

using namespace standin;
using namespace standin::testing;
using namespace standin::tds;

namespace {

/// The client's side of a socket pair: whole messages out, whole replies in.
class WireClient {
public:
    // The client owns fd and closes it in the destructor, and that close is what ends the server's
    // stream in cleanupTestCase.
    explicit WireClient(int fd) : fd_(fd) {}
    ~WireClient() { ::close(fd_); }

    // The whole payload goes out as one packet marked end-of-message, and the loop retries after
    // short writes.
    void send(uint8_t type, const Bytes& payload) {
        const Bytes bytes = packet(type, kStatusEom, payload);
        size_t at = 0;
        while (at < bytes.size()) {
            const ssize_t n = ::write(fd_, bytes.data() + at, bytes.size() - at);
            if (n <= 0)
                throw std::runtime_error("write failed");
            at += size_t(n);
        }
    }
    /// The payload of the next reply, packet headers removed.
    Bytes reply() {
        Bytes payload;
        for (;;) {
            uint8_t header[8];
            readExactly(header, 8);
            // The length is big-endian in header bytes 2 and 3 and includes the 8-byte header, so
            // bytes 0x00 0x2A mean 42 bytes in all and a 34-byte body. Packets are joined until
            // one has the end-of-message bit in its status byte.
            const size_t length = size_t{header[2]} << 8 | header[3];
            Bytes body(length - 8);
            readExactly(body.data(), body.size());
            payload.insert(payload.end(), body.begin(), body.end());
            if (header[1] & kStatusEom)
                return payload;
        }
    }

private:
    void readExactly(uint8_t* out, size_t size) {
        size_t at = 0;
        while (at < size) {
            const ssize_t n = ::read(fd_, out + at, size - at);
            // A return of 0 (the peer closed) or an error throws, and readReply turns that into an
            // "unreadable" line.
            if (n <= 0)
                throw std::runtime_error("connection closed");
            at += size_t(n);
        }
    }
    int fd_;
};

/// Reads little-endian values off a reply.
struct Cursor {
    const Bytes& b;
    size_t at = 0;
    // The bytes are read little-endian, so 0x34 0x12 gives 0x1234. The bounds check comes first,
    // so a short reply throws instead of reading past the end.
    uint32_t u(int bytes) {
        if (at + size_t(bytes) > b.size())
            throw std::runtime_error("reply cut short");
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= uint32_t(b[at + size_t(i)]) << (8 * i);
        at += size_t(bytes);
        return v;
    }
    uint64_t u64() {
        const uint64_t low = u(4);
        return low | uint64_t(u(4)) << 32;
    }
    // chars counts UTF-16 code units, two bytes each, and not bytes.
    QString text(size_t chars) {
        QString s;
        for (size_t i = 0; i < chars; ++i)
            s += QChar(char16_t(u(2)));
        return s;
    }
};

// Status bits 0x01, 0x02, 0x10 and 0x20 become words, and the row count is shown only when 0x10 is
// set. For example, status 0x11 with rows 2 gives "DONE more count 2".
QString doneText(const char* name, uint16_t status, uint64_t rows) {
    QStringList bits;
    if (status & 0x01)
        bits << "more";
    if (status & 0x02)
        bits << "error";
    if (status & 0x10)
        bits << QString("count %1").arg(rows);
    if (status & 0x20)
        bits << "attention";
    return QString(name) + (bits.isEmpty() ? QString() : " " + bits.join(' '));
}

/// A reply as readable lines: "INFO number/state/class text", "ERROR ...",
/// "DONE more count 2", "COLUMNS n", "ROW". Results may hold int columns only.
QStringList tokenLines(const Bytes& reply);

/// The lines of the next reply; a reply that cannot be read ends with a line saying why.
QStringList readReply(WireClient& client) {
    // Catching here makes a broken reply show up in the QCOMPARE difference instead of aborting
    // the test function.
    try {
        return tokenLines(client.reply());
    } catch (const std::exception& e) {
        return {QString("unreadable: ") + e.what()};
    }
}

QStringList tokenLines(const Bytes& reply) {
    QStringList lines;
    Cursor c{reply};
    int columns = 0;
    while (c.at < reply.size()) {
        const uint8_t token = uint8_t(c.u(1));
        switch (token) {
        case 0xAA:   // ERROR
        case 0xAB: { // INFO
            // end marks where the token's length field says the token stops. Jumping there after
            // the message skips whatever fields follow it.
            const size_t end = c.u(2) + c.at;
            const uint32_t number = c.u(4);
            const uint32_t state = c.u(1);
            const uint32_t severity = c.u(1);
            const QString message = c.text(c.u(2));
            lines << QString("%1 %2/%3/%4 %5")
                         .arg(token == 0xAA ? "ERROR" : "INFO")
                         .arg(number)
                         .arg(state)
                         .arg(severity)
                         .arg(message);
            c.at = end;
            break;
        }
        case 0xFD:
        case 0xFE:
        case 0xFF: {
            // The 2-byte status is followed by a 2-byte field that is skipped and then an 8-byte
            // row count.
            const uint16_t status = uint16_t(c.u(2));
            c.u(2);
            const uint64_t rows = c.u64();
            lines << doneText(token == 0xFD   ? "DONE"
                              : token == 0xFE ? "DONEPROC"
                                              : "DONEINPROC",
                              status, rows);
            break;
        }
        case 0xE3: // ENVCHANGE
        case 0xAD: // LOGINACK
            // These tokens are skipped whole using their 2-byte length.
            c.at += c.u(2);
            break;
        case 0x81: { // COLMETADATA
            // columns is remembered because the ROW tokens that follow carry no column count of
            // their own.
            columns = int(c.u(2));
            for (int i = 0; i < columns; ++i) {
                c.u(4);
                c.u(2);
                // Each column has 4 skipped bytes, 2 skipped bytes, a type byte that must be 0x26,
                // one skipped byte, and a name whose 1-byte length counts UTF-16 units.
                if (c.u(1) != 0x26)
                    throw std::runtime_error("only int columns are read here");
                c.u(1);
                c.text(c.u(1));
            }
            lines << QString("COLUMNS %1").arg(columns);
            break;
        }
        case 0xD1: // ROW of INTN values
            // Each value is a 1-byte length and then that many bytes. Values are not checked, only
            // counted as one ROW line.
            for (int i = 0; i < columns; ++i)
                c.at += c.u(1);
            lines << "ROW";
            break;
        // An unknown token has no known length, so parsing stops here, and the line records the
        // token in decimal.
        default:
            lines << QString("unexpected token %1").arg(token);
            return lines;
        }
    }
    return lines;
}

Bytes batch(const QString& sql) {
    // The fixed prefix is 22 bytes, which equals its own leading little-endian length field 0x16.
    // The SQL text follows it as UTF-16.
    Bytes payload = hex("16000000 12000000 0200 0000000000000000 01000000");
    appendUtf16(payload, sql.toStdU16String());
    return payload;
}

} // namespace

// All rows share one connection and one table T in order. Each row that inserts also ends with
// DELETE FROM T, so the next row starts with an empty table and its counts stay predictable.
class TdsBatchReplies : public QObject {
    Q_OBJECT

    std::unique_ptr<Engine> engine_;
    std::unique_ptr<Connection> server_;
    std::unique_ptr<WireClient> client_;
    std::thread serving_;

    // Each batch is sent as message type 0x01 and is answered by exactly one reply, which is read
    // here.
    QStringList run(const QString& sql) {
        client_->send(0x01, batch(sql));
        return readReply(*client_);
    }

private slots:
    // The Connection serves the other end of the socket pair on its own thread, and the login
    // reply must hold a DONE before any batch is sent.
    void initTestCase() {
        engine_ = createEngine({});
        int fds[2];
        QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        server_ = std::make_unique<Connection>(fds[0], *engine_, 1);
        client_ = std::make_unique<WireClient>(fds[1]);
        serving_ = std::thread([this] { server_->run(); });
        Login7 login;
        login.userName = u"sa";
        login.password = u"velkin";
        client_->send(0x10, buildLogin7(login));
        const QStringList loggedIn = readReply(*client_);
        QVERIFY2(loggedIn.contains("DONE"), qPrintable(loggedIn.join(" | ")));
        // The setup batch must end with a bare DONE, with neither the more bit nor the error bit.
        QCOMPARE(run("CREATE DATABASE Wire USE Wire CREATE TABLE T (x int)").last(), "DONE");
    }

    void cleanupTestCase() {
        // The order matters: closing the client lets run() return, join waits for that, and only
        // then is the Connection destroyed. Destroying it earlier would leave the thread using a
        // freed object.
        client_.reset(); // the server reads the end of the stream and stops
        serving_.join();
        server_.reset();
    }

    void tokens_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("tokens");

        QTest::newRow("print") << "PRINT 'hello'" << QStringList{"INFO 0/1/0 hello", "DONE"};
        QTest::newRow("raiserror 10 is INFO")
            << "RAISERROR('note %d', 10, 2, 7)" << QStringList{"INFO 50000/2/0 note 7", "DONE"};
        QTest::newRow("raiserror 16 is ERROR")
            << "RAISERROR('bad', 16, 1)" << QStringList{"ERROR 50000/1/16 bad", "DONE error"};
        QTest::newRow("counts of each statement")
            << "INSERT INTO T VALUES (1), (2) PRINT 'two in' SELECT x FROM T DELETE FROM T"
            << QStringList{
                   "DONE more count 2", "INFO 0/1/0 two in", "DONE more", "COLUMNS 1", "ROW", "ROW",
                   "DONE more count 2", "DONE count 2"};
        QTest::newRow("nocount on")
            << "SET NOCOUNT ON INSERT INTO T VALUES (1) SELECT x FROM T DELETE FROM T "
               "SET NOCOUNT OFF"
            << QStringList{"DONE more", "DONE more", "COLUMNS 1", "ROW",
                           "DONE more", "DONE more", "DONE"};
        QTest::newRow("two errors, the batch goes on")
            << "RAISERROR('first', 16, 1) INSERT INTO T VALUES (5) "
               "SELECT * FROM NoSuchTable PRINT 'after' DELETE FROM T"
            << QStringList{"ERROR 50000/1/16 first",
                           "DONE more error",
                           "DONE more count 1",
                           "ERROR 208/1/16 Invalid object name 'NoSuchTable'.",
                           "DONE more error",
                           "INFO 0/1/0 after",
                           "DONE more",
                           "DONE count 1"};
    }

    void tokens() {
        QFETCH(QString, sql);
        QFETCH(QStringList, tokens);
        // Data rows run in the order they were added, which the shared table T relies on.
        QCOMPARE(run(sql), tokens);
    }
};

QTEST_GUILESS_MAIN(TdsBatchReplies)
#include "tds_batch_replies.moc"
