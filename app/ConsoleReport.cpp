/*
 * Builds the console report: the first line, then one CR LF line per server message; counts go
 * through RowsAffectedText, informational text loses its bracketed prefixes, and errors stay as
 * given.
 */
#include "app/ConsoleReport.h"

QString RowsAffectedText(int64_t rows) {
    return QStringLiteral("(%1 rows affected)").arg(rows);
}

QString WithoutDriverPrefix(const QString& text) {
    qsizetype at = 0;
    // Each leading "[...]" group is skipped in turn: "[A][B] text" gives " text"; an unclosed "["
    // stops the skipping and the rest is kept.
    while (at < text.size() && text[at] == u'[') {
        const qsizetype close = text.indexOf(u']', at);
        if (close < 0)
            break;
        at = close + 1;
    }
    return text.mid(at);
}

QString ConsoleReport(const QString& firstLine, const ado::ServerMessages& messages) {
    QString report = firstLine;
    for (const ado::ServerMessage& m : messages) {
        report += QStringLiteral("\r\n");
        switch (m.kind) {
        case ado::ServerMessage::Kind::RowsAffected:
            report += RowsAffectedText(m.rows);
            break;
        case ado::ServerMessage::Kind::Info:
            report += WithoutDriverPrefix(QString::fromStdU16String(m.text));
            break;
        case ado::ServerMessage::Kind::Error:
            report += QString::fromStdU16String(m.text);
            break;
        }
    }
    return report;
}
