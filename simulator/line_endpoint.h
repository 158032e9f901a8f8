// The tool's end of the line, as kl58-sim offers it: a TCP port (one host connected at a time), a
// serial device, or a pseudo-terminal whose other end the host opens. Bytes go out as they are
// written and come in through the events; a cut closes the line and it opens again (a new
// connection on TCP, the device after a pause otherwise).
//
// Threads: the Qt event loop's thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kl58::sim {

// How long a serial line or a pseudo-terminal stays dead when it is cut: the cable pulled and
// plugged in again.
inline constexpr int LINE_CUT_DOWN_MS = 1000;

struct LineEvents {
    std::function<void()> opened;  // a host can hear the tool now
    std::function<void()> closed;  // the line went away (the host left, or a cut)
    std::function<void(const uint8_t*, size_t)> received;
};

class LineEndpoint {
public:
    virtual ~LineEndpoint() = default;

    // Opens or starts listening; `where` is what the program prints first. False with `error`.
    virtual bool Start(std::string& where, std::string& error) = 0;
    virtual bool Up() const = 0;
    // Only while Up(); what the line cannot take at once waits in its buffer.
    virtual void Write(const std::vector<uint8_t>& bytes) = 0;
    virtual int64_t Pending() const = 0;  // bytes written and not yet on the line
    virtual void Cut() = 0;
    // Waits up to `ms` for the pending bytes to go out (at the end of a run).
    virtual void Flush(int ms) = 0;

    void SetEvents(LineEvents events) { m_events = std::move(events); }

protected:
    LineEvents m_events;
};

// "tcp:ADDR:PORT" (port 0: one the system chooses).
std::unique_ptr<LineEndpoint> MakeTcpEndpoint(const std::string& address, uint16_t port);
std::unique_ptr<LineEndpoint> MakeSerialEndpoint(const std::string& device, int32_t baud);
std::unique_ptr<LineEndpoint> MakePtyEndpoint();

}  // namespace kl58::sim
