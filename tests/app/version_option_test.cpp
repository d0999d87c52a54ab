// `tamsor --help`, `tamsor --version` and `tamsorctl --version` answer on a
// machine without a display, as over ssh or in a package check, and start
// nothing else.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace tamsor::app {
namespace {

struct Answer {
    std::string output;
    int exitCode = -1;
};

// Runs `program` with `option`, with no display of any kind and no platform named.
Answer RunWithoutDisplay(const std::string& program, const std::string& option) {
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" + program +
                                "' " + option + " 2>&1";
    Answer answer;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return answer;
    }
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
        answer.output += buffer;
    }
    const int status = pclose(pipe);
    answer.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return answer;
}

TEST(VersionOptionTest, PrintTheVersionWithoutADisplay) {
    const Answer tamsor = RunWithoutDisplay(TAMSOR_PATH, "--version");
    EXPECT_EQ(tamsor.output, "tamsor " TAMSOR_VERSION "\n");
    EXPECT_EQ(tamsor.exitCode, 0);
    const Answer tamsorctl = RunWithoutDisplay(TAMSORCTL_PATH, "--version");
    EXPECT_EQ(tamsorctl.output, "tamsorctl " TAMSOR_VERSION "\n");
    EXPECT_EQ(tamsorctl.exitCode, 0);
}

TEST(VersionOptionTest, HelpPrintsTheUsageWithoutADisplay) {
    for (const char* option : {"--help", "-h"}) {
        const Answer help = RunWithoutDisplay(TAMSOR_PATH, option);
        EXPECT_EQ(help.output.rfind("usage: tamsor\n", 0), 0u) << option << ": " << help.output;
        EXPECT_NE(help.output.find("--version"), std::string::npos) << help.output;
        EXPECT_EQ(help.exitCode, 0) << option;
    }
    const Answer ctlHelp = RunWithoutDisplay(TAMSORCTL_PATH, "--help");
    EXPECT_NE(ctlHelp.output.find("tamsorctl --help | --version"), std::string::npos)
        << ctlHelp.output;
    EXPECT_EQ(ctlHelp.exitCode, 0);
}

}  // namespace
}  // namespace tamsor::app
