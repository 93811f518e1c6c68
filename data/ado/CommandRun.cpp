// TADOCommand::ExecuteNoRecords: the command text run to the end of its batch,
// rows read past and dropped, with what the server said kept in order on the
// connection (TADOConnection::Messages). A failed batch is read to its end as
// well (the server goes on after a statement's error), and its error carries
// every record the batch produced, informational ones included, in order.
#include "data/ado/Command.h"
#include "data/ado/Connection.h"
#include "data/ado/Recordset.h"
#include "data/ado/ServerWork.h"
#include "data/odbc/CancelScope.h"
#include "data/odbc/Connection.h"
#include "data/odbc/Statement.h"

namespace ado {

ServerMessage MessageOfRecord(const odbc::DiagRecord& record) {
    ServerMessage m;
    m.kind = record.sqlState.rfind("01", 0) == 0 ? ServerMessage::Kind::Info
                                                 : ServerMessage::Kind::Error;
    m.text = record.text;
    m.sqlState = record.sqlState;
    m.nativeError = record.nativeError;
    return m;
}

namespace {

/// Every statement of the batch, in order; messages go to `said`, the last
/// statement's count to `lastCount`.
void RunToEnd(odbc::Statement& st, const WideString& text, ServerMessages& said,
              int64_t& lastCount) {
    auto keepMessages = [&] {
        for (const odbc::DiagRecord& r : st.takeMessages())
            said.push_back(MessageOfRecord(r));
    };
    st.execute(text);
    for (;;) {
        keepMessages();
        if (st.columnCount() > 0) {
            // The rows are dropped unread; the count comes with the end of the result.
            odbc::CancelScope* progress = odbc::CancelScope::current();
            while (st.fetch())
                if (progress)
                    progress->addRows(1); // the progress box counts them
            keepMessages();
        }
        if (const int64_t n = st.rowCount(); n >= 0) {
            ServerMessage count;
            count.kind = ServerMessage::Kind::RowsAffected;
            count.rows = n;
            said.push_back(count);
            lastCount = n;
        }
        if (!st.moreResults()) {
            keepMessages();
            return;
        }
    }
}

} // namespace

void TADOCommand::ExecuteNoRecords(int64_t* recordsAffected) {
    if (!Connection)
        throw AdoError("The connection cannot be used to perform this operation. It is either "
                       "closed or invalid in this context.");
    if (text_.empty())
        throw AdoError("Command text was not set for the command object.");
    TADOConnection& connection = *Connection;
    connection.setMessages({});
    odbc::Connection& oc = connection.odbcConnection();
    ServerMessages said;
    int64_t lastCount = -1;
    try {
        RunServerWork(u"Running SQL", [&] {
            odbc::Statement st(oc);
            st.setQueryTimeout(CommandTimeout);
            try {
                RunToEnd(st, text_, said, lastCount);
            } catch (const odbc::Cancelled&) {
                throw;
            } catch (const odbc::Error& e) {
                // The error names every record of the batch: those said before it too.
                std::vector<odbc::DiagRecord> records;
                for (const ServerMessage& m : said)
                    if (m.kind != ServerMessage::Kind::RowsAffected)
                        records.push_back({m.sqlState, m.nativeError, m.text});
                for (const odbc::DiagRecord& r : e.records())
                    said.push_back(MessageOfRecord(r));
                records.insert(records.end(), e.records().begin(), e.records().end());
                throw odbc::Error(std::move(records));
            }
        });
    } catch (...) {
        connection.setMessages(std::move(said));
        throw;
    }
    connection.setMessages(std::move(said));
    if (recordsAffected)
        *recordsAffected = lastCount;
}

} // namespace ado
