/*
 * Hands each driver command to the remote line if one is set, else to the simulated tool, and
 * later answers it with one Advance. Both ways share m_pending: Take or PostAdvance raises it, and
 * the reply or the queued call lowers it, so Quiet holds only when no answer is outstanding. Until
 * Activate has been called, Send reaches no link and returns 0.
 */
#include "host/command_link.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "simulator/simulated_tool.h"

namespace kl58::host {
namespace {

CommandLink* g_activeLink = nullptr;

}  // namespace

// m_self holds the link's address in a shared cell. Callbacks keep only a weak_ptr to it, so one
// that runs after the destructor finds the cell gone or null and touches nothing.
CommandLink::CommandLink(HostStatus& status) : m_status(status), m_self(std::make_shared<CommandLink*>(this)) {}

CommandLink::~CommandLink()
{
    *m_self = nullptr;
    // Another link may have been activated since; its registration must survive this one's end.
    if (g_activeLink == this) g_activeLink = nullptr;
}

void CommandLink::Activate() { g_activeLink = this; }

void CommandLink::SetTool(sim::SimulatedTool* tool)
{
    m_tool = tool;
    UpdateStatus();
}

int32_t CommandLink::Send(int32_t code, int32_t length, const void* data)
{
    return g_activeLink ? g_activeLink->Take(code, length, data) : 0;
}

void CommandLink::SetRemote(RemoteTool* remote)
{
    m_remote = remote;
    UpdateStatus();
}

void CommandLink::UpdateStatus()
{
    // The remote line wins over the simulated tool; with neither, the current reads 0.
    m_status.limitSwitchCurrent = m_remote ? m_remote->LimitSwitchCurrent() : m_tool ? m_tool->LimitSwitchCurrent() : 0.0f;
}

int32_t CommandLink::Take(int32_t code, int32_t length, const void* data)
{
    ++m_sent;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // A null pointer or a length of zero or less gives an empty payload, so the range never runs
    // backwards.
    m_payload.assign(bytes, bytes + (bytes && length > 0 ? length : 0));
    if (m_remote) {
        // On its way: the reply advances the sequencer.
        ++m_pending;
        std::weak_ptr<CommandLink*> self = m_self;
        m_remote->Send(code, m_payload, [self](bool taken) {
            const auto link = self.lock();
            if (link && *link) (*link)->Answered(taken);
        });
        // Provisional: a refusal arrives later through Answered, which counts it and passes 0 to
        // Advance.
        return 1;
    }
    int32_t accepted = 0;
    if (m_tool) {
        const bool delivered = !m_fault || m_fault->Pass(code, m_payload);
        // A line lost on the way looks sent from here; the tool notices the gap later.
        accepted = delivered ? m_tool->Receive(code, static_cast<int32_t>(m_payload.size()),
                                               m_payload.empty() ? nullptr : m_payload.data())
                             : 1;
        UpdateStatus();
    }
    if (!accepted) ++m_refused;
    PostAdvance(accepted);
    return accepted;
}

void CommandLink::Answered(bool taken)
{
    if (!taken) ++m_refused;
    UpdateStatus();
    if (m_driver) m_driver->Advance(taken ? 1 : 0);
    // Lowered only after Advance: if that sends the next command, m_pending goes 1, 2, 1 and Quiet
    // does not turn true between the two.
    --m_pending;
}

void CommandLink::PostAdvance(int32_t ok)
{
    ++m_pending;
    std::weak_ptr<CommandLink*> self = m_self;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, ok] {
            const auto link = self.lock();
            if (!link || !*link) return;
            CommandLink& me = **link;
            if (me.m_driver) me.m_driver->Advance(ok);
            --me.m_pending;
        },
        Qt::QueuedConnection);
}

}  // namespace kl58::host
