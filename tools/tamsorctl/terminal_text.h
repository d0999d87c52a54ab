#pragma once
// Text from outside (the service's location and address, the history file) as
// tamsorctl prints it for people: on one line, and with nothing a terminal acts
// on. --json output does not use this; JSON escapes what it must itself.
#include <QString>

namespace tamsorctl {

// `text` with every control character (C0, DEL, C1), line and paragraph
// separator and direction mark written as an escape: \n, \r, \t, \xHH for the
// others below 0x80, \uHHHH above; a backslash is written as \\ so that an
// escape in the text itself cannot pass for one of ours.
QString TerminalText(const QString& text);

}  // namespace tamsorctl
