// Records are formatted into one buffer and handed to the device in blocks of
// about a megabyte: formatting, not writing, is what a million rows cost.
#include "data/db/CsvWriter.h"

#include <QSaveFile>

namespace db {
namespace {

// Flushes once the buffer reaches 1 MiB; a record is always appended whole, so a block can run
// slightly over.
constexpr size_t FlushAt = 1 << 20;

// Only comma, quote, CR and LF force quoting; leading or trailing spaces are written bare.
bool NeedsQuotes(std::u16string_view text) {
    for (char16_t c : text)
        if (c == u',' || c == u'"' || c == u'\r' || c == u'\n')
            return true;
    return false;
}

/// One UTF-16 unit sequence to UTF-8; a lone surrogate becomes U+FFFD.
void AppendUtf8(std::string& out, std::u16string_view text) {
    // For example, the pair D83D DE00 combines to 0x1F600, written as the four bytes F0 9F 98 80.
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        }
        // Every multi-byte form ends here with the lowest six bits.
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

// Each slice up to and including a quote is appended, then one more quote, so a"b is written as
// "a""b".
void AppendCsvField(std::string& out, std::u16string_view text) {
    if (!NeedsQuotes(text)) {
        AppendUtf8(out, text);
        return;
    }
    out += '"';
    size_t start = 0;
    for (size_t quote = text.find(u'"'); quote != std::u16string_view::npos;
         quote = text.find(u'"', start)) {
        AppendUtf8(out, text.substr(start, quote + 1 - start));
        out += '"';
        start = quote + 1;
    }
    AppendUtf8(out, text.substr(start));
    out += '"';
}

// The same rule on UTF-8 bytes; multi-byte sequences never contain these ASCII bytes, so they pass
// through unchanged.
void AppendCsvField(std::string& out, std::string_view utf8) {
    if (utf8.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += utf8;
        return;
    }
    out += '"';
    for (char c : utf8) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

TCsvWriter::TCsvWriter(TDataSet& dataSet, std::vector<Column> columns)
    : FDataSet(dataSet), FColumns(std::move(columns)) {}

TCsvWriter::~TCsvWriter() {
    Discard();
}

bool TCsvWriter::Open(const QString& path) {
    FFile = std::make_unique<QSaveFile>(path);
    // Never write over the target in place: a cancelled or failed export must
    // leave the old file, or none, exactly as it was.
    FFile->setDirectWriteFallback(false);
    // On failure FFile is released before Fail, so Discard does not cancel a file that never
    // opened.
    if (!FFile->open(QIODevice::WriteOnly)) {
        const QString reason = FFile->errorString();
        FFile.reset();
        return Fail(reason);
    }
    return Open(*FFile);
}

bool TCsvWriter::Open(QIODevice& device) {
    FDevice = &device;
    FRow = 0;
    // Starts with the UTF-8 byte order mark, then the header row of titles, flushed at once so a
    // device that cannot be written fails at open.
    FBuffer = "\xEF\xBB\xBF";
    for (size_t i = 0; i < FColumns.size(); ++i) {
        if (i)
            FBuffer += ',';
        AppendCsvField(FBuffer, FColumns[i].title);
    }
    FBuffer += "\r\n";
    return Flush();
}

bool TCsvWriter::AtEnd() const {
    // False while the table is closed, so a loop running until AtEnd calls WriteRows and gets its
    // closed-table error.
    return FDataSet.Active() && FRow >= FDataSet.ViewRecordCount();
}

bool TCsvWriter::WriteRows(int count) {
    if (!FDevice)
        return Fail(QStringLiteral("the file is not open"));
    // A table closed half-way would leave a file that looks whole but is not.
    if (!FDataSet.Active())
        return Fail(QStringLiteral("the table was closed before all its rows were written"));
    for (int n = 0; n < count && FRow < FDataSet.ViewRecordCount(); ++n, ++FRow) {
        // Each row is read as the active record and the previous index is restored afterwards,
        // also when a column throws, leaving the view's position as it was.
        const int saved = FDataSet.SetActiveRecordIndex(FRow);
        try {
            for (size_t i = 0; i < FColumns.size(); ++i) {
                if (i)
                    FBuffer += ',';
                const Column& column = FColumns[i];
                // A column with an append callback writes into the buffer itself; otherwise its
                // text is quoted as needed. A column without a field leaves its cell empty.
                if (column.field && column.append)
                    column.append(*column.field, FBuffer);
                else if (column.field)
                    AppendCsvField(FBuffer, column.text(*column.field));
            }
        } catch (const std::exception& error) {
            FDataSet.SetActiveRecordIndex(saved);
            return Fail(QString::fromLocal8Bit(error.what()));
        }
        FDataSet.SetActiveRecordIndex(saved);
        FBuffer += "\r\n";
        if (FBuffer.size() >= FlushAt && !Flush())
            return false;
    }
    return true;
}

bool TCsvWriter::Flush() {
    if (FBuffer.empty())
        return true;
    const qint64 written = FDevice->write(FBuffer.data(), static_cast<qint64>(FBuffer.size()));
    // A short write counts as failure.
    if (written != static_cast<qint64>(FBuffer.size()))
        return Fail(FDevice->errorString());
    FBuffer.clear();
    return true;
}

bool TCsvWriter::Commit() {
    if (!FDevice)
        return Fail(QStringLiteral("the file is not open"));
    if (!Flush())
        return false;
    // Dropped before the commit, so a later WriteRows or Commit fails as not open.
    FDevice = nullptr;
    if (FFile) {
        const bool committed = FFile->commit();
        // The reason is read before the reset, which takes the save file and its error with it.
        const QString reason = FFile->errorString();
        FFile.reset();
        if (!committed)
            return Fail(reason);
    }
    return true;
}

void TCsvWriter::Discard() {
    FDevice = nullptr;
    FBuffer.clear();
    if (FFile) {
        FFile->cancelWriting();
        FFile.reset(); // the temporary file goes with it
    }
}

bool TCsvWriter::Fail(const QString& reason) {
    // An empty reason becomes "unknown error". Every failure also discards, so a failed export
    // through a save file leaves the old target as it was.
    FError = reason.isEmpty() ? QStringLiteral("unknown error") : reason;
    Discard();
    return false;
}

} // namespace db
