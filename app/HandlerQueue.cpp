#include "app/HandlerQueue.h"

#include "app/GridFactory.h"
#include "ui/GuiThread.h"
#include "ui/ServerWait.h"

#include <QApplication>
#include <QTimer>

namespace {

/// How long queued work waits when a server wait or a modal box is running.
constexpr int RetryWhileNestedMs = 50;
/// How long it waits for the grids' queued work.
constexpr int RetryWhileGridsBusyMs = 5;

} // namespace

void HandlerQueue::Later(std::function<void()> work) {
    VELKIN_ASSERT_GUI_THREAD();
    work_.push_back(std::move(work));
    if (posted_ || running_)
        return;
    Post(0);
}

void HandlerQueue::Post(int delayMs) {
    posted_ = true;
    // The window is the context: its going away drops the queued run.
    QTimer::singleShot(delayMs, window_, [this] { Run(); });
}

bool HandlerQueue::MustWait(int& retryMs) const {
    if (ServerWait::Waiting() || QApplication::activeModalWidget()) {
        retryMs = RetryWhileNestedMs;
        return true;
    }
    for (const DataGrid* grid : window_->findChildren<DataGrid*>()) {
        if (grid->Busy()) {
            retryMs = RetryWhileGridsBusyMs;
            return true;
        }
    }
    return false;
}

void HandlerQueue::Run() {
    posted_ = false;
    if (running_ || work_.empty())
        return; // the run at work takes the new work too
    if (int retryMs = 0; MustWait(retryMs)) {
        Post(retryMs);
        return;
    }
    // Reset however the run ends, unless the window went away during it.
    struct RunScope {
        QPointer<QWidget> window;
        HandlerQueue* queue;
        ~RunScope() {
            if (window)
                queue->running_ = false;
        }
    } run{window_, this};
    running_ = true;
    while (run.window && !work_.empty()) {
        std::function<void()> work = std::move(work_.front());
        work_.pop_front();
        work();
    }
}
