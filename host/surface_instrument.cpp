#include "host/surface_instrument.h"

#include "host/frame_feeder.h"
#include "host/instrument_setup.h"
#include "host/simulated_frames.h"
#include "host/tool_line_link.h"
#include "host/tool_report.h"
#include "simulator/simulated_tool.h"

namespace kl58::host {
namespace {

// How long a tool behind a line has to say hello.
constexpr int LINE_CONNECT_MS = 10000;

// The tool behind the line on its test bench.
class LineBench final : public BenchTool {
public:
    LineBench(ToolLineLink& line, SurfaceInstrument::LineNote note) : m_line(line), m_note(std::move(note)) {}

    void PlaceInRing(double radiusMm) override
    {
        m_line.PlaceInRing(radiusMm, [this, radiusMm](bool taken) {
            if (taken || !m_note) return;
            m_note(true, (radiusMm > 0.0 ? OperatorText::Say("the tool was not put into the ring: %1")
                                         : OperatorText::Say("the tool was not taken out of the ring: %1"))
                             .Arg(ToolReport(m_line.Report())));
        });
    }
    bool Running() const override { return m_line.ToolRunning(); }
    std::string Report() const override { return m_line.Report(); }
    float LimitSwitchCurrent() const override { return m_line.LimitSwitchCurrent(); }
    OperatorText PlacementFault() const override
    {
        if (!m_line.PlacementFailed()) return {};
        return OperatorText::Say("the tool did not say that it stands where it was put: %1").Arg(ToolReport(m_line.Report()));
    }
    std::unique_ptr<FrameSource> StandingFrames() override { return std::make_unique<StandingLineFrames>(m_line); }
    double FeedRateHz(double) const override { return 0.0; }  // the frames come at the tool's pace
    sim::SimulatedTool* InHost() override { return nullptr; }

private:
    ToolLineLink& m_line;
    SurfaceInstrument::LineNote m_note;
};

}  // namespace

SurfaceInstrument::SurfaceInstrument(const DriverModule& module, const HostOptions& o, LineNote note)
    : m_number(o.number.value_or(DEFAULT_INSTRUMENT_NUMBER)), m_rateHz(FeedRateHz(o))
{
    if (!o.link.empty()) {
        ToolLineEvents e;
        e.note = note;
        // Not from inside the line's reading: the driver starts its sequence from the event loop.
        e.lostProgram = [this] { m_bringUpAgain.start(0); };
        m_line = std::make_unique<ToolLineLink>(o.link, o.baud, std::move(e));
        m_line->Connect(LINE_CONNECT_MS);
        m_session = std::make_unique<DriverSession>(module);
        m_session->Link().SetRemote(m_line.get());
        m_bench = std::make_unique<LineBench>(*m_line, std::move(note));
    } else {
        sim::SimulatedToolConfig toolConfig;
        toolConfig.serialNumber = m_number;
        toolConfig.noiseSeed = o.toolSeed;
        m_tool = std::make_unique<sim::SimulatedTool>(toolConfig, nullptr);  // out of the hole
        m_session = std::make_unique<DriverSession>(module);
        m_session->Link().SetTool(m_tool.get());
        if (o.fault.kind != LinkFaultKind::None) m_session->Link().SetFault(o.fault);
        m_bench = std::make_unique<SimulatedBench>(*m_tool);
    }
    // The first sequence the driver sends is its bring-up: Setup's, or the field calibration window's.
    m_bringUpFrom = m_session->Link().CommandsSent();
    m_bringUpAgain.setSingleShot(true);
    QObject::connect(&m_bringUpAgain, &QTimer::timeout, [this] {
        m_bringUpFrom = m_session->Link().CommandsSent();
        m_session->Driver().StartMeasurement();
    });
    m_source = m_bench->StandingFrames();
}

SurfaceInstrument::~SurfaceInstrument()
{
    // The feeder and the session go before the tool and the line they use.
    m_feeder.reset();
    m_source.reset();
    m_session.reset();
}

std::vector<std::string> SurfaceInstrument::SetUp(DialogOperator* op)
{
    const int64_t from = m_session->Link().CommandsSent();
    std::vector<std::string> shown = SetUpInstrument(*m_session, op, m_number);
    m_bringUpFrom = from;
    return shown;
}

std::optional<bool> SurfaceInstrument::BringUpEnded()
{
    // Setup has sent the bring-up's first command when it returns; the link is quiet again once the
    // driver has nothing more to send.
    const CommandLink& link = m_session->Link();
    if (!m_bringUpFrom || link.CommandsSent() <= *m_bringUpFrom || !link.Quiet()) return std::nullopt;
    m_bringUpFrom.reset();
    return m_bench->Running();
}

void SurfaceInstrument::StartStreaming()
{
    const auto take = [this](const SourceFrame& f) {
        ++m_frames;
        const ValueArray cells = m_session->Convert(0.0f, f.frameCode, f.frame);
        if (!cells) {
            ++m_null;
            return;
        }
        m_toolCurrent = ToolCurrentOf(*m_session, cells.get());
    };
    m_feeder = std::make_unique<FrameFeeder>(*m_source, m_bench->FeedRateHz(m_rateHz), take,
                                             [this] { m_session->Link().UpdateStatus(); });
    m_feeder->FeedInBulk([take](std::span<const SourceFrame> frames) {
        for (const SourceFrame& f : frames) take(f);
    });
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

const LineCounts* SurfaceInstrument::Line() const { return m_line ? &m_line->Counts() : nullptr; }

}  // namespace kl58::host
