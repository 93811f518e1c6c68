// The start-up facts live in one function-local record, so that the first grid
// (or the application's start-up) reads them and nobody reads them twice.
#include "ui/QXGridUnit.h"

#include "data/db/DBErrors.h"
#include "platform/CodePageConv.h"
#include "ui/Cmn_Modules.h"

namespace QXGrid {
namespace {

// read guards the one query of the system. codePage and ansiOnly keep their values from then on.
struct UnitFacts {
    bool read = false;
    CodePage codePage = 0;
    bool ansiOnly = false;
};

UnitFacts& facts() {
    // A function-local static is built on the first call, whichever grid or start-up step comes
    // first.
    static UnitFacts unit;
    return unit;
}

} // namespace

void InitGridUnit() {
    UnitFacts& unit = facts();
    if (unit.read)
        return;
    unit.codePage = Cmn_Modules::ReadDefaultCodePage(platform::LOCALE_SYSTEM_DEFAULT);
    // ansiOnly is simply the opposite of ReadIsNT.
    unit.ansiOnly = !Cmn_Modules::ReadIsNT();
    unit.read = true;
}

CodePage GridCodePage() {
    InitGridUnit();
    return facts().codePage;
}

bool GridAnsiOnly() {
    InitGridUnit();
    return facts().ansiOnly;
}

void SetGridUnitForTesting(CodePage codePage, bool ansiOnly) {
    UnitFacts& unit = facts();
    unit.codePage = codePage;
    unit.ansiOnly = ansiOnly;
    // Setting read keeps a later InitGridUnit from overwriting the values under test.
    unit.read = true;
}

WideString AnsiCellText(const AnsiString& bytes) {
    // Without wide output the bytes reach the screen as they are, which shows
    // them in the process ANSI code page.
    return Cmn_Modules::AnsiToWideCP(bytes, GridAnsiOnly() ? platform::GetACP() : GridCodePage());
}

WideString WideCellText(const WideString& text) {
    if (!GridAnsiOnly())
        return text;
    const CodePage ansi = platform::GetACP();
    // On an ANSI-only platform the text is narrowed to the ANSI code page and widened back. The
    // result holds only what that code page carries, as the screen would show it.
    return Cmn_Modules::AnsiToWideCP(Cmn_Modules::WideToAnsiCP(text, ansi), ansi);
}

bool IsWideField(const db::TField& field) {
    return field.DataType() == db::ftWideString;
}

WideString CellText(const db::TField* field) {
    if (!field)
        return AnsiCellText(AnsiString());
    if (IsWideField(*field))
        return WideCellText(field->WideDisplayText());
    return AnsiCellText(field->DisplayText());
}

bool IsBinaryField(const db::TField& field) {
    return field.DataType() == db::ftBytes || field.DataType() == db::ftVarBytes;
}

ado::Bytes BinaryCellValue(const WideString& text) {
    auto digit = [](char16_t c) {
        return c >= u'0' && c <= u'9'   ? c - u'0'
               : c >= u'a' && c <= u'f' ? c - u'a' + 10
               : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                        : -1;
    };
    // For example, "0x1F" is prefixed with an even length. The loop reads 1 and 15 and pushes 31.
    // "0x" alone skips the loop and gives no bytes. "0x1" has an odd length and throws.
    const bool prefixed =
        text.size() >= 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X');
    bool valid = prefixed && text.size() % 2 == 0;
    ado::Bytes bytes;
    for (size_t i = 2; valid && i < text.size(); i += 2) {
        const int high = digit(text[i]), low = digit(text[i + 1]);
        valid = high >= 0 && low >= 0;
        // A bad pair still pushes a byte, but valid stops the loop and the throw drops the bytes.
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    if (!valid)
        throw db::EConvertError("'" + platform::WideToAnsi(text) + "' is not a valid binary value");
    return bytes;
}

AnsiString CellTextToBytes(const WideString& text) {
    // This picks the code page the same way AnsiCellText does, so edited text is written back as
    // the bytes the cell showed.
    return Cmn_Modules::WideToAnsiCP(text, GridAnsiOnly() ? platform::GetACP() : GridCodePage());
}

} // namespace QXGrid
