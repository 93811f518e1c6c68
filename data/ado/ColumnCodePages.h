#pragma once
// The code page of each char, varchar and text column of the table a result is
// read from, asked of the server's catalogue before the rows are fetched. Such
// columns are then read as their bytes and converted here with the Windows tables
// (BlockReader's CodedText), as the server itself converts them, instead of the
// driver converting every value with tables of its own.
//
// The driver does not say which collation a result column has, and a column may
// have a collation of its own, unlike its database's; so only a column that is
// known to be a plain column of that table is given a code page. Everything else
// (expressions, another table's columns, a code page not converted here, a server
// that does not answer the question) is left to the driver as before.
#include "data/ado/Recordset.h"
#include "data/odbc/Statement.h"

#include <vector>

namespace odbc {
class Connection;
}

namespace ado::detail {

struct ColumnCodePage {
    WideString column;
    unsigned codePage = 0;
};

/// The character columns of `table` (named as a statement names it, one or
/// two parts) with a code page converted here; empty when the table is not in the
/// current database's catalogue or the server cannot answer.
std::vector<ColumnCodePage> QueryColumnCodePages(const WideString& table,
                                                 odbc::Connection& connection);

/// Gives each char, varchar or text column of `described` that is a plain column of
/// `source`'s table its code page from `codePages`.
void ApplyColumnCodePages(const std::vector<ColumnCodePage>& codePages,
                          const Recordset::AssumedSource& source,
                          std::vector<odbc::ColumnDescription>& described);

} // namespace ado::detail
