#pragma once
// What is left of a batch after one of its statements failed. SQL Server goes
// on with the statements after a statement-level error, so their results and
// messages (further errors among them) are still on their way when the call
// that met the error returns. Reading them to the end lets the caller report
// every record of the failed batch, and leaves the connection with nothing
// pending.
//
// After a failed SQLMoreResults the driver manager keeps the statement open and
// the remainder is read through it. After a failed SQLExecDirect, though, the
// driver manager takes the statement for finished (unixODBC answers
// SQLMoreResults with SQL_NO_DATA without asking the driver), so the remainder is
// read from the driver itself, through its own entry points on the driver's
// statement handle. Where those cannot be found, nothing more is read (the
// driver discards the rest when the statement is closed).
//
// Reading stops at the end of the batch, at a cancel, a time-out or a lost link.
#include "data/odbc/Error.h"
#include "data/odbc/LinkSocket.h"

#include <sql.h>

#include <vector>

namespace odbc {

/// The diagnostic records of the rest of the batch after SQLExecDirect on
/// `statement` (of connection `connection`) returned SQL_ERROR with the records
/// `failure`, in order; none when the failure already ends the batch.
std::vector<DiagRecord> remainderAfterFailedExecute(SQLHDBC connection, SQLHSTMT statement,
                                                    const std::vector<DiagRecord>& failure,
                                                    const LinkSocket* link);
/// The same after SQLMoreResults on `statement` returned SQL_ERROR.
std::vector<DiagRecord> remainderAfterFailedMoreResults(SQLHSTMT statement,
                                                        const std::vector<DiagRecord>& failure,
                                                        const LinkSocket* link);

} // namespace odbc
