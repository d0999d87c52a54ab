/*
 * Turns history entries into spreadsheet text: HistoryCsv writes a header row, then one CRLF-ended
 * row per entry, and every field goes through CsvField, which first guards a formula-like start
 * and then quotes where needed.
 */
#include "history/history_csv.h"

#include "history/history_rows.h"

namespace tamsor::history {

std::string CsvField(const std::string& text) {
    std::string field = text;
    if (!field.empty() && (field[0] == '=' || field[0] == '+' || field[0] == '-' ||
                           field[0] == '@' || field[0] == '\t' || field[0] == '\r')) {
        // The apostrophe goes in before the quoting check, so "=a,b" becomes "'=a,b" and is then
        // quoted as "\"'=a,b\"".
        field.insert(0, 1, '\'');
    }
    // An empty text, or one without comma, quote, CR or LF, is returned as is, apostrophe
    // included.
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
        return field;
    }
    std::string quoted = "\"";
    for (const char c : field) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    quoted += '"';
    return quoted;
}

std::string HistoryCsv(const std::vector<HistoryEntry>& entries) {
    std::string csv = "\xEF\xBB\xBF";
    csv += "时间,IP,归属地,省份,城市,服务器,协议,结束时间,使用秒数\r\n";
    for (const HistoryEntry& entry : entries) {
        // The nine fields line up with the nine header names in order; while an entry is still
        // held, end time and seconds stay empty, and shownAt 100 with heldUntil 160 writes 60
        // seconds.
        const std::vector<std::string> fields{
            LocalTimeText(entry.shownAt),
            entry.ip,
            entry.location,
            entry.province,
            entry.city,
            entry.host,
            entry.protocol,
            entry.heldUntil ? LocalTimeText(*entry.heldUntil) : std::string(),
            entry.heldUntil ? std::to_string(*entry.heldUntil - entry.shownAt) : std::string()};
        for (size_t i = 0; i < fields.size(); ++i) {
            if (i > 0) {
                csv += ',';
            }
            csv += CsvField(fields[i]);
        }
        csv += "\r\n";
    }
    return csv;
}

}  // namespace tamsor::history
