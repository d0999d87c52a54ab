#pragma once
// The command a user asks to run after each new public IP: its settings and how
// its text becomes a program and arguments. No shell ever sees the text.
#include <optional>
#include <string>
#include <vector>

#include "service/settings.h"

namespace tamsor::app {

// Section "Hook": the command (empty: none) and its time-out in seconds.
inline constexpr service::SettingKey kHookCommand{"Hook", "Command"};
inline constexpr service::SettingKey kHookTimeoutSeconds{"Hook", "TimeoutSeconds"};
inline constexpr int kDefaultHookTimeoutSeconds = 10;
inline constexpr int kLongestHookTimeoutSeconds = 3600;

// Splits a command into words the way a shell splits plain words, and nothing
// more: blanks separate words; '...' keeps its text as it is; "..." keeps its
// text with \" and \\ as escapes; a backslash outside quotes keeps the next
// character. No variables, globs, redirections or separators: `$HOME`, `*`, `>`
// and `;` are ordinary characters. Nothing (no words, or an unclosed quote or a
// trailing backslash) when the text is not a command.
std::optional<std::vector<std::string>> SplitCommand(const std::string& text);

// The time-out setting's seconds: its leading whole number, the default for an
// empty, unreadable or non-positive value, and at most an hour.
int HookTimeoutSeconds(const std::string& text);

}  // namespace tamsor::app
