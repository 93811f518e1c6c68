#include "data/ado/ColumnCodePages.h"

#include "data/ado/AssumedSource.h"
#include "data/ado/SqlName.h"
#include "data/ado/ValueText.h"
#include "data/odbc/CancelScope.h"
#include "platform/CodePageConv.h"

#include <sqlext.h>

namespace ado::detail {

namespace {

/// Whether text in `codePage` can be read as bytes and converted here: there is a
/// table for it, and every ASCII byte reads as itself (the fetch keeps ASCII
/// values as they arrive, see RowPacker).
bool ConvertedHere(unsigned codePage) {
    // 0, 1 and 3 stand for the process's own code pages, never a collation's.
    if (codePage == 0 || codePage == 1 || codePage == 3 || !platform::IcuConverterName(codePage))
        return false;
    std::string ascii(0x80, '\0');
    for (size_t b = 0; b < ascii.size(); ++b)
        ascii[b] = static_cast<char>(b);
    const WideString wide = platform::MultiByteToWide(codePage, ascii);
    if (wide.size() != ascii.size())
        return false;
    for (size_t b = 0; b < wide.size(); ++b)
        if (wide[b] != static_cast<char16_t>(b))
            return false;
    return true;
}

/// The entry of `column`: its exact name, else the one entry equal to it but for
/// case (a case-sensitive database may hold both "a" and "A").
const ColumnCodePage* Find(const std::vector<ColumnCodePage>& codePages, const WideString& column) {
    const ColumnCodePage* alike = nullptr;
    int alikeCount = 0;
    for (const ColumnCodePage& c : codePages) {
        if (c.column == column)
            return &c;
        if (compareTextNoCase(c.column, column) == 0) {
            alike = &c;
            ++alikeCount;
        }
    }
    return alikeCount == 1 ? alike : nullptr;
}

WideString LastPart(const WideString& name) {
    const std::vector<WideString> parts = SplitTableName(name);
    return parts.empty() ? name : parts.back();
}

} // namespace

std::vector<ColumnCodePage> QueryColumnCodePages(const WideString& table,
                                                 odbc::Connection& connection) {
    const std::vector<WideString> parts = SplitTableName(table);
    // A table of another database has its columns in that database's catalogue.
    if (parts.empty() || parts.size() > 2)
        return {};
    WideString name;
    if (parts.size() == 2 && !parts[0].empty())
        name = QuotedName(parts[0]) + u".";
    name += QuotedName(parts.back());

    std::vector<ColumnCodePage> found;
    try {
        odbc::Statement st(connection);
        odbc::ParamValue p;
        p.kind = odbc::ParamValue::Kind::Text;
        p.text = name;
        st.execute(u"select name, convert(int, collationproperty(collation_name, 'CodePage')) "
                   u"from sys.columns where object_id = object_id(?) "
                   u"and collation_name is not null",
                   {p});
        while (st.fetch()) {
            const auto column = st.getText(1);
            const auto codePage = st.getInt(2);
            if (column && codePage && *codePage > 0 && *codePage <= 0xFFFF &&
                ConvertedHere(static_cast<unsigned>(*codePage)))
                found.push_back({*column, static_cast<unsigned>(*codePage)});
        }
    } catch (const odbc::Cancelled&) {
        throw;
    } catch (const odbc::Error&) {
        // A server without this catalogue view: its driver converts, as before.
        return {};
    }
    return found;
}

void ApplyColumnCodePages(const std::vector<ColumnCodePage>& codePages,
                          const Recordset::AssumedSource& source,
                          std::vector<odbc::ColumnDescription>& described) {
    if (codePages.empty())
        return;
    const WideString table = LastPart(source.table);
    for (size_t i = 0; i < described.size(); ++i) {
        odbc::ColumnDescription& d = described[i];
        if (d.sqlType != SQL_CHAR && d.sqlType != SQL_VARCHAR && d.sqlType != SQL_LONGVARCHAR)
            continue;
        WideString column;
        if (!d.baseTable.empty()) {
            // The server said where the column comes from.
            if (compareTextNoCase(LastPart(d.baseTable), table) != 0)
                continue;
            column = d.baseColumn.empty() ? d.name : d.baseColumn;
        } else if (source.star) {
            column = d.name;
        } else {
            for (const auto& [at, name] : source.columns)
                if (at == static_cast<int>(i))
                    column = name;
        }
        if (column.empty())
            continue;
        if (const ColumnCodePage* c = Find(codePages, column))
            d.codePage = c->codePage;
    }
}

} // namespace ado::detail
