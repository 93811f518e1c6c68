#pragma once
// The text the SQL console writes into its result memo after an Execute that
// succeeded: its first line, then what the server said, one line each, in the
// order it came: informational messages (PRINT, RAISERROR below severity 11,
// "Changed database context to ...") as the server wrote them, without the
// driver's "[vendor][component]" prefixes, and each statement's count as
// "(N rows affected)". Lines are separated by CR LF, as the memo's other texts are.
#include "data/ado/ServerMessages.h"

#include <QString>

/// "(N rows affected)", the same words for every N.
QString RowsAffectedText(int64_t rows);
/// A message's text without the leading "[...]" parts the driver puts before it.
QString WithoutDriverPrefix(const QString& text);
/// `firstLine`, then one line per message.
QString ConsoleReport(const QString& firstLine, const ado::ServerMessages& messages);
