#include "calib/field_calib_dlg.h"

#include <cstdio>

#include "calib/calib_library_ref.h"
#include "calib/instrument_number.h"
#include "calib/number_list.h"
#include "calib/ring_calibration.h"
#include "calib/ring_recorder.h"
#include "calibr/calib_client.h"
#include "kl58platform/c_numbers.h"
#include "kl58platform/code_page.h"
#include "kl58platform/com_runtime.h"
#include "kl58platform/message_box.h"
#include "measure/calib_info_text.h"
#include "kl58platform/race_annotations.h"
#include "res/dialogs.h"

namespace kl58 {

namespace {

// The window reads the library in this order; Setup has an order of its own.
constexpr int32_t kLoadOrder[CALIB_COEFFICIENT_COUNT] = {7, 5, 0, 6, 3, 4, 1, 2};

void Warn(const std::string& text1251)
{
    platform::MessageBox(text1251, platform::MB_OK | platform::MB_ICONEXCLAMATION);
}

// "2" for one arm, "2,4" for several; arms counted from 1 as the window's labels count them.
std::string ArmList(const bool failed[ARM_COUNT])
{
    std::string list;
    for (int arm = 0; arm < ARM_COUNT; ++arm) {
        if (!failed[arm]) continue;
        if (!list.empty()) list += ",";
        list += std::to_string(arm + 1);
    }
    return list;
}

}  // namespace

CFieldCalibDlg::CFieldCalibDlg() : Dialog(IDD_FIELD_CALIB)
{
    OnMessage(UM_RADII, [this] { return OnRadii(); });
    OnMessage(UM_RECORDDONE, [this] { return OnRecordDone(); });
    OnFocusLost(IDC_CALIB_NUMBER, [this] { LoadCoefficients(); });
    OnButton(IDC_RECORD_RING1, [this] { OnRecordRing1(); });
    OnButton(IDC_RECORD_RING2, [this] { OnRecordRing2(); });
    OnButton(IDC_CLOSE_CALIB, [this] { OnCloseWindow(); });
    OnButton(IDC_SAVE_CALIB, [this] { OnSave(); });
    for (const auto& radius : m_displayRadii) platform::DeclareAtomicVariable(&radius, sizeof radius);
}

CFieldCalibDlg::~CFieldCalibDlg() = default;

double& CFieldCalibDlg::Coefficient(int32_t index) { return CoefficientAt(m_a, m_b, index); }

int32_t CFieldCalibDlg::CoefficientControl(int32_t index)
{
    return index % 2 == 0 ? IDC_COEFFICIENTS_A[index / 2] : IDC_COEFFICIENTS_B[index / 2];
}

void CFieldCalibDlg::ShowRadii(const float radii[ARM_COUNT])
{
    // Stored before the post: the window reads the fields when it takes the message. At most
    // one post waits: frames faster than the window serves them only update what it will show.
    for (int arm = 0; arm < ARM_COUNT; ++arm) {
        m_displayRadii[arm].store(radii[arm], std::memory_order_relaxed);
    }
    if (IsWindowOpen()) PostRefresh(UM_RADII);
}

void CFieldCalibDlg::DoDataExchange(platform::DataExchange& dx)
{
    // The radii belong to frame conversion: reading the edits parses them, in their place in the
    // order, but the rounded text never overwrites the latest frame's value.
    for (int arm = 0; arm < ARM_COUNT; ++arm) {
        float shown = m_displayRadii[arm].load(std::memory_order_relaxed);
        dx.Float(IDC_SHOWN_RADII[arm], shown);
    }
    dx.Text(IDC_CALIB_STATUS, m_status);
    dx.ComboText(IDC_CALIB_NUMBER, m_number);
    dx.Float(IDC_RING1_RADIUS, m_ring1Radius);
    dx.Float(IDC_RING2_RADIUS, m_ring2Radius);
    for (int arm = 0; arm < ARM_COUNT; ++arm) dx.Double(IDC_COEFFICIENTS_A[arm], m_a[arm]);
    for (int arm = 0; arm < ARM_COUNT; ++arm) dx.Double(IDC_COEFFICIENTS_B[arm], m_b[arm]);
}

bool CFieldCalibDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    CenterWindow();
    // The list relies on the host having initialised the component runtime on its thread; a list
    // that cannot be read stays short or empty, silently.
    for (const std::string& number : ReadInstrumentNumbers()) {
        ComboAddString(IDC_CALIB_NUMBER, number);
    }
    // The first number in sorted order, whatever the window showed before; with no list, none.
    if (ComboCount(IDC_CALIB_NUMBER) > 0) {
        ComboSetCurSel(IDC_CALIB_NUMBER, 0);
    } else {
        SetControlText(IDC_CALIB_NUMBER, std::string());
    }
    // The rings of an earlier opening are forgotten before the load, which would otherwise say so.
    ClearRings();
    LoadCoefficients();
    m_driver->SetMeasureMode(MEASURE_CALIB_VIEW);
    m_driver->StartBringUp();
    // The focus goes to the first tab stop, the combo box, so that leaving it loads once more.
    return true;
}

void CFieldCalibDlg::ClearRings()
{
    m_ringRecorded[0] = 0;
    m_ringRecorded[1] = 0;
    for (std::string& text : m_computedTexts) text.clear();
}

void CFieldCalibDlg::LoadCoefficients()
{
    m_number = ControlText(IDC_CALIB_NUMBER);
    for (int32_t index = 0; index < CALIB_COEFFICIENT_COUNT; ++index) Coefficient(index) = 0.0;
    const bool ringsForgotten = m_ringRecorded[0] || m_ringRecorded[1];
    ClearRings();
    platform::OleInitialize(nullptr);
    CCalibLibraryRef library;
    ReadStoredCoefficients(library);
    // The coefficients measured a moment ago have just been replaced: the operator is told why.
    if (ringsForgotten) m_status = platform::Cp1251("Записи колец сброшены: запишите кольца заново.");
    // Shows the fields' values in every edit: text typed into an edit and not yet read is lost.
    UpdateData(false);
    SetControlText(IDC_CALIB_NUMBER, m_number);
    library.Reset();  // before the runtime goes
    platform::OleUninitialize();
}

void CFieldCalibDlg::ReadStoredCoefficients(CCalibLibraryRef& library)
{
    LibraryNumber number;
    if (!ToLibraryNumber(m_number, number)) {
        Warn(NumberTooLongText());
        return;
    }
    try {
        if (ConnectCalibLibrary(library.Receive()) < 0 || library->OpenStore(CALIB_STORE) < 0) {
            Warn(platform::Cp1251("Невозможно получить тарировочные коэффициенты"));
            return;
        }
        // No record for this number: the coefficients stay 0, without a message.
        if (library->SelectInstrument(CALIB_TYPE, number.data(), CALIB_PROBE, 0) < 0) return;
        bool allRead = true;
        for (int32_t index : kLoadOrder) {
            // Read aside, so that a failed read leaves its coefficient at 0 whatever the library
            // did with the output.
            float single = 0.0f;
            double value = 0.0;
            if (library->GetCoefficient(index, &single, &value) < 0) {
                allRead = false;
            } else {
                Coefficient(index) = value;
            }
        }
        if (allRead) {
            // Asked as the library expects after a complete read; the window keeps neither.
            DATE date = 0.0;
            library->GetDate(&date);
            uint8_t kind = CALIB_KIND_NONE;
            library->GetKind(&kind);
        }
    } catch (const CComError&) {
        // The interface vanished: what was read stays, the rest stays 0.
    }
}

void CFieldCalibDlg::OnRecordRing1() { RecordRing(MEASURE_RING1); }
void CFieldCalibDlg::OnRecordRing2() { RecordRing(MEASURE_RING2); }

void CFieldCalibDlg::RecordRing(int32_t measureMode)
{
    m_driver->SetMeasureMode(measureMode);
    EnableControl(IDC_RECORD_RING1, false);
    EnableControl(IDC_RECORD_RING2, false);
    StartRecording();
}

void CFieldCalibDlg::StartRecording()
{
    m_driver->Recorder().Start();
    ShowStatus(platform::Cp1251("Накопление данных..."));
}

void CFieldCalibDlg::ShowStatus(const std::string& text1251)
{
    m_status = text1251;
    SetControlText(IDC_CALIB_STATUS, m_status);
}

int32_t CFieldCalibDlg::OnRadii()
{
    for (int arm = 0; arm < ARM_COUNT; ++arm) {
        // "%7.0f": seven characters wide, no decimals, rounded.
        const float radius = m_displayRadii[arm].load(std::memory_order_relaxed);
        SetControlText(IDC_SHOWN_RADII[arm], platform::NumberTextFixed(radius, 0, 7));
    }
    return 1;
}

// Runs while the frame thread waits in its send: the buffers are the window's until it returns.
int32_t CFieldCalibDlg::OnRecordDone()
{
    ShowStatus(platform::Cp1251("Запись закончена"));
    EnableControl(IDC_RECORD_RING1, true);
    EnableControl(IDC_RECORD_RING2, true);
    // A field that does not read is named to the operator; it and the fields after it keep their
    // values, and the recording counts all the same.
    UpdateData(true);

    const int32_t mode = m_driver->MeasureMode();
    const int32_t ring = mode == MEASURE_RING1 ? 0 : mode == MEASURE_RING2 ? 1 : -1;
    if (ring >= 0) m_ringRecorded[ring] = 1;
    RingRecorder& recorder = m_driver->Recorder();
    for (int arm = 0; arm < ARM_COUNT; ++arm) {
        const float median = RingMedian(recorder.Samples(arm));
        if (ring >= 0) m_medians[ring][arm] = median;
    }
    if (m_ringRecorded[0] && m_ringRecorded[1]) ComputeCoefficients();
    return 1;
}

void CFieldCalibDlg::ComputeCoefficients()
{
    bool failed[ARM_COUNT] = {};
    int failedCount = 0;
    for (int arm = 0; arm < ARM_COUNT; ++arm) {
        ArmLine line{};
        if (LineThroughRings(m_ring1Radius, m_ring2Radius, m_medians[0][arm], m_medians[1][arm], line)) {
            m_a[arm] = line.a;
            m_b[arm] = line.b;
        } else {
            // An arm that did not move between the rings keeps its coefficients as they were.
            failed[arm] = true;
            ++failedCount;
        }
    }
    // Short enough for the status line: "Радиус 2 не изменился", "Радиусы 1,2,3,4 не изменились".
    if (failedCount == 1) {
        m_status = platform::Cp1251("Радиус ") + ArmList(failed) + platform::Cp1251(" не изменился");
    } else if (failedCount > 1) {
        m_status = platform::Cp1251("Радиусы ") + ArmList(failed) + platform::Cp1251(" не изменились");
    }
    UpdateData(false);
    for (int32_t index = 0; index < CALIB_COEFFICIENT_COUNT; ++index) {
        m_computedTexts[static_cast<size_t>(index)] =
            failed[index / 2] ? std::string() : ControlText(CoefficientControl(index));
    }
}

bool CFieldCalibDlg::CoefficientsAsComputed() const
{
    // The texts are taken only when both rings were recorded and cleared with the ring flags.
    for (int32_t index = 0; index < CALIB_COEFFICIENT_COUNT; ++index) {
        const std::string& computed = m_computedTexts[static_cast<size_t>(index)];
        if (computed.empty() || ControlText(CoefficientControl(index)) != computed) return false;
    }
    return true;
}

void CFieldCalibDlg::OnCloseWindow()
{
    // The mode stays in calibration view: the host gets values again only after the next Setup.
    m_driver->SetMeasureMode(MEASURE_CALIB_VIEW);
    m_driver->Recorder().Stop();
    DestroyWindow();
}

}  // namespace kl58
