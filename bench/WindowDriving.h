#pragma once
// Driving the window in a benchmark as an operator does: its controls found by
// name, a list item chosen, and the handlers a click queued run to their end.
//
// What must hold: the list clicks of the window are handled once the click's
// event is over, from the event loop; a measurement that starts at a click ends
// only after runClickHandlers, or it measures the queueing alone.
#include "app/Unit1.h"

#include <QApplication>
#include <QListWidget>

#include <chrono>
#include <stdexcept>
#include <string>

namespace bench {

/// The window's control `name`; raises when it has none.
template <class T> T* control(TVelkin& window, const char* name) {
    auto* found = window.findChild<T*>(name);
    if (!found)
        throw std::runtime_error(std::string("no control ") + name);
    return found;
}

/// Makes `text` the list's current item; raises when the list lacks it.
inline void selectItem(QListWidget* list, const QString& text) {
    const auto found = list->findItems(text, Qt::MatchExactly);
    if (found.size() != 1)
        throw std::runtime_error("no list item " + text.toStdString());
    list->setCurrentItem(found[0]);
}

/// Runs the handlers the window queued (a list click's listing or table open,
/// its first rows in) to their end; raises after ten minutes.
inline void runClickHandlers(TVelkin& window) {
    const auto start = std::chrono::steady_clock::now();
    while (window.HandlersBusy()) {
        if (std::chrono::steady_clock::now() - start > std::chrono::minutes(10))
            throw std::runtime_error("a click's handler did not end");
        QApplication::processEvents(QEventLoop::AllEvents, 1);
    }
}

} // namespace bench
