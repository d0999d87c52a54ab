#include "platform/internet/curl_trust.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace tamsor::platform::curl_detail {

namespace {

std::string ReadWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return {};
    }
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A path libcurl reports for a fresh handle (its build's default), or empty.
std::string DefaultPath(CURLINFO info) {
    CURL* probe = curl_easy_init();
    if (probe == nullptr) {
        return {};
    }
    std::string path;
    char* text = nullptr;
    if (curl_easy_getinfo(probe, info, &text) == CURLE_OK && text != nullptr) {
        path = text;
    }
    curl_easy_cleanup(probe);
    return path;
}

bool IsDirectory(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(path, error);
}

// True when the extra file can be read and holds something: a file that is
// missing, unreadable or empty adds no CA, and the system CAs still apply.
bool HoldsSomething(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    return file && file.peek() != std::ifstream::traits_type::eof();
}

}  // namespace

TrustSources FindTrustSources(const std::string& extraCaFile) {
    TrustSources trust;
    trust.extraCaFile = extraCaFile;
    if (const std::string directory = DefaultPath(CURLINFO_CAPATH); IsDirectory(directory)) {
        trust.systemCaDirectory = directory;
    }
    trust.systemCaBundle = DefaultPath(CURLINFO_CAINFO);
    return trust;
}

void ApplyTrust(CURL* easy, const TrustSources& trust) {
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    const bool extra = HoldsSomething(trust.extraCaFile);
    if (!trust.systemCaDirectory.empty()) {
        // The directory stands for the whole system store; the bundle, which holds
        // the same CAs, is left out so that nothing parses it.
        curl_easy_setopt(easy, CURLOPT_CAPATH, trust.systemCaDirectory.c_str());
        curl_easy_setopt(easy, CURLOPT_CAINFO, extra ? trust.extraCaFile.c_str() : nullptr);
        return;
    }
    if (!extra) {
        return;  // libcurl's defaults: the system bundle
    }
    // A CA file of our own would replace the default bundle, so both go in as one
    // text, which libcurl copies for the transfer.
    std::string combined = ReadWholeFile(trust.systemCaBundle);
    if (!combined.empty() && combined.back() != '\n') {
        combined += '\n';
    }
    combined += ReadWholeFile(trust.extraCaFile);
    curl_blob blob{};
    blob.data = combined.data();
    blob.len = combined.size();
    blob.flags = CURL_BLOB_COPY;
    curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
}

}  // namespace tamsor::platform::curl_detail
