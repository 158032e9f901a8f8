// Setup end to end: the selection dialog, the stored number, the coefficients loaded from the
// stand-in library, the channels, the warnings the operator sees, the control window, the bring-up.
#include <QComboBox>
#include <QDir>

#include "kl58platform/code_page.h"
#include "kl58platform/ole_date.h"
#include "calib/setup_fixture.h"
#include "support/recording_calib_library.h"
#include "support/widgets.h"

namespace kl58 {
namespace {

using test::SetupFixture;

const std::vector<uint8_t> kModeNormal = {0x00, 0x02, 0x00, 0x00, 0x00, 0x00};
// a1, b1, a2, b2, a3, b3, a4, b4 in the library's index order.
const std::array<double, 8> kCoefficients = {1.25, 30.0, 1.3, 28.5, 1.2, 31.0, 1.275, 29.25};

std::string StoredNumber()
{
    platform::SettingsKey* key = nullptr;
    platform::SettingsOpenKey(platform::Cp1251("Software\\Корвел\\Vesk\\Kl_58R").c_str(), &key);
    uint8_t data[64];
    uint32_t size = sizeof data;
    uint32_t type = 0;
    const int32_t status = platform::SettingsQueryValue(key, "DefaultNum", &type, data, &size);
    platform::SettingsCloseKey(key);
    return status == 0 ? std::string(reinterpret_cast<char*>(data), size) : "<none>";
}

TEST_F(SetupFixture, CancelChangesNothing)
{
    HostStringAssign(&driver->m_instrumentNumber, "77");
    const std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(table),
                                      reinterpret_cast<uint8_t*>(&table->records[12]));
    op.OnDialog(129, [](QWidget* dialog) {
        test::PutText(dialog, 1004, "1234", test::Focus::Leave);
        test::PressButton(dialog, 2);  // "Отмена"
    });
    EXPECT_EQ(driver->Setup(&typeName), 0);
    EXPECT_STREQ(HostStringText(&driver->m_instrumentNumber), "77");
    EXPECT_EQ(StoredNumber(), "<none>");
    const std::vector<uint8_t> after(reinterpret_cast<uint8_t*>(table),
                                     reinterpret_cast<uint8_t*>(&table->records[12]));
    EXPECT_EQ(before, after);
    EXPECT_EQ(driver->m_coefficients.a[0], 0.0);
    EXPECT_FALSE(driver->m_controlWnd.IsWindowOpen());
    EXPECT_TRUE(log.sent.empty());
    EXPECT_TRUE(op.Boxes().empty());
    EXPECT_STREQ(HostStringText(&typeName), "");
}

TEST_F(SetupFixture, NoLibraryWarnsOnceAndStillBringsUp)
{
    ASSERT_EQ(platform::UnregisterServer(CLSID_CalibLibrary), platform::S_OK);
    int listed = -1;
    op.OnDialog(129, [&listed](QWidget* dialog) {
        listed = qobject_cast<QComboBox*>(test::FindControl(dialog, 1004))->count();
        test::PutText(dialog, 1004, "1234", test::Focus::Leave);
        test::PressButton(dialog, 1);
    });
    EXPECT_EQ(driver->Setup(&typeName), 1);
    EXPECT_EQ(listed, 0);
    ASSERT_EQ(op.Boxes().size(), 1u);
    EXPECT_EQ(op.Boxes()[0].text, "Невозможно получить тарировочные коэффициенты");
    EXPECT_EQ(op.Boxes()[0].icon, 0x30u);
    EXPECT_EQ(Enabled(), std::vector<int32_t>(12, 1));
    EXPECT_EQ(driver->m_coefficients.a[0], 0.0);
    ASSERT_EQ(log.sent.size(), 1u);
    EXPECT_EQ(log.sent[0].code, CMD_MODE);
    EXPECT_EQ(log.sent[0].payload, kModeNormal);
    EXPECT_EQ(driver->m_state, SEQ_MODE_SENT);
    EXPECT_EQ(std::string(HostStringText(&typeName)), platform::Cp1251("КЛ-58-Р"));
    EXPECT_EQ(StoredNumber(), "1234");
    EXPECT_TRUE(driver->m_controlWnd.IsWindowOpen());
}

TEST_F(SetupFixture, MissingCalibrationSwitchesTheRadiiOffUntilOneIsFound)
{
    StoreCalibration(u"1234", kCoefficients, true);
    EXPECT_EQ(SetupWith("999"), 1);
    ASSERT_EQ(op.Boxes().size(), 1u);
    EXPECT_EQ(op.Boxes()[0].text,
              "Для прибора КЛ-58-Р №999\nотсутствуют калибровки следующих зондов:\n > Каверномер\n");
    EXPECT_EQ(op.Boxes()[0].icon, 0x30u);
    EXPECT_EQ(Enabled(), std::vector<int32_t>({1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1}));
    const void* window = driver->m_controlWnd.NativeWindow();

    EXPECT_EQ(SetupWith("1234"), 1);
    EXPECT_EQ(op.Boxes().size(), 1u);
    EXPECT_EQ(Enabled(), std::vector<int32_t>(12, 1));
    EXPECT_EQ(driver->m_controlWnd.NativeWindow(), window);  // no second control window
    EXPECT_EQ(log.sent.size(), 2u);                           // one bring-up start per Setup
}

TEST_F(SetupFixture, CalibratedNumberLoadsCoefficientsDateAndKind)
{
    for (const char16_t* n : {u"300", u"1234", u"050", u"7"}) {
        StoreCalibration(n, kCoefficients, true, 46000.25);
    }
    HostStringAssign(&driver->m_instrumentNumber, "1234");
    QStringList items;
    QString selected;
    op.OnDialog(129, [&](QWidget* dialog) {
        auto* combo = qobject_cast<QComboBox*>(test::FindControl(dialog, 1004));
        for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
        selected = combo->currentIndex() >= 0 ? combo->itemText(combo->currentIndex()) : QString();
        test::PressButton(dialog, 1);
    });
    EXPECT_EQ(driver->Setup(&typeName), 1);
    EXPECT_EQ(items, QStringList({"050", "1234", "300", "7"}));
    EXPECT_EQ(selected, "1234");
    EXPECT_TRUE(op.Boxes().empty());
    const CalibCoefficients expected = {{1.25, 1.3, 1.2, 1.275}, {30.0, 28.5, 31.0, 29.25}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(driver->m_coefficients.a[i], expected.a[i]);
        EXPECT_EQ(driver->m_coefficients.b[i], expected.b[i]);
    }
    EXPECT_EQ(driver->m_calibDate.status, DATE_VALID);
    EXPECT_EQ(driver->m_calibDate.value, 46000.25);
    EXPECT_EQ(driver->m_calibKind, 1);

    // The host now receives millimetres from those coefficients.
    const TelemetryFrame f = {{210, 300, 700, 1100, 650, 600, 50, 150}};
    float* cells = driver->ProcessFrame(nullptr, FRAME_CODE, &f);
    ASSERT_NE(cells, nullptr);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(cells[6 + i], static_cast<float>(cells[2 + i] * expected.a[i] + expected.b[i]));
    }
    std::free(cells);
}

TEST_F(SetupFixture, AFailedDateReadInvalidatesThatLoadOnly)
{
    StoreCalibration(u"1", kCoefficients, false);
    StoreCalibration(u"2", kCoefficients, true, 45658.75);
    EXPECT_EQ(driver->m_calibDate.status, DATE_INVALID);  // none known before a load
    SetupWith("1");
    EXPECT_EQ(driver->m_calibDate.status, DATE_INVALID);
    SetupWith("2");
    EXPECT_EQ(driver->m_calibDate.status, DATE_VALID);
    EXPECT_EQ(driver->m_calibDate.value, 45658.75);
}

// The info text as the host reads it after a Setup, UTF-8.
std::string InfoText(CCaliperDriver* driver, HostChannelTable* table)
{
    return platform::Utf8(HostStringText(driver->GetChannelInfo(table->records[5].id)));
}

const std::string kInfoBody =
    "Ri = ai*ri + bi\nКалибровочные коэффициенты:\n"
    "Для r1: a1 = 1.25, b1 = 30\nДля r2: a2 = 1.3, b2 = 28.5\n"
    "Для r3: a3 = 1.2, b3 = 31\nДля r4: a4 = 1.275, b4 = 29.25";

// The date line in the user's own date format (the suite runs again under ru_RU.UTF-8), the
// numbers with the decimal point under any locale.
TEST_F(SetupFixture, InfoTextOfALoadedCalibration)
{
    StoreCalibration(u"1234", kCoefficients, true, 45658.75, true);
    SetupWith("1234");
    EXPECT_EQ(InfoText(driver, table), "; Дата калибровки каверномера " +
                                           platform::FormatOleDate(45658.75) +
                                           "\nРучной ввод коэффициентов\n" + kInfoBody);
}

// A load that fails one of its eight reads puts a mix of new and old coefficients in use: no
// date and no kind are claimed for them.
TEST_F(SetupFixture, APartialLoadAfterADatedOneClaimsNoDateAndNoKind)
{
    StoreCalibration(u"1", kCoefficients, true, 45658.75, true);
    {
        CCalibLibraryRef library = Connect();
        ASSERT_GE(library->BeginWrite(), 0);
        ASSERT_GE(library->SelectWriteType(CALIB_WRITE_COEFFICIENTS, test::TYPE), 0);
        ASSERT_GE(library->SelectInstrument(test::TYPE, u"2", test::PROBE, 1), 0);
        ASSERT_GE(library->SetDate(46000.5), 0);
        for (int32_t index = 0; index < 8; ++index) {
            if (index == 3) continue;  // b2 missing
            ASSERT_GE(library->SetCoefficient(index, 2.0 + index), 0);
        }
        ASSERT_GE(library->MarkTyped(), 0);
        ASSERT_GE(library->Finish(), 0);
    }
    SetupWith("1");
    ASSERT_EQ(driver->m_calibDate.status, DATE_VALID);
    op.ForgetBoxes();
    SetupWith("2");
    ASSERT_EQ(op.Boxes().size(), 1u);  // the missing probe is named
    EXPECT_EQ(driver->m_calibDate.status, DATE_INVALID);
    EXPECT_EQ(driver->m_calibKind, CALIB_KIND_NONE);
    EXPECT_EQ(driver->m_coefficients.b[1], 28.5);  // the old b2 beside the new a2
    EXPECT_EQ(driver->m_coefficients.a[1], 4.0);
    EXPECT_EQ(InfoText(driver, table),
              "\nRi = ai*ri + bi\nКалибровочные коэффициенты:\n"
              "Для r1: a1 = 2, b1 = 3\nДля r2: a2 = 4, b2 = 28.5\n"
              "Для r3: a3 = 6, b3 = 7\nДля r4: a4 = 8, b4 = 9");
}

// The selection dialog's list, then the load: each on a connection of its own, released at its
// end; a1 first, then from b4 down; the date and the kind only after eight good reads.
TEST_F(SetupFixture, CallsTheLibraryInItsOrder)
{
    StoreCalibration(u"1234", kCoefficients, true);
    StoreCalibration(u"77", kCoefficients, true);
    test::ICallRecorder* recorder = test::RegisterRecordingLibrary(KL58_CALIBR_RECORDING_LIBRARY);
    ASSERT_NE(recorder, nullptr) << platform::ComLastError();
    EXPECT_EQ(SetupWith("1234"), 1);
    EXPECT_EQ(test::RecordedCalls(recorder),
              (std::vector<std::string>{
                  "connect 1", "OpenStore(Calibr)", "SelectType(КЛ-58-Р)", "EnumInstrument(0)",
                  "EnumInstrument(1)", "EnumInstrument(2)", "release 1",
                  "connect 2", "OpenStore(Calibr)", "SelectInstrument(КЛ-58-Р, 1234, Каверномер, 0)",
                  "GetCoefficient(0)", "GetCoefficient(7)", "GetCoefficient(6)", "GetCoefficient(5)",
                  "GetCoefficient(4)", "GetCoefficient(3)", "GetCoefficient(2)", "GetCoefficient(1)",
                  "GetDate", "GetKind", "release 2"}));
}

// The library leaves the kind as it was when it cannot read one: Setup clears it before asking,
// so the second instrument is not shown with the first one's kind.
TEST_F(SetupFixture, AKindThatDoesNotReadLeavesNoKindOfTheInstrumentBefore)
{
    StoreCalibration(u"1", kCoefficients, true, 45658.75, true);  // typed by hand
    StoreCalibration(u"2", kCoefficients, true, 46000.5);        // measured
    test::ICallRecorder* recorder = test::RegisterRecordingLibrary(KL58_CALIBR_RECORDING_LIBRARY);
    ASSERT_NE(recorder, nullptr) << platform::ComLastError();
    SetupWith("1");
    ASSERT_EQ(driver->m_calibKind, CALIB_KIND_TYPED);
    recorder->Fail("GetKind");
    SetupWith("2");
    ASSERT_EQ(test::RecordedCalls(recorder).end()[-2], "GetKind");  // asked, and it failed
    EXPECT_EQ(driver->m_calibKind, CALIB_KIND_NONE);
    EXPECT_EQ(driver->m_calibDate.status, DATE_VALID);
    EXPECT_EQ(InfoText(driver, table),
              "; Дата калибровки каверномера " + platform::FormatOleDate(46000.5) + "\n" + kInfoBody);
}

// A number the library does not know is shown in the field, and no entry of the list is
// highlighted as if it were that number.
TEST_F(SetupFixture, ANumberNotInTheListSelectsNoEntry)
{
    for (const char16_t* n : {u"300", u"1234"}) StoreCalibration(n, kCoefficients, true);
    HostStringAssign(&driver->m_instrumentNumber, "555");
    int current = 99;
    QString field;
    op.OnDialog(129, [&](QWidget* dialog) {
        auto* combo = qobject_cast<QComboBox*>(test::FindControl(dialog, 1004));
        current = combo->currentIndex();
        field = combo->currentText();
        test::PressButton(dialog, 2);
    });
    EXPECT_EQ(driver->Setup(&typeName), 0);
    EXPECT_EQ(current, -1);
    EXPECT_EQ(field, "555");
}

TEST_F(SetupFixture, ANumberTooLongForTheLibraryIsRefusedAndNothingLoads)
{
    const QString longNumber(100, QChar('9'));
    StoreCalibration(u"5", kCoefficients, true);
    SetupWith("5");
    EXPECT_EQ(SetupWith(longNumber), 1);
    ASSERT_EQ(op.Boxes().size(), 1u);
    EXPECT_NE(op.Boxes()[0].text.find("99"), std::string::npos);
    EXPECT_EQ(op.Boxes()[0].icon, 0x30u);
    EXPECT_EQ(driver->m_coefficients.a[0], 1.25);  // the previous load stays
    EXPECT_EQ(Enabled(), std::vector<int32_t>(12, 1));
}

TEST_F(SetupFixture, TheSelectionDialogAsTheOperatorSeesIt)
{
    StoreCalibration(u"1234", kCoefficients, true);
    HostStringAssign(&driver->m_instrumentNumber, "1234");
    op.OnDialog(129, [](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle().toStdString(), "КЛ-58-Р");
        EXPECT_FALSE(test::FindControl(dialog, 1013)->isVisible());
        EXPECT_EQ(test::ControlText(dialog, 1004).toStdString(), "1234");
        QDir().mkpath(QStringLiteral(KL58_ARTIFACT_DIR_TESTS));
        dialog->grab().save(QStringLiteral(KL58_ARTIFACT_DIR_TESTS "/settings_dialog_129.png"));
        test::PressButton(dialog, 2);
    });
    EXPECT_EQ(driver->Setup(&typeName), 0);
}

}  // namespace
}  // namespace kl58
