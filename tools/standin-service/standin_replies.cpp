/*
 * Builds the service's reply texts by joining strings: JSON for sign-in, the catalogues and
 * binding, plus a small XML document for the public address. Every JSON string value goes through
 * JsonString, which uses DecodeUtf8 and AppendEscape to turn each non-ASCII character into
 * backslash-u escapes. RotatingPublicIp supplies the address used when no fixed public-IP reply is
 * set.
 */
#include "standin_replies.h"

#include <cstdio>
#include <iterator>

namespace tamsor::standin {

namespace {

constexpr int kSuccess = 100;
constexpr int kWrongPassword = 101;
constexpr int kNoSuchAccount = 102;
constexpr int kExpired = 103;
constexpr int kBadRequest = 104;
constexpr int kBindRefused = 105;

// The service's own messages (not texts of the client).
constexpr const char* kWrongPasswordText = "密码错误";
constexpr const char* kNoSuchAccountText = "用户不存在";
constexpr const char* kExpiredText = "账号已过期";
constexpr const char* kBadRequestText = "参数错误";
constexpr const char* kBoundText = "绑定成功";
constexpr const char* kBindRefusedText = "无权绑定该IP";

// Masks to 16 bits so the escape always has four hex digits; eight bytes hold its six characters
// and the terminator.
void AppendEscape(std::string& out, unsigned unit) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", unit & 0xFFFFu);
    out += escape;
}

// Decodes one UTF-8 sequence at `at`; U+FFFD for a malformed one (one byte consumed).
unsigned DecodeUtf8(const std::string& text, size_t& at) {
    const auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned first = byte(at);
    // Bytes below 0xC0, such as stray continuation bytes, get length 0 and are replaced; lead
    // bytes above 0xF4 would go past the Unicode range.
    size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 0;
    if (length == 0 || first > 0xF4 || at + length > text.size()) {
        ++at;
        return 0xFFFD;
    }
    // Keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    // For C3 A9 this gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    unsigned code = first & (0x7Fu >> length);
    for (size_t i = 1; i < length; ++i) {
        // A bad continuation byte consumes only the lead byte, so the following bytes are decoded
        // afresh.
        if ((byte(at + i) & 0xC0) != 0x80) {
            ++at;
            return 0xFFFD;
        }
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    at += length;
    return code;
}

std::string ErrorReply(const char* message, int code) {
    return "{\"status\": \"error\", \"msg\": " + JsonString(message) +
           ", \"code\": " + std::to_string(code) + ", \"data\": \"\"}";
}

std::string MessageReply(int code, const char* message) {
    return "{\"code\": " + std::to_string(code) + ", \"msg\": " + JsonString(message) + "}";
}

}  // namespace

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (size_t at = 0; at < text.size();) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c >= 0x80) {
            const unsigned code = DecodeUtf8(text, at);
            if (code > 0xFFFF) {
                AppendEscape(out, 0xD800 + ((code - 0x10000) >> 10));
                AppendEscape(out, 0xDC00 + ((code - 0x10000) & 0x3FF));
            } else {
                AppendEscape(out, code);
            }
            continue;
        }
        ++at;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    AppendEscape(out, c);
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

std::string SignInReply(const StandinData& data, const std::string& type, const std::string& user,
                        const std::string& password, const std::string& now) {
    // The checks run in this order, so a wrong type gets the bad-request reply even for an unknown
    // user.
    if (type != "tamsor") {
        return ErrorReply(kBadRequestText, kBadRequest);
    }
    const Account* account = data.FindAccount(user);
    if (account == nullptr) {
        return ErrorReply(kNoSuchAccountText, kNoSuchAccount);
    }
    if (account->password != password) {
        return ErrorReply(kWrongPasswordText, kWrongPassword);
    }
    // Both texts are fixed-width "YYYY-MM-DD hh:mm:ss", so string order is time order; an expiry
    // equal to now still signs in.
    if (account->expiry < now) {
        return ErrorReply(kExpiredText, kExpired);
    }
    return "{\"code\": " + std::to_string(kSuccess) +
           ", \"data\": {\"user\": " + JsonString(account->name) +
           ", \"expiretime\": " + JsonString(account->expiry) + "}}";
}

std::string CatalogueReply(const std::vector<Line>& lines, int code, bool withIp) {
    // An empty catalogue gives "data": [].
    std::string out = "{\"code\": " + std::to_string(code) + ", \"msg\": \"success\", \"data\": [";
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        // Items are separated by ", " to keep the service's spacing.
        out += i == 0 ? "{" : ", {";
        out += "\"province\": " + JsonString(line.province);
        out += ", \"city\": " + JsonString(line.city);
        out += ", \"domain\": " + JsonString(line.domain);
        out += ", \"isp\": " + JsonString(line.isp);
        out += ", \"status\": " + std::to_string(line.status);
        if (withIp) {
            out += ", \"ip\": " + JsonString(line.ip);
        }
        out += "}";
    }
    return out + "]}";
}

std::string BindReply(const StandinData& data, const std::string& user, const std::string& ip) {
    const Account* account = data.FindAccount(user);
    if (account == nullptr) {
        return MessageReply(kNoSuchAccount, kNoSuchAccountText);
    }
    // MayBind requires the address to be in the static catalogue and allowed for this account.
    if (!data.MayBind(*account, ip)) {
        return MessageReply(kBindRefused, kBindRefusedText);
    }
    return MessageReply(kSuccess, kBoundText);
}

std::string PublicIpReply(const std::string& ip, const std::string& position) {
    return "<root><ip>" + ip + "</ip><pos>" + position + "</pos></root>";
}

bool IsPublicIpPath(const std::string& path) {
    // Accepts the same two spellings that the endpoint matching uses for /ipinfohtml.
    return path == "/ipinfohtml" || path == "/ipinfohtml/";
}

std::pair<std::string, std::string> RotatingPublicIp(size_t query) {
    static constexpr const char* kLocations[] = {"广东省深圳市 电信", "浙江省杭州市 联通",
                                                 "江苏省南京市 移动", "四川省成都市 电信"};
    // Addresses of the documentation range 203.0.113.0/24, 10 to 249.
    const size_t host = 10 + query % 240;
    return {"203.0.113." + std::to_string(host), kLocations[query % std::size(kLocations)]};
}

}  // namespace tamsor::standin
