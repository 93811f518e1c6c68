#pragma once
// Shared by the window tests: product settings written into a temporary folder
// (the registry file that VELKIN_REGISTRY points at, and NOVIXSYS.INI), finding
// a control or a data object of the window by its name, a list's texts, the
// operator's clicks on a list item and on a console button, and the probe that
// tells whether a box or a server call happened inside an input event.
#include "app/DBSettings.h"
#include "app/Unit1.h"
#include "app/tools/DemoSettingsWriter.h"
#include "data/db/Component.h"
#include "platform/Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

class SettingsFixture {
public:
    SettingsFixture() { qputenv("VELKIN_REGISTRY", registryFile().toLocal8Bit()); }
    ~SettingsFixture() { qunsetenv("VELKIN_REGISTRY"); }

    QString folder() const { return dir_.path(); }
    QString registryFile() const { return dir_.filePath("HKEY_LOCAL_MACHINE.reg"); }

    /// The product key with ServerPath = `serverPath` (none: no value at all).
    void writeRegistry(const std::optional<QString>& serverPath) const {
        std::optional<platform::AnsiString> value;
        if (serverPath)
            value = serverPath->toStdString();
        demosettings::WriteRegistryFile(registryFile().toStdString(),
                                        dbsettings::DefaultRegistryKey, value);
    }
    void writeSettings(const demosettings::ConnectionValues& values) const {
        demosettings::WriteSettingsFile(folder().toStdString(), values);
    }

private:
    QTemporaryDir dir_;
};

/// The window's control named `name`; a missing control ends the test run.
template <class T> T* Control(QWidget& window, const QString& name) {
    auto* control = window.findChild<T*>(name);
    if (!control)
        qFatal("no control %s", qPrintable(name));
    return control;
}

/// The component of `owner` named `name`; a missing one ends the test run.
template <class T> T& DataObject(const db::TComponent& owner, const char* name) {
    for (db::TComponent* component : owner.Components())
        if (component->Name() == name)
            return dynamic_cast<T&>(*component);
    qFatal("no data object %s", name);
}

/// The texts of the items of `list`, top to bottom.
inline QStringList ItemTexts(const QListWidget& list) {
    QStringList texts;
    for (int row = 0; row < list.count(); ++row)
        texts << list.item(row)->text();
    return texts;
}

/// Runs the event loop until the work the window's handlers queued is done; a
/// run that never ends stops the test program.
inline void SettleHandlers(QWidget& window) {
    auto* velkin = qobject_cast<TVelkin*>(&window);
    if (velkin && !QTest::qWaitFor([velkin] { return !velkin->HandlersBusy(); }, 20000))
        qFatal("the window's queued work did not end");
}

/// Clicks the item `text` of the window's list `listName` as the operator does,
/// without running the event loop (the work the click queued waits); a missing
/// or repeated item ends the test run.
inline void PressItem(QWidget& window, const char* listName, const QString& text) {
    auto* list = Control<QListWidget>(window, listName);
    const auto found = list->findItems(text, Qt::MatchExactly);
    if (found.size() != 1)
        qFatal("no single item %s in %s", qPrintable(text), listName);
    list->scrollToItem(found[0]);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(found[0]).center());
}

/// PressItem, then the work the click queued runs.
inline void ClickItem(QWidget& window, const char* listName, const QString& text) {
    PressItem(window, listName, text);
    SettleHandlers(window);
}

/// Types `text` into the console and presses `button` (btnSearch or btnExecute).
inline void RunConsole(QWidget& window, const char* button, const QString& text) {
    Control<QPlainTextEdit>(window, "SQLCommandMemo")->setPlainText(text);
    Control<QPushButton>(window, button)->click();
}

/// Answers every modal message box with OK (or its default button), as the
/// operator would with the real boxes in force, and keeps each box's text.
class ModalBoxAnswerer {
public:
    ModalBoxAnswerer() {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            texts << box->text();
            if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                ok->click();
            else if (QAbstractButton* yes = box->button(QMessageBox::Yes))
                yes->click();
            else
                box->reject();
        });
        timer_.start();
    }
    QStringList texts;

private:
    QTimer timer_;
};

/// The application of the window tests: counts how deep the delivery of input
/// and focus events (mouse, keys, focus, wheel, shortcuts) is nested now, so that
/// a test sees whether a box or a server call happened inside one of them.
class InputProbeApplication : public QApplication {
public:
    using QApplication::QApplication;
    /// Input events being delivered now (0: the event loop's own work).
    static int Depth() { return depth_; }
    bool notify(QObject* receiver, QEvent* event) override {
        const bool input = IsInput(event->type());
        depth_ += input;
        struct Leave {
            bool input;
            ~Leave() { depth_ -= input; }
        } leave{input};
        return QApplication::notify(receiver, event);
    }

private:
    static bool IsInput(QEvent::Type type) {
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
            return true;
        default:
            return false;
        }
    }
    static inline int depth_ = 0;
};

/// QTEST_MAIN of a window test, with the probing application.
#define VELKIN_WINDOW_TEST_MAIN(TestObject)                                                        \
    int main(int argc, char* argv[]) {                                                             \
        InputProbeApplication app(argc, argv);                                                     \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }

/// Records every box as RecordingDialogs does, and how deep inside input events
/// each was opened (InputProbeApplication::Depth; 0 is right).
class ProbingDialogs : public platform::RecordingDialogs {
public:
    std::vector<int> depths;
    /// Run while a box is up, as the box's nested loop would run the operator's input.
    std::function<void()> whileUp;
    void messageBox(platform::BoxKind kind, const QString& title, const QString& text) override {
        Opened();
        RecordingDialogs::messageBox(kind, title, text);
    }
    bool confirm(const QString& title, const QString& text) override {
        Opened();
        return RecordingDialogs::confirm(title, text);
    }
    platform::Answer askYesNo(const QString& title, const QString& text) override {
        Opened();
        return RecordingDialogs::askYesNo(title, text);
    }
    /// True when no box was opened inside an input event.
    bool noneInsideAnEvent() const {
        return std::all_of(depths.begin(), depths.end(), [](int d) { return d == 0; });
    }

private:
    void Opened() {
        depths.push_back(InputProbeApplication::Depth());
        if (std::function<void()> action = std::exchange(whileUp, nullptr)) {
            action();
            QCoreApplication::processEvents();
            whileUp = std::move(action);
        }
    }
};
