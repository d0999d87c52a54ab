#pragma once
// The stand-in service on loopback and a service client pointed at it: the
// primary base is its HTTPS port (trusted through its CA file), the fallback its
// HTTP port.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/internet/curl_internet.h"
#include "platform/system/simulated_system.h"
#include "service/service_client.h"
#include "tools/standin-service/standin_service.h"

namespace tamsor::service::testing {

struct StandinClient {
    // Starts the stand-in; a test fails when it cannot listen.
    void Start() {
        std::string error;
        ASSERT_TRUE(standin.Start(&error)) << error;
        config.primaryBaseUrl = standin.HttpsBaseUrl();
        config.fallbackBaseUrl = standin.HttpBaseUrl();
        config.caFile = standin.CaFile();
        internet = std::make_unique<platform::CurlInternet>(config, [] { return true; });
        client = std::make_unique<ServiceClient>(*internet, osVersion, config);
    }

    standin::StandinService standin;
    platform::Configuration config;
    platform::SimulatedOsVersion osVersion;
    std::unique_ptr<platform::CurlInternet> internet;
    std::unique_ptr<ServiceClient> client;
};

}  // namespace tamsor::service::testing
