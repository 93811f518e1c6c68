// Opening a recordset over ODBC: every row of the first result that has columns
// is fetched at once over a forward-only, read-only statement and packed.
#include "data/ado/AssumedSource.h"
#include "data/ado/BackgroundFetch.h"
#include "data/ado/ColumnCodePages.h"
#include "data/ado/Connection.h"
#include "data/ado/RecordsetImpl.h"
#include "data/ado/RowPacker.h"
#include "data/ado/ServerWork.h"
#include "data/odbc/BlockReader.h"
#include "data/odbc/Connection.h"
#include "data/odbc/Statement.h"

#include <sqlext.h>

#include <algorithm>
#include <chrono>

namespace ado {

namespace detail {
DataType dataTypeOfSql(int sqlType, uint64_t size) {
    switch (sqlType) {
    case SQL_CHAR:
        return DataType::Char;
    case SQL_VARCHAR:
        return size == 0 ? DataType::LongVarChar : DataType::VarChar;
    case SQL_LONGVARCHAR:
        return DataType::LongVarChar;
    case SQL_WCHAR:
        return DataType::WChar;
    case SQL_WVARCHAR:
        return size == 0 ? DataType::LongVarWChar : DataType::VarWChar;
    case SQL_WLONGVARCHAR:
        return DataType::LongVarWChar;
    case SQL_BIT:
        return DataType::Boolean;
    case SQL_TINYINT:
        return DataType::UnsignedTinyInt;
    case SQL_SMALLINT:
        return DataType::SmallInt;
    case SQL_INTEGER:
        return DataType::Integer;
    case SQL_BIGINT:
        return DataType::BigInt;
    case SQL_REAL:
        return DataType::Single;
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return DataType::Double;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        return DataType::Numeric;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_DATETIME:
        return DataType::DBTimeStamp;
    case SQL_GUID:
        return DataType::GUID;
    case SQL_BINARY:
        return DataType::Binary;
    case SQL_VARBINARY:
        return size == 0 ? DataType::LongVarBinary : DataType::VarBinary;
    case SQL_LONGVARBINARY:
        return DataType::LongVarBinary;
    default:
        return DataType::VarWChar;
    }
}
} // namespace detail

namespace {

ColumnInfo columnInfoOf(const odbc::ColumnDescription& c) {
    ColumnInfo info;
    info.name = c.name;
    info.type = detail::dataTypeOfSql(c.sqlType, c.size);
    info.definedSize = static_cast<int64_t>(c.size);
    info.precision = (info.type == DataType::Numeric) ? static_cast<int>(c.size) : 0;
    info.scale = c.decimalDigits;
    info.nullable = c.nullable;
    info.autoIncrement = c.autoIncrement;
    info.longData = odbc::BlockReader::isLong(c);
    info.readOnly = c.autoIncrement;
    if (!c.baseTable.empty()) {
        info.baseTableName = c.baseTable;
        info.baseColumnName = c.baseColumn.empty() ? c.name : c.baseColumn;
        info.baseCatalogName = c.catalog;
        info.baseSchemaName = c.schema;
    } else {
        // Without a base table the column is an expression: it cannot be written.
        info.readOnly = true;
    }
    return info;
}

/// Whether rows may still arrive after the open: the base table of the columns
/// needs no look-up in the catalogue, which would need the connection the rows
/// still arrive on.
bool resolvedWithoutCatalogue(const Recordset::AssumedSource& assumed,
                              const std::vector<ColumnInfo>& columns) {
    if (assumed.table.empty() || detail::SplitTableName(assumed.table).empty())
        return true;
    for (const ColumnInfo& c : columns)
        if (!c.baseTableName.empty())
            return true;
    return false;
}

} // namespace

void Recordset::Open(const WideString& source, TADOConnection& connection,
                     CommandType commandType) {
    openWithCount(source, connection, commandType, nullptr);
}

void Recordset::openWithCount(const WideString& source, TADOConnection& connection,
                              CommandType commandType, int64_t* recordsAffected) {
    Close();
    if (source.empty())
        throw AdoError("Command text was not set for the command object.");
    WideString sql = source;
    if (commandType == CommandType::Table || commandType == CommandType::TableDirect)
        sql = u"select * from " + source;

    odbc::Connection& oc = connection.odbcConnection();
    const WideString work =
        commandType == CommandType::Text ? WideString(u"Running SQL") : u"Opening " + source;
    int64_t affected = -1;
    std::shared_ptr<detail::RowStore> store;
    std::shared_ptr<detail::BackgroundFetch> fetch;
    // The rows are fetched into a store nobody sees yet; the recordset takes them after.
    RunServerWork(work, [&] {
        // Base table and column names come only with browse information.
        connection.setBrowseInformation(true);
        // Without browse information the table the statement names stands in for it.
        Recordset::AssumedSource assumed = assumedSource;
        if (assumed.table.empty() &&
            (commandType == CommandType::Table || commandType == CommandType::TableDirect))
            assumed = {source, true, {}};
        // Asked before the rows, while the connection is free for it.
        const std::vector<detail::ColumnCodePage> codePages =
            assumed.table.empty() ? std::vector<detail::ColumnCodePage>()
                                  : detail::QueryColumnCodePages(assumed.table, oc);
        auto st = std::make_unique<odbc::Statement>(oc);
        st->setQueryTimeout(commandTimeout);
        st->execute(sql);

        int columns = st->columnCount();
        while (columns == 0) {
            if (const int64_t n = st->rowCount(); n >= 0)
                affected = n;
            if (!st->moreResults())
                break;
            columns = st->columnCount();
        }
        if (columns == 0)
            return;
        std::vector<odbc::ColumnDescription> described;
        std::vector<ColumnInfo> infos;
        for (int c = 1; c <= columns; ++c) {
            described.push_back(st->describe(c));
            infos.push_back(columnInfoOf(described.back()));
        }
        const bool inBackground = asyncFetch && resolvedWithoutCatalogue(assumed, infos);

        store = std::make_shared<detail::RowStore>(std::move(infos));
        detail::ApplyColumnCodePages(codePages, assumed, described);
        auto reader = std::make_unique<odbc::BlockReader>(*st, described);
        bool more = false;
        int64_t read = 0;
        std::chrono::steady_clock::time_point firstRow;
        detail::RowPacker packer(*reader, *store);
        while ((more = reader->next())) {
            store->rows.push_back(packer.pack());
            if (read++ == 0)
                firstRow = std::chrono::steady_clock::now();
            // The time limit bounds the wait for the server, not the packing of rows
            // that are here already: a result of one block opens whole.
            if (inBackground &&
                (read >= initialFetchSize ||
                 (!reader->nextAtHand() && std::chrono::steady_clock::now() - firstRow >=
                                               std::chrono::milliseconds(initialFetchMs))))
                break;
        }
        store->rowsAdded();
        if (!more) {
            reader.reset();
            st->closeCursor();
            detail::ResolveWithoutBrowse(assumed, store->columns, oc);
        }
        // A table named without its database lives in the current one. Asked before
        // a fetch goes on in the background: from then on the connection is its own.
        WideString catalog;
        for (auto& info : store->columns)
            if (!info.baseTableName.empty() && info.baseCatalogName.empty()) {
                if (catalog.empty())
                    catalog = oc.currentCatalog();
                info.baseCatalogName = catalog;
            }
        if (more) {
            fetch = std::make_shared<detail::BackgroundFetch>(
                std::move(st), std::move(reader), store->columns, read,
                static_cast<size_t>(std::max<int64_t>(backgroundFetchSize, 1)));
        }
    });
    d->link = connection.link();
    d->source = source;
    d->commandType = commandType;
    d->readOnly = lockType == LockType::ReadOnly;
    if (recordsAffected)
        *recordsAffected = affected;
    if (!store)
        return; // no rows: the recordset stays closed

    d->store = std::move(store);
    d->open = true;
    d->rebuildView();
    if (fetch) {
        // The fetch holds the connection's result until it ends.
        connection.setBusyWith(fetch);
        d->fetch = std::move(fetch);
        d->fetchState = FetchState::Fetching;
    }
}

void Recordset::Requery() {
    TADOConnection* connection = ActiveConnection();
    if (!connection)
        throw AdoError("Operation is not allowed when the object is closed.");
    const WideString source = d->source;
    const CommandType type = d->commandType;
    const WideString sort = d->sortText, filter = d->filterText, index = d->indexText;
    openWithCount(source, *connection, type, nullptr);
    if (d->open) {
        if (!sort.empty())
            setSort(sort);
        if (!filter.empty())
            setFilter(filter);
        if (!index.empty())
            setIndex(index);
    }
}

} // namespace ado
