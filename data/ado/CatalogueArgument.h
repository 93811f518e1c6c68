#pragma once
// The database argument of the ODBC catalogue calls (columns, primary keys,
// statistics). The driver turns a named database into a qualified procedure
// ("[db]..sp_columns"), which some T-SQL servers do not resolve: they find
// system procedures only in the current database. So a call about a table of
// the current database names no database at all, which every server answers
// the same; only a table of another database is asked about with its name.
#include "platform/Strings.h"

namespace odbc {
class Connection;
}

namespace ado::detail {

/// `catalog`, or empty when it is empty or names `connection`'s current database
/// (compared without regard to case). When the current database cannot be read,
/// `catalog` as given.
platform::WideString CatalogueArgument(odbc::Connection& connection,
                                       const platform::WideString& catalog);

} // namespace ado::detail
