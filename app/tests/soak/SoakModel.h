#pragma once
// The model behind the randomized operator run: the tables it creates (one column of
// every kind the grids meet), the values an operator types into them (valid and
// refused), the text every value is compared in, and what the server and the open
// dataset must hold after each step.
//
// What must hold: a value is compared in one canonical text whatever its source (the
// server over a connection of its own, a grid cell, a value typed); NULL is kept apart
// from empty text except in a grid cell, which shows both as nothing. The model
// decides every post, delete and refusal from the rules of the server alone (the key,
// the original values of the changed columns, NOT NULL, duplicates, lengths in the
// code page's bytes); it never reads the window to learn an outcome.
#include <QString>
#include <optional>
#include <random>
#include <vector>

namespace soak {

enum class Kind {
    Identity,
    Int,
    Varchar,
    Char,
    NVarchar,
    Text,
    NText,
    Decimal,
    Money,
    Float,
    DateTime,
    Bit,
    Guid,
    Binary
};

using Value = std::optional<QString>; ///< canonical text; nullopt is NULL

struct Column {
    QString name;
    Kind kind;
    int size = 0;     ///< characters (bytes in the code page for Varchar / Char)
    bool key = false; ///< part of the primary key
};

struct Table {
    QString name;
    std::vector<Column> columns;
    bool keyed() const;
    QString createSql() const;
    int column(const QString& name) const;
};

using Row = std::vector<Value>;

/// The three tables of the run: an identity key, a composite key, no key at all.
std::vector<Table> SoakTables();
/// The rows each table starts with (the keyless one with twin rows).
std::vector<Row> SeedRows(const Table& table, bool bigFive);
/// An INSERT of `row` into `table`, for the seeding and the second connection.
QString InsertSql(const Table& table, const Row& row);
/// A literal of `value` for a column of `kind` in T-SQL.
QString Literal(Kind kind, const Value& value);

/// Long text held as its type marker in a grid cell.
bool IsMemo(Kind kind);
/// Whether the grid edits a cell of this kind in place.
bool EditableInGrid(Kind kind);
/// Whether a value of this kind locates the row, as the row writer compares it (text and
/// ntext do not; binary of a fixed length does).
bool Comparable(Kind kind);

/// Canonical text of what a grid cell shows for `kind` (NULL shows as "").
QString CanonicalCell(Kind kind, const QString& shown);
/// Whether a long-text cell shows its type marker ("(Memo)", "(WIDEMEMO)", ...).
bool IsMemoMarker(const QString& shown);
/// The model's value as a grid cell shows it, canonical; `marker` when the cell shows
/// long text by its type marker.
QString CellOf(Kind kind, const Value& value, bool marker = false);

/// One value an operator may type: the keys pressed and, when the grid takes it, the
/// canonical value stored; `refusedAtCell` when the grid must refuse it at once.
struct Typed {
    QString text;
    Value value;
    bool refusedAtCell = false;
};

/// Draws what to type into a cell of `column` (sometimes a refused value).
Typed DrawTyped(std::mt19937& rng, const Column& column, bool bigFive, bool allowRefused);
/// Draws a long text for the memo page, within what the column's code page carries.
QString DrawMemo(std::mt19937& rng, Kind kind, bool bigFive);
/// A valid canonical value for `column`, for a concurrent change.
Value DrawStored(std::mt19937& rng, const Column& column, bool bigFive);

/// Bytes `text` takes in the system code page (varchar lengths are counted in them).
int CodePageBytes(const QString& text);

} // namespace soak
