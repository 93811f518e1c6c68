/*
 * Turns ODBC diagnostics into thrown Error objects. diagnostics() reads every record of a handle
 * through a given SQLGetDiagRecW-shaped function. check() lets success, info and no-data codes
 * through and throws the handle's records otherwise. An Error joins its record texts with
 * newlines, for both its narrow message and its wide text.
 */
#include "data/odbc/Error.h"

#include "data/odbc/Wide.h"
#include "platform/CodePageConv.h"

namespace odbc {
namespace {

WideString joined(const std::vector<DiagRecord>& records) {
    WideString text;
    for (const auto& r : records) {
        if (!text.empty())
            text += u'\n';
        text += r.text;
    }
    return text;
}

} // namespace

Error::Error(std::vector<DiagRecord> records)
    : std::runtime_error(platform::WideToAnsi(joined(records))), records_(std::move(records)),
      wide_(joined(records_)) {
    // A placeholder record keeps records_ from being empty, so failureRecord() can always fall
    // back to front().
    if (records_.empty())
        records_.push_back({"HY000", 0, u""});
}

const DiagRecord& Error::failureRecord() const {
    // Skips warnings (class 01): for [01000, 42S02] the answer is 42S02; when every record is a
    // warning, the first one.
    for (const DiagRecord& r : records_)
        if (r.sqlState.rfind("01", 0) != 0)
            return r;
    return records_.front();
}

Error::Error(const std::string& sqlState, const WideString& text)
    : Error(std::vector<DiagRecord>{{sqlState, 0, text}}) {}

std::vector<DiagRecord> diagnostics(SQLSMALLINT handleType, SQLHANDLE handle,
                                    GetDiagRecFn getDiagRec) {
    std::vector<DiagRecord> records;
    // Records are numbered from 1; the loop stops at the first call that does not succeed,
    // normally SQL_NO_DATA after the last record.
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        std::vector<SQLWCHAR> message(1024);
        SQLRETURN rc = getDiagRec(handleType, handle, i, state, &native, message.data(),
                                  static_cast<SQLSMALLINT>(message.size()), &length);
        // A truncated message reports its full length: a 1500-character text is read again into a
        // 1501-element buffer.
        if (rc == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(message.size())) {
            message.resize(static_cast<size_t>(length) + 1);
            rc = getDiagRec(handleType, handle, i, state, &native, message.data(),
                            static_cast<SQLSMALLINT>(message.size()), &length);
        }
        if (!SQL_SUCCEEDED(rc))
            break;
        DiagRecord r;
        for (int k = 0; k < 5 && state[k]; ++k)
            r.sqlState += static_cast<char>(state[k]);
        r.nativeError = native;
        r.text = fromSqlw(message.data(),
                          std::min<size_t>(static_cast<size_t>(length), message.size() - 1));
        records.push_back(std::move(r));
    }
    return records;
}

SQLRETURN check(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle, const char* call) {
    if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO || rc == SQL_NO_DATA)
        return rc;
    auto records = diagnostics(handleType, handle);
    // A failure without records still throws, with HY000 and text such as "SQLBindCol failed".
    if (records.empty()) {
        const std::string text = std::string(call) + " failed";
        records.push_back({"HY000", 0, WideString(text.begin(), text.end())});
    }
    throw Error(std::move(records));
}

} // namespace odbc
