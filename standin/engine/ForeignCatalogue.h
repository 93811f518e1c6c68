#pragma once
// How a T-SQL server that is not SQL Server answers the catalogue, for the
// stand-in's `--foreign-catalogue` mode: it resolves system procedures only in
// the current database (a name qualified with a database, "[db]..sp_columns",
// is looked up as an ordinary procedure of the schema "<db>_dbo" and not
// found; "sp_columns", "dbo.sp_columns" and "db.sys.sp_columns" are found), it
// reports column defaults in its own expression form ('A'::bpchar where SQL
// Server says ('A')) and the type name of an identity column without
// " identity". Everything else stays as SQL Server answers.
#include "standin/engine/EngineApi.h"

#include <string>
#include <vector>

namespace standin::engine {

/// Throws error 2812 when `parts` (a procedure name split at its dots, "[db]..sp_x"
/// giving {"db", "", "sp_x"}) names a system procedure through a database other
/// than through its "sys" schema. `parameterNames` are the call's named arguments
/// ("@table_name"), which the message lists as such a server does.
void refuseDatabaseQualifiedSystemProcedure(const std::vector<std::string>& parts,
                                            const std::vector<std::string>& parameterNames);

/// A column default as SQL Server reports it ("('A')", "((0))", "(getdate())")
/// in the foreign form, for a column of `type`.
std::string foreignDefaultText(const std::string& sqlServerText, SqlType type);

} // namespace standin::engine
