#include "host/surface_instrument.h"

#include "host/frame_feeder.h"
#include "host/instrument_setup.h"
#include "host/simulated_frames.h"
#include "simulator/simulated_tool.h"

namespace kl58::host {
namespace {

// The tool's own pace between frames standing on the surface or in a ring, tool time.
constexpr double SURFACE_FRAME_INTERVAL_S = 0.1;

}  // namespace

SurfaceInstrument::SurfaceInstrument(const DriverModule& module, const std::string& number, uint64_t toolSeed,
                                     double rateHz, const LinkFault& fault)
    : m_number(number), m_rateHz(rateHz)
{
    sim::SimulatedToolConfig toolConfig;
    toolConfig.serialNumber = number;
    toolConfig.noiseSeed = toolSeed;
    m_tool = std::make_unique<sim::SimulatedTool>(toolConfig, nullptr);  // out of the hole
    m_session = std::make_unique<DriverSession>(module);
    m_session->Link().SetTool(m_tool.get());
    if (fault.kind != LinkFaultKind::None) m_session->Link().SetFault(fault);
    m_source = std::make_unique<StationaryTool>(*m_tool, SURFACE_FRAME_INTERVAL_S);
}

SurfaceInstrument::~SurfaceInstrument()
{
    // The feeder and the session go before the tool they use.
    m_feeder.reset();
    m_session.reset();
}

std::vector<std::string> SurfaceInstrument::SetUp(DialogOperator* op) { return SetUpInstrument(*m_session, op, m_number); }

void SurfaceInstrument::StartStreaming()
{
    m_feeder = std::make_unique<FrameFeeder>(
        *m_source, m_rateHz,
        [this](const SourceFrame& f) {
            ++m_frames;
            const ValueArray cells = m_session->Convert(0.0f, f.frameCode, f.frame);
            if (!cells) {
                ++m_null;
                return;
            }
            m_toolCurrent = ToolCurrentOf(*m_session, cells.get());
        },
        [this] { m_session->Link().UpdateStatus(); });
    m_feeder->Start();
}

void SurfaceInstrument::StopStreaming()
{
    if (m_feeder) m_feeder->Stop();
    m_feeder.reset();
}

bool SurfaceInstrument::Streaming() const { return m_feeder && !m_feeder->Stopped(); }

bool SurfaceInstrument::FeedStopped() const { return !m_feeder || m_feeder->Stopped(); }

std::exception_ptr SurfaceInstrument::FeedError() const { return m_feeder ? m_feeder->Error() : nullptr; }

}  // namespace kl58::host
