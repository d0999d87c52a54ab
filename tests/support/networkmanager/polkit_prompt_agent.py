#!/usr/bin/python3
"""A polkit authentication agent for tests: a prompt the user keeps open.

    polkit_prompt_agent.py BUS_ADDRESS PID HOLD_SECONDS allow|deny

Registers with polkitd on the bus at BUS_ADDRESS as the agent of the process PID
(a unix-process subject, as an agent for a client without a desktop session is).
Every authentication polkitd asks of it stays open HOLD_SECONDS, as a password
dialog the user has not answered yet, and then ends: "allow" answers it as the
setuid helper does after a right password (AuthenticationAgentResponse2, which
polkitd takes from root only, so this runs as root), "deny" as a dialog the user
cancelled. A CancelAuthentication from polkitd ends it at once.

On stdout, one line each: "registered" once polkitd has taken the agent; then
"prompt ACTION" when a prompt opens and "answered ACTION allow|deny|cancelled"
when it ends. It runs until stdin closes or the bus goes away.
"""
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

AUTHORITY = "org.freedesktop.PolicyKit1"
AUTHORITY_PATH = "/org/freedesktop/PolicyKit1/Authority"
AGENT_INTERFACE = "org.freedesktop.PolicyKit1.AuthenticationAgent"
AGENT_PATH = "/org/tamsor/test/PolkitPromptAgent"


def say(line):
    print(line, flush=True)


def process_subject(pid):
    """The unix-process subject of PID, with the start time polkitd compares."""
    with open(f"/proc/{pid}/stat", encoding="ascii") as stat:
        # The fields after the command name, which may itself hold blanks.
        fields = stat.read().rsplit(")", 1)[1].split()
    start_time = int(fields[19])  # field 22 of the whole line
    return ("unix-process", {"pid": dbus.UInt32(pid), "start-time": dbus.UInt64(start_time)})


class Agent(dbus.service.Object):
    def __init__(self, bus, authority, hold_seconds, answer):
        super().__init__(bus, AGENT_PATH)
        self.authority = authority
        self.hold_ms = int(hold_seconds * 1000)
        self.answer = answer
        self.open = {}  # cookie -> (action, timer, reply, error)

    @dbus.service.method(AGENT_INTERFACE, in_signature="sssa{ss}sa(sa{sv})", out_signature="",
                         async_callbacks=("reply", "error"))
    def BeginAuthentication(self, action_id, message, icon_name, details, cookie, identities,
                            reply, error):
        say(f"prompt {action_id}")
        timer = GLib.timeout_add(self.hold_ms, self.finish, str(cookie), identities[0])
        self.open[str(cookie)] = (str(action_id), timer, reply, error)

    @dbus.service.method(AGENT_INTERFACE, in_signature="s", out_signature="")
    def CancelAuthentication(self, cookie):
        entry = self.open.pop(str(cookie), None)
        if entry is not None:
            action, timer, _, error = entry
            GLib.source_remove(timer)
            say(f"answered {action} cancelled")
            error(dbus.DBusException("cancelled by polkitd",
                                     name="org.freedesktop.PolicyKit1.Error.Cancelled"))

    def finish(self, cookie, identity):
        action, _, reply, error = self.open.pop(cookie)
        if self.answer == "allow":
            # uid: the user who registered this agent, as the setuid helper tells it.
            self.authority.AuthenticationAgentResponse2(dbus.UInt32(0), cookie, identity)
            reply()
        else:
            error(dbus.DBusException("the user dismissed the prompt",
                                     name="org.freedesktop.PolicyKit1.Error.Cancelled"))
        say(f"answered {action} {self.answer}")
        return False


def main():
    if len(sys.argv) != 5 or sys.argv[4] not in ("allow", "deny"):
        print(__doc__, file=sys.stderr)
        return 2
    address, pid, hold, answer = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), sys.argv[4]
    DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(address)
    authority = dbus.Interface(bus.get_object(AUTHORITY, AUTHORITY_PATH),
                               "org.freedesktop.PolicyKit1.Authority")
    Agent(bus, authority, hold, answer)
    authority.RegisterAuthenticationAgent(process_subject(pid), "zh_CN.UTF-8", AGENT_PATH)
    say("registered")
    loop = GLib.MainLoop()
    # A bus that goes away (the sandbox ended) ends the agent too.
    bus.call_on_disconnection(lambda connection: loop.quit())
    GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP,
                      lambda fd, cond: loop.quit() if not sys.stdin.readline() else True)
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
