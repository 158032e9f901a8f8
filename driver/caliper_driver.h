// CCaliperDriver: the one implementation of IToolDriver, holding the whole state of one driver.
// Members are declared in the order of the driver's state table; those that nothing outside the
// driver reads or writes are private, the rest stay open to the tests that look at the state.
#pragma once

#include <atomic>
#include <cstdint>

#include "calib/field_calib_dlg.h"
#include "calib/ring_recorder.h"
#include "calib/setup.h"
#include "kl58platform/settings_store.h"
#include "kl58r/tool_driver.h"
#include "link/arm_drive.h"
#include "link/command_sequencer.h"
#include "link/control_dlg.h"
#include "measure/calib_info_text.h"
#include "measure/frame_converter.h"

namespace kl58 {

inline constexpr uint16_t TYPE_CODE = 0x0202;
inline constexpr int32_t DRIVER_CHANNELS = KL58R_DRIVER_CHANNELS;

// The driver implements the ports of its windows and of Setup; the windows reach it only through
// them.
class CCaliperDriver final : public IToolDriver,
                             public ArmDrivePort,
                             public FieldCalibPort,
                             public SetupPort {
public:
    CCaliperDriver();

    // IToolDriver, in slot order.
    uint16_t GetTypeCode() override;
    int32_t Attach(HostChannelTable* table, HostStatus* status, SendCommandFn send) override;
    void Destroy() override;
    int32_t Setup(HostString* typeName) override;
    int32_t StartMeasurement() override;
    void Advance(int32_t ok) override;
    const ParamBlock* GetParameterBlock() override;
    float* ProcessFrame(const float* upstream, int32_t frameCode,
                        const TelemetryFrame* frame) override;
    int32_t Calibrate() override;
    HostString* GetChannelInfo(int32_t channelId) override;
    HostString* GetInstrumentNumber() override;

    // Channel registration (driver/channel_registration.cpp).
    void RegisterChannels(HostChannelTable* table);
    void EnableMillimetreChannels() override;
    void DisableCalibratedChannels() override;
    HostChannelRecord& Record(int32_t row);

    // Instrument number store (driver/instrument_number_store.cpp).
    int32_t RestoreInstrumentNumber();
    void SaveInstrumentNumber() override;

    // The sequencer's view of this driver's fields and outside world.
    SequencerFields Sequencer();
    void StartBringUp() override;
    void SendZeroBlock();

    // Field calibration: one frame's radii into the ring recorder while recording.
    void Accumulate();

    // Arm drive: its poll of this driver's motion.
    void StartArmTimer(uint32_t milliseconds);
    void StopArmTimer();
    void PollArm();
    // Creates the control window the first time; its window then stays until Destroy.
    void EnsureControlWindow();

    // ArmDrivePort.
    ArmDriveFields ArmFields() override;
    void SendStopBlock(int32_t state) override;
    uint32_t LimitSwitchCurrentBits() override;
    // FieldCalibPort.
    int32_t MeasureMode() override { return m_measureMode.load(); }
    void SetMeasureMode(int32_t mode) override { m_measureMode = mode; }
    RingRecorder& Recorder() override { return m_ringRecorder; }
    // SetupPort.
    SetupFields SetupState() override;
    void StartMeasuring() override;

    CControlDlg m_controlWnd;
    CFieldCalibDlg m_fieldCalibWnd;
    int32_t m_state = SEQ_IDLE;                 // SequencerState
    ParamBlock m_measureParams = {};
    ParamBlock m_armParams = {};

private:
    int32_t m_firstChannel = 0;                 // index of the first record of this driver

public:
    int32_t m_lineIndex = 0;                    // next program line

private:
    ModePayload m_modePayload = {0, 0};
    HostChannelTable* m_channelTable = nullptr;
    HostStatus* m_hostStatus = nullptr;
    SendCommandFn m_send = nullptr;
    platform::SettingsKey* m_settingsKey = nullptr;

public:
    HostString m_instrumentNumber = {nullptr};  // code page 1251

private:
    int32_t m_valueCount = 0;                   // cells of a ValueArray: m_firstChannel + 13

public:
    // Shared between frame conversion, which may run on another thread, and the windows.
    std::atomic<int32_t> m_measureMode{MEASURE_NORMAL};  // MeasureMode
    float m_zeroLevel = 0.0f;                   // filtered zero reading (w6), counts
    float m_currentZero = 0.0f;                 // filtered supply current zero (w7), counts
    float m_radii[ARM_COUNT] = {};              // R1..R4 of the latest accepted frame

private:
    float m_scaledRadii[ARM_COUNT] = {};        // r1..r4
    float m_correctedRadii[ARM_COUNT] = {};     // r'1..r'4

public:
    CalibCoefficients m_coefficients = {};      // a1..a4, then b1..b4
    // The sample buffers, their count and the recording flag, shared with frame conversion.
    RingRecorder m_ringRecorder;
    int32_t m_pollCount = 0;
    int32_t m_throttleCount = 0;

private:
    int32_t m_coefficientsOk = 0;

public:
    // No date is known before a load: none is claimed in the info text.
    CalibDate m_calibDate = {0.0, DATE_INVALID};
    uint8_t m_calibKind = CALIB_KIND_NONE;
    uint32_t m_armTimer = 0;  // the pending arm poll of this driver, 0 for none

private:
    ~CCaliperDriver();
    void ShowToolCurrent(float toolCurrent);
    friend class DriverPort;
};

// The driver created last; the arm poll timer reaches its driver through it.
extern CCaliperDriver* g_currentDriver;

}  // namespace kl58
