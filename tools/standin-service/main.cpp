// tamsor-standin: the stand-in service as a program.
//
//   tamsor-standin --data DIR [--http-port N] [--https-port N] [--cert-dir DIR]
//                  [--cert FILE --key FILE [--trust FILE]] [--public-ip IP LOCATION]
//
// Writes <cert-dir>/ca.pem once it listens, logs each request to stderr and runs
// until SIGINT or SIGTERM.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "standin_service.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: tamsor-standin --data DIR [--http-port N] [--https-port N] "
                 "[--cert-dir DIR] [--cert FILE --key FILE [--trust FILE]] "
                 "[--public-ip IP LOCATION]\n");
    return 2;
}

bool ParsePort(const char* text, int& port) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0 || value > 65535) {
        return false;
    }
    port = static_cast<int>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    tamsor::standin::StandinOptions options;
    options.logToStderr = true;
    std::string publicIp;
    std::string location;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        const bool hasValue = i + 1 < argc;
        if (flag == "--data" && hasValue) {
            options.dataFolder = argv[++i];
        } else if (flag == "--http-port" && hasValue) {
            if (!ParsePort(argv[++i], options.httpPort)) {
                return Usage();
            }
        } else if (flag == "--https-port" && hasValue) {
            if (!ParsePort(argv[++i], options.httpsPort)) {
                return Usage();
            }
        } else if (flag == "--cert-dir" && hasValue) {
            options.certFolder = argv[++i];
        } else if (flag == "--cert" && hasValue) {
            options.certFile = argv[++i];
        } else if (flag == "--key" && hasValue) {
            options.keyFile = argv[++i];
        } else if (flag == "--trust" && hasValue) {
            options.trustFile = argv[++i];
        } else if (flag == "--public-ip" && i + 2 < argc) {
            publicIp = argv[++i];
            location = argv[++i];
        } else {
            return Usage();
        }
    }
    if (options.certFile.empty() != options.keyFile.empty()) {
        return Usage();
    }

    // The signals are taken by sigwait below, on this thread, so every thread the
    // service starts inherits them blocked.
    sigset_t endSignals;
    sigemptyset(&endSignals);
    sigaddset(&endSignals, SIGINT);
    sigaddset(&endSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);

    tamsor::standin::StandinService service(options);
    std::string error;
    if (!service.Start(&error)) {
        std::fprintf(stderr, "tamsor-standin: %s\n", error.c_str());
        return 1;
    }
    if (!publicIp.empty()) {
        service.SetPublicIpReply(publicIp, location);
    }
    int received = 0;
    sigwait(&endSignals, &received);
    service.Stop();
    return 0;
}
