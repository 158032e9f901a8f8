/*
 * Ties a driver to the host's table, status block and command link, and turns its strings and
 * arrays into types that free themselves. The link knows the driver before Attach can send through
 * it and forgets it before Destroy.
 */
#include "host/driver_session.h"

#include "kl58platform/code_page.h"

namespace kl58::host {

DriverSession::DriverSession(const DriverModule& module) : m_link(m_status)
{
    m_link.Activate();
    m_driver = module.CreateDriver();
    m_link.SetDriver(m_driver);
    m_attachStatus = m_driver->Attach(m_table.Raw(), &m_status, &CommandLink::Send);
    // A constructor that throws never reaches the destructor, so the driver is detached and
    // destroyed here.
    if (!m_table.CountValid()) {
        m_link.SetDriver(nullptr);
        m_driver->Destroy();
        m_driver = nullptr;
        throw ModuleError(module.Path().string() + ": the driver registered " +
                          std::to_string(m_table.Count()) + " channels; the host has room for " +
                          std::to_string(ChannelTable::CAPACITY));
    }
}

DriverSession::~DriverSession()
{
    // Advance calls still queued must not reach the driver once it has gone.
    m_link.SetDriver(nullptr);
    if (m_driver) m_driver->Destroy();
}

bool DriverSession::Setup()
{
    HostString typeName{nullptr};
    const bool accepted = m_driver->Setup(&typeName) != 0;
    // Copied before the string is freed, and also when the driver refuses the setup.
    m_typeName = TextOf(typeName);
    HostStringFree(&typeName);
    return accepted;
}

std::string DriverSession::InstrumentNumber() { return TextOf(*m_driver->GetInstrumentNumber()); }

std::string DriverSession::ChannelInfo(int32_t index)
{
    return TextOf(*m_driver->GetChannelInfo(m_table.Record(index).id));
}

ValueArray DriverSession::Convert(float depthM, int32_t frameCode, const TelemetryFrame& frame)
{
    const float upstream[ChannelTable::FIRST_DRIVER_RECORD] = {depthM};
    // A rejected frame comes back as a null ValueArray; test it before reading values.
    return ValueArray(m_driver->ProcessFrame(upstream, frameCode, &frame));
}

}  // namespace kl58::host
