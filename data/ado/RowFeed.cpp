#include "data/ado/RowFeed.h"

namespace ado::detail {

RowFeed::RowFeed() : tail_(new Segment), head_(tail_) {}

RowFeed::~RowFeed() {
    // Both threads are done: free from the consumer's segment to the last.
    for (Segment* s = head_; s;) {
        Segment* next = s->next.load(std::memory_order_acquire);
        delete s;
        s = next;
    }
}

void RowFeed::push(const uint8_t* row) {
    if (tailUsed_ == kSegmentRows) {
        auto* s = new Segment;
        // Published (release) before any row in it, with the first publish after.
        tail_->next.store(s, std::memory_order_release);
        tail_ = s;
        tailUsed_ = 0;
    }
    tail_->rows[tailUsed_++] = row;
    ++pushed_;
}

void RowFeed::nextHead() {
    // A row beyond this segment was published, so the producer linked the next
    // one before it and writes no more here.
    Segment* next = head_->next.load(std::memory_order_acquire);
    delete head_;
    head_ = next;
    headTaken_ = 0;
}

} // namespace ado::detail
