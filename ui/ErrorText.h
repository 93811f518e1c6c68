#pragma once
// The one way an error becomes the text the operator reads. A driver error
// (odbc::Error) is shown from its wide message, every character as the driver
// wrote it; any other error from what(), which the layers build in the process
// ANSI code page, widened from it. Every handler, the grids' default error
// report and the window's boxes go through here, so that a message holding
// characters the ANSI code page lacks (a Chinese table name on a 1252 system)
// reads the same whichever path it took.
#include <QString>

#include <exception>

/// The text shown for `error`.
QString ErrorText(const std::exception& error);
/// The text shown for a caught error of any type; "Unknown error" for one that is
/// no std::exception.
QString ErrorText(const std::exception_ptr& error);
/// The standard error box for `error`, titled `title`. GUI thread only.
void ShowErrorBox(const QString& title, const std::exception& error);
