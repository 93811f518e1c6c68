/*
 * Recovers the bytes behind a narrow text column from the decoded text the driver delivers, and
 * reads those bytes again in a code page the operator chooses. ColumnBytes takes raw bytes as they
 * are when the value carries them. Otherwise it encodes the text in a fixed list of code pages and
 * keeps the first whose decoding gives back the same text. TextInCodePage decodes those bytes in
 * the chosen page. TQXGridCodePages keeps a grid's choices as field-pointer and code-page pairs,
 * with at most one pair per field.
 */
#include "ui/QXGridCodePages.h"

#include "data/db/ADODataSet.h"
#include "data/db/VariantConv.h"
#include "platform/CodePageConv.h"

#include <algorithm>

namespace QXGrid {

using platform::AnsiString;
using platform::CodePage;
using platform::WideString;

// Built once, on the first call. The entry with code page 0 comes first and stands for the
// system's own page; choosing it removes a field's choice.
const std::vector<ShowAsChoice>& ShowAsChoices() {
    static const std::vector<ShowAsChoice> choices = {
        {0, "System default"}, {950, "Big5 (950)"}, {936, "GBK (936)"},
        {54936, "GB18030"},    {951, "Big5-HKSCS"}, {1252, "Western (1252)"},
    };
    return choices;
}

bool IsNarrowTextField(const db::TField& field) {
    switch (field.DataType()) {
    case db::ftString:
    case db::ftFixedChar:
    case db::ftMemo:
        // Only data and calculated fields count; a field of any other kind returns false.
        return field.FieldKind() == db::fkData || field.FieldKind() == db::fkCalculated;
    case db::ftWideString: {
        // Long text arrives as a wide field in the system's datasets; its column
        // says whether the server holds it as bytes (text) or as UTF-16 (ntext).
        const auto* ado = dynamic_cast<const db::TCustomADODataSet*>(field.DataSet());
        // The server type can only be asked of a live ADO recordset, so any other dataset, a
        // missing recordset or a non-data field gives false.
        if (!ado || !ado->Recordset() || field.FieldKind() != db::fkData)
            return false;
        // The lookup by field name may throw; a failure counts as not narrow, so the menu entry
        // stays disabled instead of failing.
        try {
            const ado::DataType type =
                ado->Recordset()->Fields(platform::AnsiToWide(field.FieldName())).Type();
            return type == ado::DataType::LongVarChar || type == ado::DataType::VarChar ||
                   type == ado::DataType::Char;
        } catch (const std::exception&) {
            return false;
        }
    }
    default:
        return false;
    }
}

AnsiString ColumnBytes(const db::TField& field, CodePage chosen) {
    const db::Variant value = field.AsVariant();
    // A null value gives empty bytes, so TextInCodePage returns an empty string.
    if (value.isBlank())
        return {};
    // Values that already hold narrow or raw bytes are returned unchanged, with no round trip.
    if (value.is<AnsiString>())
        return value.get<AnsiString>();
    if (value.is<ado::Bytes>()) {
        const ado::Bytes& bytes = value.get<ado::Bytes>();
        return AnsiString(bytes.begin(), bytes.end());
    }
    const WideString text = db::VarToWide(value);
    // The first page that round-trips wins, so the text the grid shows today is matched first.
    // Entries of 0 are skipped, which covers a chosen page of 0.
    const CodePage tried[] = {platform::GetACP(), 1252, chosen, 950, 936, 54936};
    for (CodePage codePage : tried) {
        if (codePage == 0)
            continue;
        AnsiString bytes = platform::WideToMultiByte(codePage, text);
        if (platform::MultiByteToWide(codePage, bytes) == text)
            return bytes;
    }
    // Reached only when no page round-trips the text; the system's lossy conversion is the last
    // resort.
    return platform::WideToAnsi(text);
}

WideString TextInCodePage(const db::TField& field, CodePage codePage) {
    // The chosen page is both a round-trip candidate in ColumnBytes and the page the bytes are
    // decoded in.
    return platform::MultiByteToWide(codePage, ColumnBytes(field, codePage));
}

} // namespace QXGrid

// Linear search. A null field gives 0, because Choose never stores one.
platform::CodePage TQXGridCodePages::Of(const db::TField* field) const {
    for (const auto& [chosen, codePage] : FChoices)
        if (chosen == field)
            return codePage;
    return 0;
}

void TQXGridCodePages::Choose(const db::TField* field, platform::CodePage codePage) {
    // The old entry is removed first, so a field has at most one entry. A null field or code page
    // 0 only removes it.
    std::erase_if(FChoices, [field](const auto& choice) { return choice.first == field; });
    if (field && codePage != 0)
        FChoices.emplace_back(field, codePage);
}

void TQXGridCodePages::KeepOnly(const std::vector<db::TField*>& fields) {
    // Drops every entry whose field pointer is not in `fields`; an empty list clears all choices.
    std::erase_if(FChoices, [&fields](const auto& choice) {
        return std::find(fields.begin(), fields.end(), choice.first) == fields.end();
    });
}
