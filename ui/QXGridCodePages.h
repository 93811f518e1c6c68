#pragma once
// "Show as": a narrow text column (char, varchar, text) of one grid read in a
// code page the operator picks instead of the system's own, for legacy data
// whose bytes are in another code page than the column's collation says.
//
// The driver hands byte text over already decoded with the column's collation,
// which it does not report. The column's bytes are taken back by writing that
// text in the first code page that reads back to the very same text: the
// system's ANSI code page (the bytes the grid reads today), Western 1252 (the
// Latin1 collations of legacy databases), the chosen table itself, then 950,
// 936 and GB18030 (which holds any text). The bytes are then read with the
// chosen table; what it cannot read shows as U+FFFD, never as a guess.
//
// What must hold: a column without a choice shows exactly what it showed
// before; a choice belongs to the field objects of one open dataset and is
// forgotten when they go (the table closed or reopened); a column shown in
// another code page is not edited (see Editable in QXGrid.cpp).
#include "data/db/Field.h"
#include "platform/Locale.h"

#include <vector>

namespace QXGrid {

/// One entry of the "Show as" menu; code page 0 is the system's own.
struct ShowAsChoice {
    platform::CodePage codePage;
    const char* caption;
};
/// The entries in menu order, the system's own first.
const std::vector<ShowAsChoice>& ShowAsChoices();

/// Whether `field` holds narrow text: char, varchar or text (not nchar, nvarchar, ntext).
bool IsNarrowTextField(const db::TField& field);
/// The bytes of the field's value on the record reads go to (see above); empty for null.
platform::AnsiString ColumnBytes(const db::TField& field, platform::CodePage chosen);
/// The field's value read in `codePage`.
platform::WideString TextInCodePage(const db::TField& field, platform::CodePage codePage);

} // namespace QXGrid

/// The "Show as" choices of one grid, by field.
class TQXGridCodePages {
public:
    /// The chosen code page of `field`; 0 when it shows in the system's own.
    platform::CodePage Of(const db::TField* field) const;
    /// Chooses `codePage` for `field` (0: back to the system's own).
    void Choose(const db::TField* field, platform::CodePage codePage);
    /// Keeps only the choices of fields still among `fields`.
    void KeepOnly(const std::vector<db::TField*>& fields);
    bool Empty() const { return FChoices.empty(); }

private:
    std::vector<std::pair<const db::TField*, platform::CodePage>> FChoices;
};
