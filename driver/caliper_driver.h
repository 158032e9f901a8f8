// CCaliperDriver: the one implementation of IToolDriver, holding the whole state of one driver.
// Members are declared in the order of the driver's state table; each is written by the part of
// the driver named beside it.
#pragma once

#include <atomic>
#include <cstdint>

#include "calib/field_calib_dlg.h"
#include "kl58platform/settings_store.h"
#include "kl58r/tool_driver.h"
#include "link/command_sequencer.h"
#include "link/control_dlg.h"
#include "measure/calib_info_text.h"
#include "measure/frame_converter.h"

namespace kl58 {

inline constexpr uint16_t TYPE_CODE = 0x0202;
inline constexpr int32_t DRIVER_CHANNELS = 12;
inline constexpr int32_t SAMPLES_PER_RING = 512;

// MeasureMode: 0 normal acquisition; 1 calibration view; 2 and 3 recording ring 1 or 2 and after.
enum MeasureMode : int32_t {
    MEASURE_NORMAL = 0,
    MEASURE_CALIB_VIEW = 1,
    MEASURE_RING1 = 2,
    MEASURE_RING2 = 3,
};

// An OLE Automation date (days from 30 December 1899) with its status.
struct CalibDate {
    double value;
    int32_t status;  // 0 valid, 1 invalid
};
inline constexpr int32_t DATE_VALID = 0;
inline constexpr int32_t DATE_INVALID = 1;

class CCaliperDriver final : public IToolDriver {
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
    void EnableMillimetreChannels();
    void DisableCalibratedChannels();
    HostChannelRecord& Record(int32_t row);

    // Instrument number store (driver/instrument_number_store.cpp).
    int32_t RestoreInstrumentNumber();
    void SaveInstrumentNumber();

    // The sequencer's view of this driver's fields and outside world.
    SequencerFields Sequencer();
    void StartBringUp();
    void SendZeroBlock();

    // Field calibration (calib/): one frame's radii into the sample buffers while recording.
    void Accumulate();

    // Arm drive (link/arm_drive.cpp).
    void StartArmTimer(uint32_t milliseconds);
    void StopArmTimer();
    void PollArm();
    // Creates the control window the first time; its window then stays until Destroy.
    void EnsureControlWindow();

    CControlDlg m_controlWnd;
    CFieldCalibDlg m_fieldCalibWnd;
    int32_t m_state = SEQ_IDLE;                 // SequencerState
    ParamBlock m_measureParams = {};
    ParamBlock m_armParams = {};
    int32_t m_firstChannel = 0;                 // index of the first record of this driver
    int32_t m_lineIndex = 0;                    // next program line
    ModePayload m_modePayload = {0, 0};
    HostChannelTable* m_channelTable = nullptr;
    HostStatus* m_hostStatus = nullptr;
    SendCommandFn m_send = nullptr;
    platform::SettingsKey* m_settingsKey = nullptr;
    HostString m_instrumentNumber = {nullptr};  // code page 1251
    int32_t m_valueCount = 0;                   // cells of a ValueArray: m_firstChannel + 13
    // Shared between frame conversion, which may run on another thread, and the windows.
    std::atomic<int32_t> m_sampleCount{0};
    std::atomic<int32_t> m_measureMode{MEASURE_NORMAL};  // MeasureMode
    std::atomic<int32_t> m_recording{0};
    float m_zeroLevel = 0.0f;                   // filtered zero reading (w6), counts
    float m_currentZero = 0.0f;                 // filtered supply current zero (w7), counts
    float m_radii[ARM_COUNT] = {};              // R1..R4 of the latest accepted frame
    float m_scaledRadii[ARM_COUNT] = {};        // r1..r4
    float m_correctedRadii[ARM_COUNT] = {};     // r'1..r'4
    CalibCoefficients m_coefficients = {};      // a1..a4, then b1..b4
    float* m_sampleBuffers[ARM_COUNT] = {};     // 512 floats each while a calibration is open
    int32_t m_pollCount = 0;
    int32_t m_throttleCount = 0;
    int32_t m_coefficientsOk = 0;
    // No date is known before a load: none is claimed in the info text.
    CalibDate m_calibDate = {0.0, DATE_INVALID};
    uint8_t m_calibKind = CALIB_KIND_NONE;
    uint32_t m_armTimer = 0;  // the pending arm poll of this driver, 0 for none
    // Frames inside Accumulate's use of the sample buffers: a set is released only when none is.
    std::atomic<int32_t> m_accumulating{0};

private:
    ~CCaliperDriver();
    void ShowToolCurrent(float toolCurrent);
};

// The driver created last; the arm poll timer reaches its driver through it.
extern CCaliperDriver* g_currentDriver;

}  // namespace kl58
