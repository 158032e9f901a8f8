// kl58-sim's run: the simulated tool behind a line endpoint, paced by the wall clock, with the
// faults of the line put on the bytes each way. The winch moves at --rate frames a second, or
// with no rate as fast as the line takes the frames; while the line cannot carry them (closed,
// cut, stalled) or the tool sends none (not brought up), it moves at the tool's own pace (one
// step per frame interval), so a fault on the line leaves a hole in depth as it would in a well.
//
// Threads: the Qt event loop's thread only.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "hostio/tool_line_codec.h"
#include "simulator/line_endpoint.h"
#include "simulator/line_faults.h"
#include "simulator/line_tool.h"

namespace kl58::sim {

struct LineRunConfig {
    LineToolConfig tool;
    double rateHz = 0.0;          // frames per wall-clock second; 0: as fast as the line takes them
    double bitErrorRate = 0.0;    // chance per bit, each way
    double dropByteRate = 0.0;    // chance per byte, each way
    uint64_t faultSeed = 1;
    double cutAfterS = -1.0;      // the first line is cut this long after it opened; negative: never
    int32_t stallMs = 0;          // the line stalls this long once, at the middle of the pass; 0: never
    double powerCycleAfterS = -1.0;  // the tool loses power this long after it first ran; negative: never
};

// What the run did, each fault with what it cost; printed at the end.
struct LineRunCounts {
    int64_t messagesSent = 0;     // messages put on the line
    int64_t messagesDamaged = 0;  // of them, changed by a bit error or a lost byte
    int64_t framesSent = 0;
    int64_t framesDamaged = 0;        // of them, changed on the way
    int64_t framesUnsentClosed = 0;   // the winch passed them while the line was closed or cut
    int64_t framesUnsentStalled = 0;  // ... while it stalled
    int64_t framesUnsentOverrun = 0;  // paced faster than the line carries: the line's buffer was full
    int64_t linesOpened = 0;
    int64_t cuts = 0;
    int64_t stalls = 0;
};

class LineRun {
public:
    LineRun(const LineRunConfig& config, LineEndpoint& endpoint);

    void Start();
    // The last bytes out (up to `ms`), then the counts as "name: value" lines.
    void Finish(int ms, std::FILE* out);

private:
    void Opened();
    void Closed();
    void Received(const uint8_t* bytes, size_t size);
    void Decode(std::vector<uint8_t>& bytes);
    void DecodeHeld();
    void Pump();
    void Schedule(double now);
    // One step of the winch; false when stepping should stop for now.
    bool StepOnce(bool carrying);
    // The message in m_message onto the line (with its faults), or dropped if the line is down.
    void Emit();
    void FlushOut();
    bool Carrying(double now) const { return m_endpoint.Up() && now >= m_stallUntil; }
    double Now() const { return static_cast<double>(m_clock.nsecsElapsed()) * 1e-9; }

    LineRunConfig m_config;
    LineEndpoint& m_endpoint;
    LineTool m_tool;
    LineFaults m_toHost;
    LineFaults m_fromHost;
    line::LineDecoder m_decoder;
    QTimer m_timer;
    QElapsedTimer m_clock;

    std::vector<uint8_t> m_message;  // the message being made
    std::vector<uint8_t> m_out;      // messages waiting for the end of the turn
    std::vector<uint8_t> m_in;       // bytes from the host being decoded
    std::vector<uint8_t> m_held;     // bytes from the host not yet decoded (a stall holds them)
    double m_credit = 0.0;           // steps owed to the clock
    double m_lastStep = 0.0;
    double m_lastSent = 0.0;         // when a message last went out
    double m_openedAt = -1.0;
    double m_runningSince = -1.0;
    double m_stallUntil = 0.0;
    bool m_stallDone = false;
    bool m_cutDone = false;
    bool m_cycleDone = false;
    LineRunCounts m_counts;
};

}  // namespace kl58::sim
