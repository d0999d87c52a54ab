#pragma once
// A polkit prompt that the user keeps open, for tests against the real polkitd of
// a NetworkManagerSandbox (RunPolkitd): an authentication agent registered for
// one process, as a desktop's password dialog is for a session. Each prompt
// polkitd opens for that process stays open `hold`, then is answered as a right
// password (allow) or a cancelled dialog (deny). Neither polkitd nor
// NetworkManager puts a bound on a prompt (one held 330 s was answered and the
// call went on); what times out first is the D-Bus call of whoever waits on it.
// NetworkManager does not withdraw the question when its client gives up or goes
// away: a prompt answered later still carries the call out.
//
// The agent speaks for one process id: give it the process that calls
// NetworkManager (NetworkManagerSandbox::StartInside keeps the program's id).
//
// Nothing here needs the calling thread's events: the agent is a process of its
// own (networkmanager/polkit_prompt_agent.py) and its reports go to a file, so a
// test can hold a prompt open while its window thread paints.
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <string>
#include <vector>

namespace tamsor::testing {

class PolkitPromptAgent {
public:
    enum class Answer { Allow, Deny };

    PolkitPromptAgent(std::string busAddress, qint64 pid, std::chrono::milliseconds hold,
                      Answer answer);
    ~PolkitPromptAgent();
    PolkitPromptAgent(const PolkitPromptAgent&) = delete;
    PolkitPromptAgent& operator=(const PolkitPromptAgent&) = delete;

    // Starts the agent and waits until polkitd has registered it; on failure
    // `error` says why.
    bool Start(std::string& error);

    // What happened so far, in order: "prompt ACTION" when a prompt opened,
    // "answered ACTION allow|deny|cancelled" when it closed.
    std::vector<std::string> Events() const;
    // Prompts open now.
    int OpenPrompts() const;

private:
    std::string busAddress_;
    qint64 pid_;
    std::chrono::milliseconds hold_;
    Answer answer_;
    QTemporaryDir dir_;
    QProcess process_;
};

}  // namespace tamsor::testing
