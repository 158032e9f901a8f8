// One driver in the host: the module's driver object attached to the host's channel table,
// status block and command link, from creation to Destroy. Everything the driver is given
// outlives it: the session destroys the driver first and its own parts after.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "host/channel_table.h"
#include "host/command_link.h"
#include "host/driver_module.h"

namespace kl58::host {

// An array from ProcessFrame, freed with the allocator host and driver share.
struct FreeCells {
    void operator()(float* cells) const { std::free(cells); }
};
using ValueArray = std::unique_ptr<float, FreeCells>;

class DriverSession {
public:
    // Creates the driver and attaches it. Throws ModuleError.
    explicit DriverSession(const DriverModule& module);
    ~DriverSession();
    DriverSession(const DriverSession&) = delete;
    DriverSession& operator=(const DriverSession&) = delete;

    IToolDriver& Driver() { return *m_driver; }
    const ChannelTable& Table() const { return m_table; }
    CommandLink& Link() { return m_link; }
    int32_t AttachStatus() const { return m_attachStatus; }

    // Setup as the host's operator runs it; the type name the driver reports lands in TypeName().
    bool Setup();
    const std::string& TypeName() const { return m_typeName; }  // UTF-8
    std::string InstrumentNumber();                              // UTF-8
    // The driver's calibration text for the record at `index`, UTF-8.
    std::string ChannelInfo(int32_t index);

    // One frame through the driver: `depthM` is the upstream value of the host's depth channel.
    ValueArray Convert(float depthM, int32_t frameCode, const TelemetryFrame& frame);

private:
    ChannelTable m_table;
    HostStatus m_status{};
    CommandLink m_link;
    IToolDriver* m_driver = nullptr;
    int32_t m_attachStatus = 0;
    std::string m_typeName;
};

// The driver's first record is its tool current: its value in an array from Convert.
inline float ToolCurrentOf(const DriverSession& session, const float* cells)
{
    return cells[1 + session.Table().Raw()->firstChannel];
}

}  // namespace kl58::host
