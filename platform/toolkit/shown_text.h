#pragma once
// What a control shows of a text that may come from outside (a service reply,
// the catalogue, the settings file, a script): the characters themselves, cut
// short when there are very many, so that no text is ever laid out whole at any
// size. The controls show it as plain text, never as markup.
#include <QString>
#include <string_view>

namespace tamsor::toolkit {

// More than any control has room for, few enough to lay out at once.
inline constexpr qsizetype kLongestShownText = 2000;

// `text` (UTF-8) as a control shows it: whole when it has at most
// kLongestShownText characters, else its first ones followed by "…".
QString ShownText(std::string_view text);

}  // namespace tamsor::toolkit
