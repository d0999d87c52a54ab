#pragma once
// Waiting for NetworkManager's replies without freezing the window.
//
// On the program's main thread a wait keeps the event loop running, except for
// the user's input: the window paints, timers and bus calls are served, and a
// click waits in the queue until the reply is in (so no handler of ours runs
// twice over one dial). Elsewhere the wait blocks, as a worker may.
//
// Calls that change something may be held by polkit while the user answers a
// password prompt, for as long as the user takes. Such a call is sent without a
// bound and is given up only when NetworkManager itself stops answering (a
// cheap property read, every few seconds, goes unanswered) or leaves the bus.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>

namespace tamsor::platform::nm {

// How often NetworkManager's life is checked while a call that changes something
// waits; each check may take up to the read bound.
inline constexpr int kAliveCheckPeriodMs = 3000;

// The time-out to send a call that changes something with: no bound where the
// wait can watch NetworkManager's life (the main thread), the write bound elsewhere.
int ChangeCallTimeoutMs();

// Waits for a read; its own time-out bounds it.
void AwaitRead(QDBusPendingCall& call);

// Waits for a call sent with ChangeCallTimeoutMs(). False when NetworkManager
// stopped answering or left the bus first: the call is abandoned, and the
// caller reports NetworkManager as not answering.
bool AwaitChange(QDBusPendingCall& call, const QDBusConnection& bus);

// Sends `call` and waits for its reply, as a read (`change` false) or as a call
// that changes something; an abandoned change reads as an error reply.
QDBusMessage CallAndAwait(const QDBusConnection& bus, QDBusMessage call, bool change);

// A pause between two looks at the daemon: on the main thread the events flow
// meanwhile (without the user's input), elsewhere a sleep.
void PauseBetweenLooks(int ms);

}  // namespace tamsor::platform::nm
