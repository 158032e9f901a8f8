#include "driver/caliper_driver.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "calib/calibrate.h"
#include "driver/channel_registration.h"
#include "kl58platform/race_annotations.h"
#include "kl58platform/sleep.h"
#include "res/dialogs.h"

namespace kl58 {

CCaliperDriver* g_currentDriver = nullptr;

namespace {

constexpr double kThrottleLimit = 1.0;  // a shown tool current within 1.0 is left alone
constexpr int32_t kThrottlePeriod = 8;  // every 8th differing frame updates the display

}  // namespace

// Connects the pure sequencer to this driver's send callback, the platform sleep and the arm
// poll timer.
class DriverPort final : public SequencerPort {
public:
    explicit DriverPort(CCaliperDriver& driver) : m_driver(driver) {}
    int32_t Send(int32_t code, int32_t length, const void* data) override
    {
        return m_driver.m_send ? m_driver.m_send(code, length, data) : 0;
    }
    void Wait(uint32_t milliseconds) override { platform::SleepMs(milliseconds); }
    void StartArmTimer(uint32_t milliseconds) override { m_driver.StartArmTimer(milliseconds); }

private:
    CCaliperDriver& m_driver;
};

CCaliperDriver::CCaliperDriver()
{
    platform::DeclareAtomicVariable(&m_measureMode, sizeof m_measureMode);
}

CCaliperDriver::~CCaliperDriver()
{
    // In this order: the number, the field calibration window, the control window, and only
    // then the sample buffers, which an open field calibration window may still be recording into.
    HostStringFree(&m_instrumentNumber);
    m_fieldCalibWnd.DestroyWindow();
    m_controlWnd.DestroyWindow();
    m_ringRecorder.Release();
    if (m_settingsKey) platform::SettingsCloseKey(m_settingsKey);
}

uint16_t CCaliperDriver::GetTypeCode() { return TYPE_CODE; }

int32_t CCaliperDriver::Attach(HostChannelTable* table, HostStatus* status, SendCommandFn send)
{
    m_send = send;
    m_channelTable = table;
    m_hostStatus = status;
    RegisterChannels(table);
    m_measureParams = MEASURE_PARAMS;
    m_armParams = ARM_PARAMS;
    return RestoreInstrumentNumber();
}

void CCaliperDriver::Destroy()
{
    m_controlWnd.DestroyWindow();
    // A pending poll must never reach a freed driver, nor may the driver stay the current one.
    StopArmTimer();
    if (g_currentDriver == this) g_currentDriver = nullptr;
    delete this;
}

int32_t CCaliperDriver::Setup(HostString* typeName) { return kl58::Setup(*this, typeName); }

int32_t CCaliperDriver::Calibrate() { return kl58::Calibrate(m_fieldCalibWnd, *this); }

void CCaliperDriver::Accumulate() { kl58::Accumulate(m_fieldCalibWnd, m_ringRecorder, m_radii); }

void CCaliperDriver::EnsureControlWindow()
{
    if (m_controlWnd.IsWindowOpen()) return;
    m_controlWnd.m_driver = this;
    platform::ResourceScope scope(DriverResources());
    m_controlWnd.Create();
}

SetupFields CCaliperDriver::SetupState()
{
    return SetupFields{&m_instrumentNumber, &m_coefficients, &m_coefficientsOk, &m_calibDate,
                       &m_calibKind};
}

void CCaliperDriver::StartMeasuring()
{
    EnsureControlWindow();
    m_measureMode = MEASURE_NORMAL;
    StartBringUp();
}

void CCaliperDriver::StartArmTimer(uint32_t milliseconds) { kl58::StartArmTimer(*this, milliseconds); }
void CCaliperDriver::StopArmTimer() { kl58::StopArmTimer(*this); }
void CCaliperDriver::PollArm() { kl58::PollArm(*this); }

ArmDriveFields CCaliperDriver::ArmFields()
{
    return ArmDriveFields{&m_pollCount, &m_armTimer, &m_controlWnd};
}

void CCaliperDriver::SendStopBlock(int32_t state)
{
    m_state = state;
    SendZeroBlock();
}

// The bits as an integer: a float returned on i386 passes through the x87 stack, which would
// quieten a signalling NaN on the way.
uint32_t CCaliperDriver::LimitSwitchCurrentBits()
{
    uint32_t bits;
    std::memcpy(&bits, &m_hostStatus->limitSwitchCurrent, sizeof bits);
    return bits;
}

SequencerFields CCaliperDriver::Sequencer()
{
    return SequencerFields{&m_state,     &m_measureParams, &m_armParams,
                           &m_lineIndex, &m_modePayload,   &m_pollCount,
                           &m_controlWnd.m_armDirection};
}

int32_t CCaliperDriver::StartMeasurement()
{
    DriverPort port(*this);
    return kl58::StartMeasurement(Sequencer(), port);
}

void CCaliperDriver::Advance(int32_t ok)
{
    DriverPort port(*this);
    kl58::Advance(Sequencer(), port, ok);
}

void CCaliperDriver::StartBringUp()
{
    DriverPort port(*this);
    kl58::StartBringUp(Sequencer(), port);
}

void CCaliperDriver::SendZeroBlock()
{
    DriverPort port(*this);
    kl58::SendZeroBlock(port);
}

const ParamBlock* CCaliperDriver::GetParameterBlock() { return ParameterBlockInUse(Sequencer()); }

float* CCaliperDriver::ProcessFrame(const float* upstream, int32_t frameCode,
                                    const TelemetryFrame* frame)
{
    if (!frame || !AcceptFrame(frameCode, *frame)) return nullptr;

    ConvertedFrame c;
    if (ConvertFrame(*frame, m_zeroLevel, m_currentZero, c) != FrameOutcome::Converted) {
        return nullptr;
    }
    std::memcpy(m_scaledRadii, c.scaledRadii, sizeof m_scaledRadii);
    std::memcpy(m_correctedRadii, c.correctedRadii, sizeof m_correctedRadii);
    std::memcpy(m_radii, c.radii, sizeof m_radii);

    if (m_measureMode.load() != MEASURE_NORMAL) {
        // Calibration view: the field calibration window gets the radii, the host nothing.
        m_fieldCalibWnd.ShowRadii(m_radii);
        if (m_ringRecorder.Recording()) Accumulate();
        return nullptr;
    }

    const int32_t base = m_firstChannel;
    // The host's own values must be there to be copied: without them there is no array to give.
    if (base > 0 && !upstream) return nullptr;
    const size_t bytes = sizeof(float) * m_valueCount;
    float* cells = static_cast<float*>(std::malloc(bytes));
    if (!cells) return nullptr;  // an allocation failure must not cross into the host
    platform::DeclareNewMemory(cells, bytes);  // filled here while the UI thread paints
    const int32_t count = base + DRIVER_CHANNELS;
    std::memcpy(&cells[0], &count, sizeof count);
    if (base > 0) std::memcpy(&cells[1], upstream, sizeof(float) * base);

    float* own = &cells[base + 1];
    own[ROW_TOOL_CURRENT] = c.toolCurrent;
    std::memcpy(&own[ROW_RADIUS1], m_radii, sizeof m_radii);
    const CalibratedValues cal = ApplyCalibration(m_radii, m_coefficients);
    std::memcpy(&own[ROW_CALIBRATED_RADIUS1], cal.radii, sizeof cal.radii);
    own[ROW_PROFILE13] = cal.profile13;
    own[ROW_PROFILE24] = cal.profile24;
    own[ROW_DIAMETER] = cal.diameter;

    ShowToolCurrent(c.toolCurrent);
    return cells;
}

// Refreshes the control window's tool current on every eighth frame that differs by more than
// 1.0 from the value shown; the count is never reset.
void CCaliperDriver::ShowToolCurrent(float toolCurrent)
{
    const float shown = m_controlWnd.m_toolCurrent.load(std::memory_order_relaxed);
    if (!(std::fabs(static_cast<double>(shown) - toolCurrent) > kThrottleLimit)) return;
    // Wraps after 2^32 frames instead of overflowing; 2^32 is a multiple of the period.
    m_throttleCount = static_cast<int32_t>(static_cast<uint32_t>(m_throttleCount) + 1u);
    if (m_throttleCount % kThrottlePeriod != 0) return;
    // The value is stored before the post: the window reads the field when it takes the message.
    m_controlWnd.m_toolCurrent.store(toolCurrent, std::memory_order_relaxed);
    if (m_controlWnd.IsWindowOpen()) m_controlWnd.PostRefresh(UM_TOOLCURRENT);
}

HostString* CCaliperDriver::GetInstrumentNumber() { return &m_instrumentNumber; }

}  // namespace kl58
