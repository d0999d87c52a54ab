#pragma once
// A line of the catalogue as tamsorctl prints it: for people, one record per
// line with its fields separated by tabs and outside text escaped (a tab inside
// a field is escaped too, so the tabs always part fields); for scripts, a JSON
// object with the exact texts.
#include <QJsonObject>
#include <QString>

#include "tools/tamsorctl/client_proxy.h"

namespace tamsorctl {

// "23 ms" ("<1 ms" below one), "超时" for no answer, "not measured" before a probe.
QString LatencyShown(const LineInfo& line);

// province, city, carrier, status, host, port measured ("-" before a probe), latency.
QString LineRecord(const LineInfo& line);

// {"province", "city", "isp", "status", "host", "port", "latencyMs", "measured"}:
// port and latencyMs are null until measured, latencyMs also when no answer came.
QJsonObject LineJson(const LineInfo& line);

}  // namespace tamsorctl
