#pragma once
// HandlerQueue: the window's work that must not run inside Qt's own event
// handling. A handler bound to a list click, a tab or combo change or a key asks
// for its server work, questions and boxes here, and returns; the work runs once
// the event is over.
//
// What must hold: work runs in the order it was asked for, each piece once. It
// runs from the window's own event loop only: not while a server wait or a modal
// box runs its nested loop, and not before the grids' queued work (a post, a
// refused value's report) is done; it waits for them. One run is at work at a
// time: work asked for meanwhile (by an event handled in a box's nested loop)
// joins that run, after what it holds. Clear drops what has not started; a
// window that goes away drops its queue.
#include <QPointer>
#include <QWidget>

#include <deque>
#include <functional>

class HandlerQueue {
public:
    explicit HandlerQueue(QWidget* window) : window_(window) {}
    HandlerQueue(const HandlerQueue&) = delete;
    HandlerQueue& operator=(const HandlerQueue&) = delete;

    /// Runs `work` once the event being handled is over, after the work asked for before.
    void Later(std::function<void()> work);
    /// True while work waits to run or runs.
    bool Busy() const { return !work_.empty() || running_; }
    /// Drops the work that has not started.
    void Clear() { work_.clear(); }

private:
    void Post(int delayMs);
    void Run();
    /// Another nested loop or the grids' queued work must end first.
    bool MustWait(int& retryMs) const;

    QWidget* window_;
    std::deque<std::function<void()>> work_;
    bool posted_ = false;  ///< a run is queued
    bool running_ = false; ///< a run is at work
};
