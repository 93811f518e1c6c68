#pragma once
// What the server said while a command ran, in the order it said it: the
// provider's records (informational messages such as PRINT output, RAISERROR
// below severity 11 and "Changed database context", warnings and errors, each as
// the driver wrote it) and the count of rows each statement affected. ADO hands
// the first kind out in Connection.Errors and the second per NextRecordset; this
// list keeps both in one order, so that a console can show them as they came.
#include "data/odbc/Error.h"
#include "platform/Strings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ado {

using platform::WideString;

struct ServerMessage {
    enum class Kind {
        Info,         ///< a record with SQLSTATE class 01 (information, warning)
        Error,        ///< any other record
        RowsAffected, ///< a statement's count of rows (absent under SET NOCOUNT ON)
    };
    Kind kind = Kind::Info;
    WideString text; ///< the record's text as the driver wrote it (Info, Error)
    std::string sqlState;
    int32_t nativeError = 0;
    int64_t rows = 0; ///< RowsAffected
};

using ServerMessages = std::vector<ServerMessage>;

/// A diagnostic record as a message: Info for SQLSTATE class 01, else Error.
ServerMessage MessageOfRecord(const odbc::DiagRecord& record);

} // namespace ado
