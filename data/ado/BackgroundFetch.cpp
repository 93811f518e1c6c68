#include "data/ado/BackgroundFetch.h"

#include "data/odbc/BlockReader.h"
#include "data/odbc/Statement.h"

#include <chrono>

namespace ado::detail {

void putCurrentRow(odbc::BlockReader& reader, RowStore& store) {
    using K = odbc::BlockReader::Kind;
    const int n = static_cast<int>(store.columns.size());
    store.begin();
    for (int c = 0; c < n; ++c) {
        if (reader.isNull(c)) {
            store.putNull(c);
            continue;
        }
        switch (reader.kind(c)) {
        case K::Int:
            store.putInt(c, reader.intValue(c));
            break;
        case K::Double:
            store.putDouble(c, reader.doubleValue(c));
            break;
        case K::Bit:
            store.putBool(c, reader.bitValue(c));
            break;
        case K::Timestamp: {
            const SQL_TIMESTAMP_STRUCT ts = reader.timestampValue(c);
            DateTime t;
            t.year = static_cast<int16_t>(ts.year);
            t.month = static_cast<uint8_t>(ts.month);
            t.day = static_cast<uint8_t>(ts.day);
            t.hour = static_cast<uint8_t>(ts.hour);
            t.minute = static_cast<uint8_t>(ts.minute);
            t.second = static_cast<uint8_t>(ts.second);
            t.millisecond = static_cast<uint16_t>((ts.fraction + 500000) / 1000000);
            store.putDate(c, t);
            break;
        }
        case K::Text: {
            const std::u16string_view text = reader.textValue(c);
            if (store.kinds[static_cast<size_t>(c)] == StorageKind::DecimalText) {
                std::string ascii(text.begin(), text.end());
                store.putBytes(c, ascii.data(), ascii.size());
            } else {
                store.putBytes(c, text.data(), text.size() * sizeof(char16_t));
            }
            break;
        }
        case K::Bytes: {
            const auto bytes = reader.bytesValue(c);
            store.putBytes(c, bytes.data(), bytes.size());
            break;
        }
        }
    }
}

const uint8_t* packCurrentRow(odbc::BlockReader& reader, RowStore& store) {
    putCurrentRow(reader, store);
    return store.finishDetached();
}

BackgroundFetch::BackgroundFetch(std::unique_ptr<odbc::Statement> statement,
                                 std::unique_ptr<odbc::BlockReader> reader,
                                 std::vector<ColumnInfo> columns, int64_t rowsBefore,
                                 size_t publishEvery)
    : statement_(std::move(statement)), reader_(std::move(reader)),
      packer_(std::make_shared<RowStore>(std::move(columns))), rowsBefore_(rowsBefore),
      publishEvery_(publishEvery < 1 ? 1 : publishEvery) {
    thread_ = std::thread([this] { run(); });
}

BackgroundFetch::~BackgroundFetch() {
    stop();
}

void BackgroundFetch::run() {
    State outcome = State::Complete;
    std::exception_ptr error;
    {
        odbc::CancelScope::Installation installed(scope_);
        reader_->reportTo(&scope_);
        try {
            size_t sincePublish = 0;
            while (reader_->next()) {
                feed_.push(packCurrentRow(*reader_, *packer_));
                if (++sincePublish == publishEvery_) {
                    arenaBytes_.store(packer_->memoryUsed(), std::memory_order_relaxed);
                    feed_.publish();
                    sincePublish = 0;
                }
            }
            statement_->closeCursor();
        } catch (...) {
            // A cancel may surface as the driver's own error ("Operation canceled").
            outcome = scope_.cancelled() ? State::Stopped : State::Failed;
            if (outcome == State::Failed)
                error = std::current_exception();
        }
        arenaBytes_.store(packer_->memoryUsed(), std::memory_order_relaxed);
        feed_.publish();
        // The connection is free for other statements once the statement is gone.
        reader_.reset();
        statement_.reset();
    }
    std::function<void()> notify;
    {
        std::lock_guard lock(mutex_);
        state_ = outcome;
        error_ = error;
        notify = std::move(notifyEnded_);
        endedCv_.notify_all();
    }
    if (notify)
        notify();
}

void BackgroundFetch::onEnded(std::function<void()> notify) {
    {
        std::lock_guard lock(mutex_);
        if (state_ == State::Fetching) {
            notifyEnded_ = std::move(notify);
            return;
        }
    }
    if (notify)
        notify();
}

BackgroundFetch::State BackgroundFetch::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

std::exception_ptr BackgroundFetch::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

void BackgroundFetch::waitEnd() {
    odbc::CancelScope* waiting = odbc::CancelScope::current();
    int64_t reported = 0;
    std::unique_lock lock(mutex_);
    while (state_ == State::Fetching) {
        if (waiting) {
            // The waiter's box counts the rows as they arrive.
            const int64_t read = rowsRead();
            waiting->addRows(read - reported);
            reported = read;
        }
        if (waiting && waiting->cancelled()) {
            lock.unlock();
            stop();
            throw odbc::Cancelled();
        }
        endedCv_.wait_for(lock, std::chrono::milliseconds(20));
    }
}

void BackgroundFetch::stop() {
    cancel();
    std::lock_guard lock(joinMutex_);
    if (thread_.joinable())
        thread_.join();
}

} // namespace ado::detail
