#pragma once
// The local stand-in of the service: its endpoints over plain HTTP and HTTPS on
// 127.0.0.1, answered from a data folder, with switches that make it misbehave
// and a log of every request as it came on the wire. Used in-process by tests and
// as the program tamsor-standin.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "request_log.h"
#include "standin_data.h"

namespace tamsor::standin {

struct StandinOptions {
    std::string dataFolder = TAMSOR_SOURCE_DIR "/tools/standin-service/data";
    int httpPort = 0;   // 0: any free port
    int httpsPort = 0;  // 0: any free port
    // Where ca.pem (the certificate a client must trust) is written once the
    // service listens; empty: a private temporary folder, removed with the service.
    std::string certFolder;
    // A certificate chain and key to serve instead of a certificate made at start,
    // and optionally the certificate to trust (else the first of `certFile`).
    std::string certFile;
    std::string keyFile;
    std::string trustFile;
    bool logToStderr = false;  // one line per request
};

class StandinService {
public:
    explicit StandinService(StandinOptions options = {});
    ~StandinService();
    StandinService(const StandinService&) = delete;
    StandinService& operator=(const StandinService&) = delete;

    // Loads the data, makes or loads the certificate and listens on both ports.
    // False with the reason in `error` when any of it fails.
    bool Start(std::string* error = nullptr);
    // Ends both servers, interrupting delays; returns when every connection is closed.
    void Stop();

    int HttpPort() const { return httpPort_; }
    int HttpsPort() const { return httpsPort_; }
    std::string HttpBaseUrl() const;   // "http://127.0.0.1:<port>"
    std::string HttpsBaseUrl() const;  // "https://127.0.0.1:<port>"
    std::string CaFile() const { return caFile_; }

    // Switches. Each applies to every endpoint, or to one path after
    // LimitSwitchesToPath, until it is set back or ResetSwitches is called.
    void SetDelay(std::chrono::milliseconds delay);
    void ForceStatus(int status);  // 0: off
    void SetBrokenBody(bool on);
    void SetOversizedBody(size_t mebibytes);  // 0: off
    void SetCloseWithoutReply(bool on);
    void SetBreakBodyAfter(std::optional<size_t> bytes);
    void LimitSwitchesToPath(const std::string& path);  // "" = every path
    // Always applied, whatever the path limit:
    void ReplaceBody(const std::string& path, const std::string& body);
    void SetExtraResponseHeaders(std::vector<std::pair<std::string, std::string>> headers);
    void SetPublicIpReply(const std::string& ip, const std::string& location);
    // The public-IP queries answered from here on take these (ip, location)
    // pairs in turn and then keep the last one; a reply set above wins.
    void SetPublicIpSequence(std::vector<std::pair<std::string, std::string>> replies);
    void ResetSwitches();

    StandinData Data() const;
    void SetData(StandinData data);

    // The request log.
    std::vector<RecordedRequest> Requests() const;
    std::optional<RecordedRequest> LastRequest() const;
    void ClearRequests();
    bool WaitForRequests(size_t count,
                         std::chrono::milliseconds bound = std::chrono::seconds(20)) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int httpPort_ = 0;
    int httpsPort_ = 0;
    std::string caFile_;
};

}  // namespace tamsor::standin
