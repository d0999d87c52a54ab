/*
 * Loads the service's accounts and its two line catalogues from three tab-separated files, then
 * answers account lookups and static-IP binding questions from them. ReadRows handles opening each
 * file, skipping comments and blank lines, and writing the error text. The callbacks passed to it
 * turn fields into records, and a callback that returns false marks its row as malformed.
 */
#include "standin_data.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <functional>

namespace tamsor::standin {

namespace {

// Keeps empty fields: "a,,b" gives three fields, and an empty text gives one empty field.
std::vector<std::string> SplitFields(const std::string& line, char separator) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t at = line.find(separator); at != std::string::npos;
         at = line.find(separator, start)) {
        fields.push_back(line.substr(start, at - start));
        start = at + 1;
    }
    fields.push_back(line.substr(start));
    return fields;
}

// Calls `take` with the fields of every data row; false with `error` set when
// the file cannot be read or a row has too few fields.
bool ReadRows(const std::string& path, size_t fieldCount,
              const std::function<bool(const std::vector<std::string>&)>& take,
              std::string& error) {
    std::ifstream file(path);
    if (!file) {
        error = "cannot read " + path;
        return false;
    }
    std::string line;
    // Every line is counted, skipped ones included, so the number in an error is the line's own
    // number in the file.
    for (int number = 1; std::getline(file, line); ++number) {
        // Drops the CR left by files saved with CR LF line endings.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const std::vector<std::string> fields = SplitFields(line, '\t');
        // Rows with more fields than needed are accepted, and the extra fields are ignored.
        if (fields.size() < fieldCount || !take(fields)) {
            error = path + ":" + std::to_string(number) + ": malformed row";
            return false;
        }
    }
    return true;
}

bool ParseStatus(const std::string& text, int& status) {
    // from_chars accepts no blanks or plus sign, so " 200", "200x" and an empty field all fail.
    const auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), status);
    return code == std::errc() && end == text.data() + text.size();
}

// Dynamic rows need five fields and static rows six, the sixth being the address.
bool ReadLines(const std::string& path, bool withIp, std::vector<Line>& lines, std::string& error) {
    return ReadRows(
        path, withIp ? 6 : 5,
        [&lines, withIp](const std::vector<std::string>& fields) {
            Line line{fields[0], fields[1], fields[2], fields[3], 0, withIp ? fields[5] : ""};
            if (!ParseStatus(fields[4], line.status)) {
                return false;
            }
            lines.push_back(std::move(line));
            return true;
        },
        error);
}

}  // namespace

const Account* StandinData::FindAccount(const std::string& name) const {
    const auto found =
        std::find_if(accounts.begin(), accounts.end(),
                     [&name](const Account& account) { return account.name == name; });
    return found == accounts.end() ? nullptr : &*found;
}

bool StandinData::MayBind(const Account& account, const std::string& ip) const {
    const bool known = std::any_of(staticLines.begin(), staticLines.end(),
                                   [&ip](const Line& line) { return line.ip == ip; });
    // An address missing from the static catalogue is refused even for an account that may bind
    // any address.
    if (!known) {
        return false;
    }
    return account.anyStaticIp || std::find(account.staticIps.begin(), account.staticIps.end(),
                                            ip) != account.staticIps.end();
}

std::optional<StandinData> LoadStandinData(const std::string& folder, std::string& error) {
    StandinData data;
    // The && chain stops at the first file that fails, so `error` names that file and later files
    // are not read.
    const bool read =
        ReadRows(
            folder + "/accounts.tsv", 4,
            [&data](const std::vector<std::string>& fields) {
                // In the fourth column "*" allows any catalogued address and "-" allows none;
                // anything else is a comma-separated list of addresses.
                Account account{fields[0], fields[1], fields[2], fields[3] == "*", {}};
                if (fields[3] != "*" && fields[3] != "-") {
                    account.staticIps = SplitFields(fields[3], ',');
                }
                data.accounts.push_back(std::move(account));
                return true;
            },
            error) &&
        ReadLines(folder + "/dynamic-lines.tsv", false, data.dynamicLines, error) &&
        ReadLines(folder + "/static-lines.tsv", true, data.staticLines, error);
    if (!read) {
        return std::nullopt;
    }
    return data;
}

}  // namespace tamsor::standin
