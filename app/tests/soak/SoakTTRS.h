#pragma once
// The TTRS part of the randomized operator run's model: the document tables the run
// creates in a database of its own (the shapes of the product's TTRS tables, text in the
// run's code page), the filter boxes of the TTRS tab with the pages each filters on and
// the keys each takes, what a box holds after the operator's keys, and what a query of
// the tab must find.
//
// What must hold: the rows a query must find are read from the server with a clause
// written here from what a filter means (blank: no filter; "*" anywhere: a pattern in
// which "*" alone is a wildcard; otherwise the value itself, a number for a number
// column), never with the window's own query text, so that a wrong filter in the window
// shows as a difference. Nothing here reads the window.
#include "SoakModel.h"

#include <QString>
#include <QStringList>
#include <map>
#include <random>
#include <vector>

namespace soak {

/// The run's own TTRS database, in the run's code page.
inline constexpr const char* kTTRSDatabase = "SOAK_TTRS";

enum class KeyRule { Any, Digits, UpperCase };

/// One filter box of the TTRS tab.
struct TTRSFilterBox {
    QString control;        ///< the box's object name
    QString column;         ///< the column it filters
    KeyRule rule;           ///< what typed keys it takes
    int maxLength;          ///< 0: no limit
    bool combo;             ///< a typed combo box (with its items' completion)
    std::vector<int> pages; ///< the inner pages (TTRSPages) on which it filters
};

/// The filter boxes in the order the tab creates them.
const std::vector<TTRSFilterBox>& TTRSFilterBoxes();
/// The inner pages by position: ts_docmas, ts_lstdoc, ts_lxchg, ts_cursta,
/// ts_mastertable, ts_custom.
const QStringList& TTRSPages();
constexpr int kMasterPage = 4;
constexpr int kCustomPage = 5;
/// The table of each fixed inner page (empty for the Master Table and sixth pages).
const QStringList& TTRSPageTables();
/// The items of M.Type (the empty one first) and the master table of each.
const QStringList& TTRSMessageTypes();
const QStringList& TTRSMasterTables();
/// The items of P.Role (the empty one first) and of ComboBox1.
const QStringList& TTRSProcessorRoles();
const QStringList& TTRSCustomTables();

/// The document tables, each keyed as the product keys it.
std::vector<Table> TTRSTables();
/// The table named `name` (letter case ignored), or -1.
int TTRSTableIndex(const std::vector<Table>& tables, const QString& name);
/// The rows a table starts with, drawn from `rng`.
std::vector<Row> TTRSSeedRows(std::mt19937& rng, const Table& table, bool bigFive);

/// What box `box`, holding `old`, holds after its text was selected and `keys` typed
/// (none: Backspace): the key rule (a key it discards replaces nothing, so keys it
/// discards all leave `old`), the maximum length and, in a combo box, the completion of
/// the first item that starts with the typed text.
QString TypedIntoFilter(const TTRSFilterBox& box, const QString& old, const QString& keys);
/// Draws the keys to type into `box`, from the values `rows` of `table` hold.
QString DrawFilterKeys(std::mt19937& rng, const TTRSFilterBox& box, const Table* table,
                       const std::vector<Row>& rows);

/// What one query of the tab must do.
struct TTRSExpectation {
    int table = -1; ///< index into the tables; -1: the dataset stays closed
    QString where;  ///< " WHERE ..." written from the filters' meaning, or empty
    QString error;  ///< the one box the query shows, or empty
    QString panel;  ///< the strip above the Master Table grid
};
TTRSExpectation ExpectedTTRSQuery(const std::vector<Table>& tables, int page, int customTable,
                                  const std::map<QString, QString>& filters, bool bigFive);

// ---- comparing rows of the grid, the model and the server

/// The column of `table` named `name` (letter case ignored), or -1.
int ColumnNamed(const Table& table, const QString& name);
/// A grid cell as compared: canonical text, long text only as present or not (the grid
/// shows it by its type marker or as text; the memo page shows it whole).
QString ShownKey(Kind kind, const QString& raw);
/// The model's value in the form ShownKey gives a cell showing it.
QString ModelKey(Kind kind, const Value& value);
/// A row for a report, each value cut to 20 characters.
QString Line(const Table& table, const Row& row);
/// Whether two rows of `table` have the same primary key.
bool SameKey(const Table& table, const Row& a, const Row& b);

} // namespace soak
