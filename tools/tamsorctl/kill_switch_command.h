#pragma once
// tamsorctl killswitch status|off: the network block, read and lifted straight
// through NetworkManager, so it works also when the program has died and left
// the block in place.
#include <QStringList>

namespace tamsorctl {

// `arguments` after "killswitch"; the exit status (0, 1 failed, 2 usage).
int KillSwitchCommand(const QStringList& arguments);

}  // namespace tamsorctl
