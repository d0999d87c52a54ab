#pragma once
// The accounts and the two line catalogues that the stand-in service answers
// from, read from tab-separated files in a data folder.
#include <optional>
#include <string>
#include <vector>

namespace tamsor::standin {

struct Account {
    std::string name;
    std::string password;
    std::string expiry;  // "YYYY-MM-DD hh:mm:ss"
    bool anyStaticIp = false;
    std::vector<std::string> staticIps;
};

struct Line {
    std::string province;
    std::string city;
    std::string domain;
    std::string isp;
    int status = 0;
    std::string ip;  // static lines only
};

struct StandinData {
    std::vector<Account> accounts;
    std::vector<Line> dynamicLines;
    std::vector<Line> staticLines;

    const Account* FindAccount(const std::string& name) const;
    bool MayBind(const Account& account, const std::string& ip) const;
};

// Reads accounts.tsv, dynamic-lines.tsv and static-lines.tsv from `folder`.
// Lines starting with "#" and empty lines are skipped. Nothing on any failure,
// with the reason in `error`.
std::optional<StandinData> LoadStandinData(const std::string& folder, std::string& error);

}  // namespace tamsor::standin
