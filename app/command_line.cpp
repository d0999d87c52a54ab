/*
 * Answers the options that need no display, --version and --help or -h, by printing to standard
 * output with exit status 0. Any other argument count or argument leaves the normal start to the
 * caller.
 */
#include "app/command_line.h"

#include <cstdio>
#include <string_view>

namespace tamsor::app {

namespace {

constexpr const char* kHelpText =
    "usage: tamsor\n"
    "       tamsor --help | --version\n"
    "\n"
    "Signs in to the service, dials the chosen VPN line through NetworkManager and\n"
    "shows the new public IP address. It takes no other arguments; the environment\n"
    "variables TAMSOR_* described in tamsor(1) set its service addresses, dialer and\n"
    "settings folder. Scripts control the running program with tamsorctl(1).\n"
    "\n"
    "  -h, --help     print this text and exit\n"
    "      --version  print the version and exit\n";

}  // namespace

std::optional<int> AnswerWithoutDisplay(int argc, const char* const* argv, const char* version) {
    // Exactly one argument is required, so "tamsor --help extra" starts the program as usual.
    if (argc != 2) {
        return std::nullopt;
    }
    const std::string_view option = argv[1];
    if (option == "--version") {
        std::printf("tamsor %s\n", version);
        return 0;
    }
    if (option == "--help" || option == "-h") {
        std::fputs(kHelpText, stdout);
        return 0;
    }
    return std::nullopt;
}

}  // namespace tamsor::app
