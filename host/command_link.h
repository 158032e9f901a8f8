// The host's side of the command link: the send callback the driver is given, which hands each
// command to the instrument (the simulated tool, or nobody when a recording is replayed), keeps
// the limit-switch current in the status block up to date, and paces the sequencer: after each
// command has been dealt with it posts one Advance to the event loop, so Advance never runs
// inside the callback (the driver writes its state only after the callback returns).
//
// Advance(1) follows a command the tool took, Advance(0) one it refused or that had nowhere to
// go: the driver then abandons the sequence at once.
//
// Threads: the UI thread only. SendCommandFn carries no context, so one link is active in the
// process at a time (the one that was activated last).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/link_fault.h"
#include "kl58r/tool_driver.h"

namespace kl58::sim {
class SimulatedTool;
}

namespace kl58::host {

// An instrument at the far end of a line: each command is answered later, taken or refused, by a
// call of `answered` from the event loop (never from inside Send).
class RemoteTool {
public:
    virtual ~RemoteTool() = default;
    virtual void Send(int32_t code, std::span<const uint8_t> data, std::function<void(bool)> answered) = 0;
    virtual float LimitSwitchCurrent() const = 0;
};

class CommandLink {
public:
    // `status` receives the limit-switch current at byte 4; it must outlive the link.
    explicit CommandLink(HostStatus& status);
    ~CommandLink();
    CommandLink(const CommandLink&) = delete;
    CommandLink& operator=(const CommandLink&) = delete;

    // The callback to pass to Attach; it reaches the active link.
    static int32_t Send(int32_t code, int32_t length, const void* data);
    void Activate();

    // Whom Advance is posted to; null stops the pacing (posted calls then do nothing).
    void SetDriver(IToolDriver* driver) { m_driver = driver; }
    // The instrument; null when no tool is connected (every command is then refused).
    void SetTool(sim::SimulatedTool* tool);
    // The instrument behind a line in place of the simulated tool: the sequencer advances on
    // each of its replies.
    void SetRemote(RemoteTool* remote);
    void SetFault(const LinkFault& fault) { m_fault.emplace(fault); }

    // Copies the tool's limit-switch current into the status block (also done after each command).
    void UpdateStatus();

    // No Advance is pending: the driver has nothing more to send until something new starts it.
    bool Quiet() const { return m_pending == 0; }
    int64_t CommandsSent() const { return m_sent; }
    int64_t CommandsRefused() const { return m_refused; }
    bool FaultApplied() const { return m_fault && m_fault->Applied(); }

private:
    int32_t Take(int32_t code, int32_t length, const void* data);
    void PostAdvance(int32_t ok);
    void Answered(bool taken);

    HostStatus& m_status;
    IToolDriver* m_driver = nullptr;
    sim::SimulatedTool* m_tool = nullptr;
    RemoteTool* m_remote = nullptr;
    std::optional<LinkFaultInjector> m_fault;
    std::vector<uint8_t> m_payload;  // the command's copy: the driver's bytes live only during the call
    int64_t m_pending = 0;
    int64_t m_sent = 0;
    int64_t m_refused = 0;
    // Lets posted Advance calls find out that their link has gone.
    std::shared_ptr<CommandLink*> m_self;
};

}  // namespace kl58::host
