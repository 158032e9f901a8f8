// The field calibration window (resource 133, modeless): the instrument number, the live radii,
// the two ring recordings and the coefficients computed from them or loaded from the calibration
// library, which "Сохранить" writes back. The object lives as long as its driver and keeps its
// fields from one opening to the next; its window is created by each field calibration and
// destroyed by "Закрыть" or with the driver.
//
// Threads: ShowRadii is called by frame conversion on whatever thread the host converts frames;
// everything else runs on the window's thread. The recording's end reaches the window by a sent
// UM_RECORDDONE, so the frame thread waits while the window sorts the samples.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "calibr/calib_client.h"
#include "kl58platform/dialog.h"
#include "measure/frame_converter.h"

namespace kl58 {

class CCalibLibraryRef;
class RingRecorder;

// The driver's measure mode: 0 normal acquisition; 1 calibration view; 2 and 3 recording ring 1
// or 2 and after.
enum MeasureMode : int32_t {
    MEASURE_NORMAL = 0,
    MEASURE_CALIB_VIEW = 1,
    MEASURE_RING1 = 2,
    MEASURE_RING2 = 3,
};

// The window's own messages; both parameters are always 0.
enum FieldCalibDlgMessage : int32_t {
    UM_RADII = 1036,       // show the displayed radii
    UM_RECORDDONE = 1037,  // a ring recording is complete (sent)
};

// What the field calibration window needs from its driver.
class FieldCalibPort {
public:
    virtual int32_t MeasureMode() = 0;  // MeasureMode
    virtual void SetMeasureMode(int32_t mode) = 0;
    // The measurement bring-up, from the mode command on.
    virtual void StartBringUp() = 0;
    // The driver's ring recorder, which frame conversion stores into.
    virtual RingRecorder& Recorder() = 0;

protected:
    ~FieldCalibPort() = default;
};

enum FieldCalibDlgId : int32_t {
    IDC_CALIB_NUMBER = 1004,  // combo box of instrument numbers
    IDC_RECORD_RING1 = 1018,
    IDC_CLOSE_CALIB = 1019,
    IDC_RECORD_RING2 = 1020,
    IDC_CALIB_STATUS = 1021,
    IDC_SAVE_CALIB = 1027,
    IDC_RING1_RADIUS = 1061,
    IDC_RING2_RADIUS = 1062,
};
// Edits of R1..R4 as frames arrive, of a1..a4 and of b1..b4.
inline constexpr int32_t IDC_SHOWN_RADII[ARM_COUNT] = {1015, 1016, 1017, 1022};
inline constexpr int32_t IDC_COEFFICIENTS_A[ARM_COUNT] = {1023, 1024, 1025, 1026};
inline constexpr int32_t IDC_COEFFICIENTS_B[ARM_COUNT] = {1028, 1029, 1030, 1031};

class CFieldCalibDlg final : public platform::Dialog {
public:
    CFieldCalibDlg();
    ~CFieldCalibDlg() override;

    // From frame conversion, on any thread: stores R1..R4 of the latest frame in calibration view
    // and, while the window is open, posts UM_RADII so that the window shows them.
    void ShowRadii(const float radii[ARM_COUNT]);

    void LoadCoefficients();
    void OnRecordRing1();
    void OnRecordRing2();
    void OnCloseWindow();
    void OnSave();
    int32_t OnRadii();
    int32_t OnRecordDone();

    // R1..R4 of the latest frame in calibration view (float32, instrument units); written by frame
    // conversion, read by the window.
    std::atomic<float> m_displayRadii[ARM_COUNT] = {};
    std::string m_status;          // status line 1021, code page 1251
    std::string m_number;          // instrument number, combo box 1004, code page 1251
    float m_ring1Radius = 200.0f;  // radius of ring 1, mm
    float m_ring2Radius = 100.0f;  // radius of ring 2, mm
    double m_a[ARM_COUNT] = {};    // a1..a4
    double m_b[ARM_COUNT] = {};    // b1..b4, mm
    // Ring 1 and ring 2 recorded since the coefficients were last loaded (0 or 1).
    int32_t m_ringRecorded[2] = {};
    float m_medians[2][ARM_COUNT] = {};  // per ring, M1..M4 (instrument units)
    FieldCalibPort* m_driver = nullptr;  // its driver, set before the window is created

protected:
    bool OnInitDialog() override;
    void DoDataExchange(platform::DataExchange& dx) override;
    // Enter, Esc and the close box leave the window open: only "Закрыть" closes it.
    void OnOK() override {}
    void OnCancel() override {}

private:
    // The coefficient of library index `index` (0 a1, 1 b1, 2 a2, ... 7 b4) and its edit.
    double& Coefficient(int32_t index);
    static int32_t CoefficientControl(int32_t index);

    void RecordRing(int32_t measureMode);
    void StartRecording();
    void ShowStatus(const std::string& text1251);
    void ClearRings();
    void ReadStoredCoefficients(CCalibLibraryRef& library);
    void ComputeCoefficients();
    // True when every coefficient edit still shows what the last computation from both rings put
    // there: the values a save writes are then measured, not typed.
    bool CoefficientsAsComputed() const;
    void SaveToLibrary();

    // The texts the coefficient edits showed when both rings last gave their coefficients, by
    // library index; empty for a coefficient not computed since the last load.
    std::array<std::string, CALIB_COEFFICIENT_COUNT> m_computedTexts;
};

}  // namespace kl58
