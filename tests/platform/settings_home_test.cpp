// Where the settings file lives, as the environment says it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/system/configuration.h"

namespace tamsor::platform {
namespace {

// Sets or unsets a variable for the test and puts it back afterwards.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        value != nullptr ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedVariable() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(SettingsHomeTest, OwnVariableThenXdgConfigHomeThenHome) {
    struct Case {
        const char* own;
        const char* xdg;
        const char* home;
        std::string expected;
    } const cases[] = {
        {"/srv/test settings", "/x", "/home/u", "/srv/test settings"},
        {nullptr, "/home/u/conf", "/home/u", "/home/u/conf/tamsor"},
        {"", "/home/u/conf", "/home/u", "/home/u/conf/tamsor"},
        {nullptr, nullptr, "/home/用户", "/home/用户/.config/tamsor"},
        // A relative XDG_CONFIG_HOME is ignored, as the XDG rule says.
        {nullptr, "conf", "/home/u", "/home/u/.config/tamsor"},
        // Nowhere to keep it: the temporary-files directory, as before.
        {nullptr, nullptr, nullptr, ""},
        {nullptr, nullptr, "relative", ""},
    };
    for (const Case& c : cases) {
        ScopedVariable own("TAMSOR_SETTINGS_DIR", c.own);
        ScopedVariable xdg("XDG_CONFIG_HOME", c.xdg);
        ScopedVariable home("HOME", c.home);
        EXPECT_EQ(Configuration::FromEnvironment().settingsHome, c.expected)
            << (c.own ? c.own : "-") << " " << (c.xdg ? c.xdg : "-") << " "
            << (c.home ? c.home : "-");
    }
    EXPECT_EQ(Configuration::Defaults().settingsHome, "");
}

}  // namespace
}  // namespace tamsor::platform
