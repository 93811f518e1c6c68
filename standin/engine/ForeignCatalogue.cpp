/*
 * Carries out the two foreign-catalogue rules: a check that turns a database-qualified call of a
 * system procedure into error 2812 for a missing ordinary procedure, and a rewrite of a SQL Server
 * column default into a literal with a cast, or into the bare expression. Both work on text alone
 * and read no catalogue.
 */
#include "standin/engine/ForeignCatalogue.h"

#include "standin/engine/SqlError.h"
#include "standin/engine/Text.h"

namespace standin::engine {

void refuseDatabaseQualifiedSystemProcedure(const std::vector<std::string>& parts,
                                            const std::vector<std::string>& parameterNames) {
    // Only three-part names with a database part are checked, so "sp_x", "dbo.sp_x" and "..sp_x"
    // go on to the normal lookup.
    if (parts.size() != 3 || parts[0].empty())
        return;
    const std::string name = lowerAscii(parts[2]);
    // The comparison ignores case, since the name is lowered and the schema is matched with
    // iequals; "DB.SYS.SP_COLUMNS" passes.
    if (name.rfind("sp_", 0) != 0 || iequals(parts[1], "sys"))
        return;
    std::string arguments;
    for (const std::string& p : parameterNames) {
        if (p.empty())
            continue;
        if (!arguments.empty())
            arguments += ", ";
        // Names are listed with an "@" added where missing, and empty ones are skipped:
        // {"table_name", "@owner"} gives "@table_name => \"varchar\", @owner => \"varchar\"".
        arguments += (p[0] == '@' ? p : "@" + p) + " => \"varchar\"";
    }
    // The empty schema of "[db]..sp_columns" stands for dbo, so the message names
    // "db_dbo.sp_columns(...)".
    const std::string schema = parts[1].empty() ? std::string("dbo") : parts[1];
    throw SqlError(2812,
                   "procedure " + lowerAscii(parts[0]) + "_" + lowerAscii(schema) + "." + name +
                       "(" + arguments + ") does not exist",
                   16, 1);
}

namespace {

/// The text without parentheses that enclose all of it.
std::string unwrapped(std::string e) {
    // Each pass strips one outer pair, and only when the first "(" closes at the last character:
    // "((0))" becomes "0", while "(a)+(b)" stays as it is, because its first "(" closes at index
    // 2.
    while (e.size() >= 2 && e.front() == '(' && e.back() == ')') {
        int depth = 0;
        size_t i = 0;
        for (; i < e.size(); ++i) {
            depth += e[i] == '(' ? 1 : e[i] == ')' ? -1 : 0;
            if (depth == 0)
                break;
        }
        if (i != e.size() - 1)
            break;
        e = e.substr(1, e.size() - 2);
    }
    return e;
}

// Char types cast to bpchar, the variable and long text types to character varying, and any type
// not listed to text.
const char* castTypeOf(SqlType type) {
    switch (type) {
    case SqlType::Char:
    case SqlType::NChar:
        return "bpchar";
    case SqlType::VarChar:
    case SqlType::NVarChar:
    case SqlType::Text:
    case SqlType::NText:
        return "character varying";
    case SqlType::DateTime:
    case SqlType::SmallDateTime:
        return "timestamp without time zone";
    case SqlType::Date:
        return "date";
    default:
        return "text";
    }
}

} // namespace

std::string foreignDefaultText(const std::string& sqlServerText, SqlType type) {
    std::string e = unwrapped(sqlServerText);
    // The N prefix is dropped so that N'A' and 'A' get the same cast.
    if (e.size() >= 2 && (e[0] == 'N' || e[0] == 'n') && e[1] == '\'')
        e.erase(0, 1);
    // Only a quoted literal gets a cast: "('A')" for a Char column gives "'A'::bpchar".
    if (e.size() >= 2 && e.front() == '\'' && e.back() == '\'')
        return e + "::" + castTypeOf(type);
    return e; // a number or a function call, without SQL Server's parentheses
}

} // namespace standin::engine
