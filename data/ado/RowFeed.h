#pragma once
// The hand-over of packed rows from the thread that fetches them to the thread
// that reads them, while the fetch goes on. Only the rows' addresses pass through
// here; their bytes stay where the fetching thread packed them, in chunks that
// never move.
//
// What must hold: one producer thread and one consumer thread. The producer
// writes a row's address into the tail segment and then raises the published
// count (release); the consumer reads the count (acquire) and takes only the
// addresses below it, so every address it takes, and the row bytes behind it,
// were written before it looks. A segment is freed by the consumer once it has
// taken every row of it; the producer has moved to the next segment by then (it
// published a row there), so nothing it still writes is freed and nothing moves.
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace ado::detail {

class RowFeed {
public:
    RowFeed();
    ~RowFeed();
    RowFeed(const RowFeed&) = delete;
    RowFeed& operator=(const RowFeed&) = delete;

    // --- the producer ---------------------------------------------------------
    /// Adds a row; it becomes visible to the consumer at the next publish().
    void push(const uint8_t* row);
    /// Makes every row pushed so far visible to the consumer.
    void publish() { published_.store(pushed_, std::memory_order_release); }

    // --- the consumer -----------------------------------------------------------
    /// Rows published so far (any thread).
    size_t published() const { return published_.load(std::memory_order_acquire); }
    /// Rows the consumer has taken.
    size_t taken() const { return taken_; }
    /// Calls take(row) for each published row not yet taken, in order; returns how many.
    template <class Take> size_t takeAll(Take&& take) {
        const size_t until = published();
        const size_t before = taken_;
        while (taken_ < until) {
            if (headTaken_ == kSegmentRows)
                nextHead();
            take(head_->rows[headTaken_++]);
            ++taken_;
        }
        return taken_ - before;
    }

private:
    static constexpr size_t kSegmentRows = 8192;
    struct Segment {
        const uint8_t* rows[kSegmentRows];
        std::atomic<Segment*> next{nullptr};
    };
    void nextHead();

    // The producer's side.
    Segment* tail_;
    size_t tailUsed_ = 0;
    size_t pushed_ = 0;
    std::atomic<size_t> published_{0};
    // The consumer's side.
    Segment* head_;
    size_t headTaken_ = 0;
    size_t taken_ = 0;
};

} // namespace ado::detail
