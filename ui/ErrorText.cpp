/*
 * Turns a caught error into the operator's text and shows it: a driver error from its wide
 * message, any other std::exception from what() widened from the ANSI code page.
 */
#include "ui/ErrorText.h"

#include "data/odbc/Error.h"
#include "platform/CodePageConv.h"
#include "platform/Dialogs.h"
#include "ui/GuiThread.h"

QString ErrorText(const std::exception& error) {
    if (const auto* driver = dynamic_cast<const odbc::Error*>(&error))
        return QString::fromStdU16String(driver->wideMessage());
    return QString::fromStdU16String(platform::AnsiToWide(error.what()));
}

QString ErrorText(const std::exception_ptr& error) {
    try {
        // A null pointer rethrows nothing and ends in "Unknown error".
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return ErrorText(e);
    } catch (...) {
    }
    return QStringLiteral("Unknown error");
}

void ShowErrorBox(const QString& title, const std::exception& error) {
    VELKIN_ASSERT_GUI_THREAD();
    platform::ShowStandardError(title, ErrorText(error));
}
