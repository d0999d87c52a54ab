/*
 * Formats a LineInfo for output. LatencyShown turns the measured and answered flags and the
 * microseconds into a latency text. LineRecord joins the escaped fields with tabs for people, and
 * LineJson gives the raw values with nulls for what was not measured.
 */
#include "tools/tamsorctl/line_output.h"

#include <QStringList>

#include "tools/tamsorctl/terminal_text.h"

namespace tamsorctl {

QString LatencyShown(const LineInfo& line) {
    if (!line.measured) {
        return QStringLiteral("not measured");
    }
    if (!line.answered) {
        return QStringLiteral("超时");
    }
    // Integer division drops the fraction: 23999 µs shows as 23 ms, and 800 µs gives 0 and so "<1
    // ms".
    const qint64 whole = line.microseconds / 1000;
    return whole < 1 ? QStringLiteral("<1 ms") : QStringLiteral("%1 ms").arg(whole);
}

QString LineRecord(const LineInfo& line) {
    return QStringList{TerminalText(line.province),
                       TerminalText(line.city),
                       TerminalText(line.isp),
                       TerminalText(line.status),
                       TerminalText(line.host),
                       line.measured ? QString::number(line.port) : QStringLiteral("-"),
                       LatencyShown(line)}
        .join(QLatin1Char('\t'));
}

// Unlike LatencyShown, latencyMs keeps the fraction: 800 µs gives 0.8. The text fields are not
// escaped here, since JSON escapes them itself.
QJsonObject LineJson(const LineInfo& line) {
    return {{QStringLiteral("province"), line.province},
            {QStringLiteral("city"), line.city},
            {QStringLiteral("isp"), line.isp},
            {QStringLiteral("status"), line.status},
            {QStringLiteral("host"), line.host},
            {QStringLiteral("port"), line.measured ? QJsonValue(line.port) : QJsonValue()},
            {QStringLiteral("latencyMs"),
             line.measured && line.answered
                 ? QJsonValue(static_cast<double>(line.microseconds) / 1000.0)
                 : QJsonValue()},
            {QStringLiteral("measured"), line.measured}};
}

}  // namespace tamsorctl
