/*
 * Runs the user's hook command after each address the connection panel reports. Listener wraps Run
 * in a ConnectionListener. Run reads the Hook settings, splits the command into words, checks the
 * address, appends "--", the address and the location, and hands the argument list to a worker.
 * The worker runs the child with TAMSOR_IP and TAMSOR_LOCATION set, under the configured time-out
 * and the worker's stop token, and Report turns the outcome into warnings in the tamsor.hook
 * category. The settings are read afresh on each call, so a changed command applies from the next
 * address.
 */
#include "app/address_hook.h"

#include <QLoggingCategory>

#include "app/hook_command.h"
#include "app/login_settings.h"
#include "platform/internet/ip_address.h"
#include "platform/system/child_process.h"
#include "platform/toolkit/window_thread.h"

namespace tamsor::app {

namespace {

// On by default at warning level: a command that fails is the user's to see.
Q_LOGGING_CATEGORY(lcHook, "tamsor.hook", QtWarningMsg)

void Report(const std::string& program, const platform::ChildOutcome& outcome, int seconds) {
    const QString name = QString::fromStdString(program);
    // Only failures are logged: an exit with status 0 and the Stopped outcome write nothing. For
    // Signalled, code holds the signal number.
    switch (outcome.kind) {
        case platform::ChildOutcome::Kind::Exited:
            if (outcome.code != 0) {
                qCWarning(lcHook) << "the command" << name << "ended with status" << outcome.code;
            }
            break;
        case platform::ChildOutcome::Kind::Signalled:
            qCWarning(lcHook) << "the command" << name << "ended by signal" << outcome.code;
            break;
        case platform::ChildOutcome::Kind::TimedOut:
            // seconds is the value HookTimeoutSeconds returned, so the message names the limit
            // that was actually applied.
            qCWarning(lcHook) << "the command" << name << "ran longer than" << seconds
                              << "s and was killed";
            break;
        case platform::ChildOutcome::Kind::Stopped:
            break;
        case platform::ChildOutcome::Kind::NotStarted:
            qCWarning(lcHook) << "the command" << name
                              << "could not start:" << QString::fromStdString(outcome.error);
            break;
    }
}

}  // namespace

AddressHook::AddressHook(Process& process) : process_(process) {}

void AddressHook::Run(const std::string& ip, const std::string& location) {
    const service::Settings settings = SettingsOf(process_);
    const std::string command = settings.Read(kHookCommand);
    // An empty command is the off switch: nothing is split or checked and no worker starts.
    if (command.empty()) {
        return;
    }
    // SplitCommand gives nothing for an unclosed quote, a trailing backslash or text that is only
    // whitespace, and all of those land in the warning below.
    std::optional<std::vector<std::string>> words = SplitCommand(command);
    if (!words) {
        qCWarning(lcHook) << "the command in [Hook] Command is not a command (an unclosed quote?)";
        return;
    }
    // The address is the service's text: only an address may reach the command,
    // never an option such as "--output=/x".
    if (!platform::IsIpAddress(ip)) {
        // Only the first 64 bytes of the rejected text go to the log, so a long reply cannot flood
        // it.
        constexpr size_t kLoggedBytes = 64;
        qCWarning(lcHook) << "the command did not run: the public IP"
                          << QString::fromStdString(ip.substr(0, kLoggedBytes))
                          << "is not an IPv4 or IPv6 address";
        return;
    }
    // After "--" an option parser takes the address and the location as data.
    words->push_back("--");
    words->push_back(ip);
    words->push_back(location);
    // HookTimeoutSeconds falls back to its default for text that is not a positive number and caps
    // large values.
    const int seconds = HookTimeoutSeconds(settings.Read(kHookTimeoutSeconds));
    // The lambda owns its own argument list, address and location, so it does not rely on the
    // caller's strings after Run returns. argv.front() always exists, because SplitCommand returns
    // at least one word and three more were appended.
    process_.workers.Start([argv = std::move(*words), ip, location, seconds] {
        const platform::ChildOutcome outcome =
            platform::RunChild(argv, {{"TAMSOR_IP", ip}, {"TAMSOR_LOCATION", location}},
                               std::chrono::seconds(seconds), toolkit::CurrentStopToken());
        Report(argv.front(), outcome, seconds);
    });
}

vpn::ConnectionListener AddressHook::Listener() {
    // Only the address callback is filled; the first member is left empty.
    return {{}, [this](const std::string& ip, const std::string& location) { Run(ip, location); }};
}

}  // namespace tamsor::app
