#pragma once
// A stand-in service on loopback per test, and the internet layer pointed at it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/internet/curl_internet.h"
#include "platform/system/configuration.h"
#include "tools/standin-service/standin_service.h"

namespace tamsor::testing {

class StandinTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every request of these tests goes to loopback, never through a proxy of
        // the environment.
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        std::string error;
        ASSERT_TRUE(standin.Start(&error)) << error;
        internet = std::make_unique<platform::CurlInternet>(Config());
    }

    // The configuration of the program run against the stand-in; without the
    // stand-in's CA when `trustStandin` is false.
    platform::Configuration Config(bool trustStandin = true) const {
        platform::Configuration config = platform::Configuration::Defaults();
        config.caFile = trustStandin ? standin.CaFile() : std::string();
        config.onlineProbeUrl = Http("/probe");
        return config;
    }

    std::string Http(const std::string& path) const { return standin.HttpBaseUrl() + path; }
    std::string Https(const std::string& path) const { return standin.HttpsBaseUrl() + path; }

    standin::StandinService standin;
    // Trusts the stand-in's CA and probes its "/probe" page.
    std::unique_ptr<platform::CurlInternet> internet;
};

}  // namespace tamsor::testing
