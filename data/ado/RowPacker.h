#pragma once
// Packs the rows a BlockReader reads straight into a RowStore's arena, in the
// store's row layout (see RowStore.h): the row's size is summed from the values,
// its block taken from the arena once, and every value written to its place; no
// value is copied twice. This is the fetch loop's work for every row of a result.
#include "data/ado/RowStore.h"

#include <vector>

namespace odbc {
class BlockReader;
}

namespace ado::detail {

class RowPacker {
public:
    /// The reader's columns are the store's, in the same order.
    RowPacker(const odbc::BlockReader& reader, RowStore& store);

    /// Packs the reader's current row and returns its address; the row is not in
    /// the store's rows (the caller puts it there or hands it on).
    const uint8_t* pack();

private:
    struct Column {
        int index;
        StorageKind kind;
        uint32_t slot; ///< offset of its slot in the row
    };
    const odbc::BlockReader& reader_;
    RowStore& store_;
    std::vector<Column> fixed_;    ///< columns whose value sits in its slot
    std::vector<Column> variable_; ///< columns with bytes after the slots, in order
    /// The current row's value of each variable column, as read for packing.
    struct Value {
        const void* data = nullptr;
        size_t size = 0;         ///< bytes it takes in the row
        bool narrowed = false;   ///< `data` holds UTF-16 units, each stored as a byte
        bool narrowText = false; ///< a text value held a byte a character (RowStore.h)
        bool null = false;
    };
    std::vector<Value> values_;
    /// A value read as code page bytes that is not plain ASCII, converted; each
    /// column's buffer is kept from row to row.
    std::vector<std::u16string> converted_;
};

} // namespace ado::detail
