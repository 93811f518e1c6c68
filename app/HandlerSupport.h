#pragma once
// Small scope guards shared by the window's handlers, and the one error text
// (ui/ErrorText.h): the hourglass is taken down and a scratch dataset closed
// however a handler ends.
#include "app/AnsiText.h"
#include "data/db/DataSet.h"
#include "platform/Dialogs.h"
#include "ui/ErrorText.h"

#include <QString>
#include <exception>

/// Hourglass while the scope lasts; the arrow again when it ends, however it ends.
class HourglassScope {
public:
    HourglassScope() { platform::dialogs().setHourglassCursor(); }
    ~HourglassScope() { platform::dialogs().setArrowCursor(); }
    HourglassScope(const HourglassScope&) = delete;
    HourglassScope& operator=(const HourglassScope&) = delete;
};

/// Closes the dataset when the scope ends, also when reading it failed.
class CloseOnExit {
public:
    explicit CloseOnExit(db::TDataSet& dataSet) : dataSet_(dataSet) {}
    ~CloseOnExit() {
        try {
            dataSet_.Close();
        } catch (...) {
            // Closing a read-only dataset drops its rows; nothing to report.
        }
    }
    CloseOnExit(const CloseOnExit&) = delete;
    CloseOnExit& operator=(const CloseOnExit&) = delete;

private:
    db::TDataSet& dataSet_;
};
