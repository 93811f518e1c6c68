#include "data/odbc/BatchRemainder.h"

#include "data/odbc/CancelScope.h"
#include "data/odbc/Wide.h"

#include <sqlext.h>

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <string>

namespace odbc {
namespace {

using MoreResultsFn = SQLRETURN (*)(SQLHSTMT);

/// The calls that read on: through the driver manager, or straight into the driver.
struct Reader {
    SQLHSTMT statement = SQL_NULL_HSTMT;
    MoreResultsFn moreResults = &SQLMoreResults;
    GetDiagRecFn getDiagRec = &SQLGetDiagRecW;
};

std::vector<DiagRecord> recordsOf(const Reader& reader) {
    return diagnostics(SQL_HANDLE_STMT, reader.statement, reader.getDiagRec);
}

/// Whether a failed call's records end the reading: the work was stopped, the
/// link is gone or the driver itself failed (its own errors carry no server
/// message number), so nothing more of the batch will come.
bool endsTheBatch(const std::vector<DiagRecord>& records) {
    if (records.empty())
        return true;
    for (const DiagRecord& r : records) {
        const bool information = r.sqlState.rfind("01", 0) == 0;
        if (r.sqlState == "HYT00" || r.sqlState == "HY008" || r.sqlState.rfind("08", 0) == 0 ||
            (!information && r.nativeError == 0))
            return true;
    }
    return false;
}

std::vector<DiagRecord> readRemainder(const Reader& reader, SQLHSTMT managerStatement,
                                      const LinkSocket* link) {
    std::vector<DiagRecord> records;
    // A batch has at most as many results as statements; the bound only guards
    // against a driver that never says it is done.
    for (int results = 0; results < 1'000'000; ++results) {
        SQLRETURN rc;
        try {
            CancelScope::DriverCall call(managerStatement, CancelScope::CallKind::Read, link);
            rc = reader.moreResults(reader.statement);
        } catch (const Cancelled&) {
            break; // the records so far are what the operator gets to see
        }
        if (rc == SQL_SUCCESS)
            continue; // a result without messages; its rows are skipped by the next call
        if (rc != SQL_ERROR && rc != SQL_SUCCESS_WITH_INFO)
            break; // the end of the batch, or nothing this reader can follow
        std::vector<DiagRecord> more = recordsOf(reader);
        const bool last = rc == SQL_ERROR && endsTheBatch(more);
        records.insert(records.end(), more.begin(), more.end());
        if (last)
            break;
    }
    return records;
}

/// The path of the loaded library whose file is named `file` (the driver manager
/// may have found it by name along the library path), or empty.
std::string LoadedLibraryPath(const std::string& file) {
    struct Search {
        const std::string* file;
        std::string path;
    } search{&file, {}};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            const std::string path = info->dlpi_name ? info->dlpi_name : "";
            const size_t slash = path.rfind('/');
            const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
            if (!path.empty() && (path == *s->file || name == *s->file)) {
                s->path = path;
                return 1;
            }
            return 0;
        },
        &search);
    return search.path;
}

/// The driver's own entry points, from the driver library the manager loaded.
struct DriverLibrary {
    void* handle = nullptr;
    ~DriverLibrary() {
        if (handle)
            dlclose(handle);
    }
};

} // namespace

std::vector<DiagRecord> remainderAfterFailedMoreResults(SQLHSTMT statement,
                                                        const std::vector<DiagRecord>& failure,
                                                        const LinkSocket* link) {
    if (endsTheBatch(failure))
        return {};
    Reader reader;
    reader.statement = statement;
    return readRemainder(reader, statement, link);
}

std::vector<DiagRecord> remainderAfterFailedExecute(SQLHDBC connection, SQLHSTMT statement,
                                                    const std::vector<DiagRecord>& failure,
                                                    const LinkSocket* link) {
    if (endsTheBatch(failure))
        return {};
    // The driver's handle of the statement: passed in, and answered, through the value.
    SQLHSTMT driverStatement = statement;
    if (!SQL_SUCCEEDED(SQLGetInfoW(connection, SQL_DRIVER_HSTMT, &driverStatement,
                                   sizeof driverStatement, nullptr)) ||
        !driverStatement || driverStatement == statement)
        return {};
    SQLWCHAR name[512] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfoW(connection, SQL_DRIVER_NAME, name, sizeof name, &length)))
        return {};
    std::string file;
    for (size_t i = 0; i < 511 && name[i]; ++i)
        file += static_cast<char>(name[i]);
    // Only a library already loaded (by the driver manager) is used; none is loaded here.
    const std::string path = LoadedLibraryPath(file);
    if (path.empty())
        return {};
    DriverLibrary library;
    library.handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!library.handle)
        return {};
    Reader reader;
    reader.statement = driverStatement;
    reader.moreResults = reinterpret_cast<MoreResultsFn>(dlsym(library.handle, "SQLMoreResults"));
    reader.getDiagRec = reinterpret_cast<GetDiagRecFn>(dlsym(library.handle, "SQLGetDiagRecW"));
    if (!reader.moreResults || !reader.getDiagRec)
        return {};
    return readRemainder(reader, statement, link);
}

} // namespace odbc
