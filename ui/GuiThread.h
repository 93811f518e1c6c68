#pragma once
// Widgets are created and touched only on the GUI thread. Server work runs on
// workers (data/ado/ServerWork.h) and hands its outcome back to the thread that
// waits for it; the places where that hand-off returns to the window (the
// server wait, the grids' data links, the error report) check the thread in
// debug and sanitizer builds (VELKIN_CHECK_GUI_THREAD), at the cost of one
// comparison, and stop the program with the place's name when it is wrong.
#include <QCoreApplication>
#include <QThread>

namespace ui {

/// True on the thread of the application object, or before there is one.
inline bool OnGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

} // namespace ui

#if defined(VELKIN_CHECK_GUI_THREAD)
#define VELKIN_ASSERT_GUI_THREAD()                                                                 \
    do {                                                                                           \
        if (!::ui::OnGuiThread())                                                                  \
            qFatal("%s: a widget touched off the GUI thread", Q_FUNC_INFO);                        \
    } while (false)
#else
#define VELKIN_ASSERT_GUI_THREAD()                                                                 \
    do {                                                                                           \
    } while (false)
#endif
