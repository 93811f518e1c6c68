#pragma once
// Rows of a dataset as a CSV file that spreadsheets open with every character
// intact: UTF-8 with a byte-order mark and RFC 4180 records (fields separated by
// commas, each record ended by CR LF, a field holding a comma, a quote, CR or LF
// enclosed in quotes with its quotes doubled). The first record holds the
// column titles. What a field says is the caller's: each column brings the
// function that gives its text for the record being read.
//
// What must hold: the target file appears whole or not at all. Records go into
// a temporary file beside the target, which Commit renames over it; a writer
// discarded or destroyed before that leaves no file behind, and a write error
// (an unwritable folder, a full disk) is kept as one text for one report. Rows
// are read through the dataset's active-record pointer, put back after every
// row, so the current record never moves and a grid may paint between batches.
#include "data/db/DataSet.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QIODevice;
class QSaveFile;

namespace db {

/// `text` as one CSV field in UTF-8, quoted when it holds a comma, a quote, CR or LF.
void AppendCsvField(std::string& out, std::u16string_view text);
/// The same for text already in UTF-8 (or ASCII).
void AppendCsvField(std::string& out, std::string_view utf8);

class TCsvWriter {
public:
    struct Column {
        WideString title;
        /// The field's text on the record being read; called only while it is active.
        std::function<WideString(const TField&)> text;
        TField* field = nullptr;
        /// When set, appends the field's CSV field itself (quoted, UTF-8) instead of `text`.
        std::function<void(const TField&, std::string&)> append;
    };

    TCsvWriter(TDataSet& dataSet, std::vector<Column> columns);
    ~TCsvWriter();
    TCsvWriter(const TCsvWriter&) = delete;
    TCsvWriter& operator=(const TCsvWriter&) = delete;

    /// Starts the temporary file for `path` and writes the mark and the titles;
    /// false (with ErrorText) when it cannot be written.
    bool Open(const QString& path);
    /// The same into a device the caller owns and commits (tests, pipes).
    bool Open(QIODevice& device);
    /// Writes up to `count` more rows; false on a write error or a closed dataset.
    bool WriteRows(int count);
    /// Every row the open dataset holds now has been written (false once it closed).
    bool AtEnd() const;
    int RowsWritten() const { return FRow; }
    /// Flushes and renames the temporary file over the target; false on an error,
    /// and then nothing is left behind.
    bool Commit();
    /// Drops what was written; the target stays as it was.
    void Discard();
    /// Why the last call failed, in the operator's words.
    const QString& ErrorText() const { return FError; }

private:
    bool Flush();
    bool Fail(const QString& reason);

    TDataSet& FDataSet;
    std::vector<Column> FColumns;
    std::unique_ptr<QSaveFile> FFile;
    QIODevice* FDevice = nullptr;
    std::string FBuffer;
    QString FError;
    int FRow = 0;
};

} // namespace db
