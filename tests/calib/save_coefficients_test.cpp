// "Сохранить" of the field calibration window and the entry branch of Calibrate, against the
// stand-in calibration library on a store in a fresh folder; every read-back comes from a new
// connection.
#include <QLineEdit>
#include <sqlite3.h>

#include <clocale>
#include <cmath>
#include <cstdlib>

#include "calib/field_fixture.h"
#include "calib/instrument_number.h"
#include "calibr/calib_client.h"
#include "kl58platform/c_numbers.h"
#include "kl58platform/code_page.h"
#include "kl58platform/ole_date.h"

namespace kl58::test {
namespace {

constexpr std::array<double, 8> kStored = {1.25, 30, 1.3, 28.5, 1.2, 31, 1.275, 29.25};
constexpr DATE kLongAgo = 40000.0;  // 7 July 2009
constexpr std::array<float, ARM_COUNT> kRing1 = {160.0f, 158.0f, 162.5f, 161.0f};
constexpr std::array<float, ARM_COUNT> kRing2 = {85.0f, 84.0f, 86.25f, 85.5f};
const char* const kWritten = "Калибровки записаны.";
const char* const kNotWritten = "Калибровки не записаны: калибровочная библиотека отказала в записи.";

class SaveCoefficients : public FieldCalibration {
public:
    // What the operator and the world do before the step under test.
    void Record(int ring, const std::array<float, ARM_COUNT>& medians) { RecordWithMedians(ring, medians); }
    void TypeText(int id, const char* text) { Type(id, text); }
    void Unregister() { ASSERT_EQ(platform::UnregisterServer(CLSID_CalibLibrary), platform::S_OK); }
    void SpoilStore() { WriteFile(CalibStoreFile(), "no store"); }
    void RefuseTypes()
    {
        AlterStore("CREATE TRIGGER refuse BEFORE INSERT ON types BEGIN SELECT RAISE(ABORT, 'no'); END;");
    }

protected:
    // Runs SQL on the store file itself, as another program could, to make the store refuse.
    void AlterStore(const char* sql)
    {
        { Connect(); }  // makes the store if it is not there yet
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(CalibStoreFile().c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    // The values a save wrote: what the edits showed, read back as numbers.
    std::array<double, 8> ShownValues()
    {
        std::array<double, 8> values{};
        const auto number = [](const std::string& text) {
            double value = std::nan("");
            platform::ParseNumberText(text, value);
            return value;
        };
        for (int arm = 0; arm < ARM_COUNT; ++arm) {
            values[static_cast<size_t>(CoefficientIndexA(arm))] = number(Shown(IDC_COEFFICIENTS_A[arm]));
            values[static_cast<size_t>(CoefficientIndexB(arm))] = number(Shown(IDC_COEFFICIENTS_B[arm]));
        }
        return values;
    }
    void Save() { Press(IDC_SAVE_CALIB); }
    // After a refused or abandoned save: the record under `number` as it was stored, date and all.
    void ExpectKept(const std::u16string& number)
    {
        const Loaded kept = Load(number);
        EXPECT_EQ(kept.values, kStored);
        EXPECT_EQ(kept.date, kLongAgo);
    }
};

struct KindCase {
    const char* name;
    std::function<void(SaveCoefficients&)> before;  // what the operator does before the save
    uint8_t kind;                                    // 0 typed, 1 measured
};

class SavedKind : public SaveCoefficients, public ::testing::WithParamInterface<KindCase> {};

TEST_P(SavedKind, OnlyCoefficientsComputedFromBothRingsAreMeasured)
{
    SaveCalibration(u"9", kStored, kLongAgo, false);
    OpenWindow();
    GetParam().before(*this);
    const std::array<double, 8> shown = ShownValues();
    const DATE before = platform::OleDateNow();
    Save();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{kWritten});
    const Loaded saved = Load(u"9");
    ASSERT_GE(saved.select, 0);
    EXPECT_EQ(saved.values, shown);
    EXPECT_EQ(saved.kind, GetParam().kind);
    EXPECT_GE(saved.date, before - 1.0 / 86400);  // dated now, to the second
}

INSTANTIATE_TEST_SUITE_P(
    Rings, SavedKind,
    ::testing::Values(
        KindCase{"NoRing", [](SaveCoefficients&) {}, 0},
        KindCase{"NoRingTyped", [](SaveCoefficients& t) { t.TypeText(IDC_COEFFICIENTS_B[2], "-4.5"); }, 0},
        KindCase{"OneRing", [](SaveCoefficients& t) { t.Record(1, kRing1); }, 0},
        KindCase{"BothRings", [](SaveCoefficients& t) { t.Record(2, kRing2); t.Record(1, kRing1); }, 1},
        KindCase{"BothRingsThenATypedValue",
                 [](SaveCoefficients& t) {
                     t.Record(1, kRing1);
                     t.Record(2, kRing2);
                     t.TypeText(IDC_COEFFICIENTS_A[3], "1.5");
                 },
                 0},
        KindCase{"BothRingsWithAStuckArm",
                 [](SaveCoefficients& t) {
                     t.Record(1, kRing1);
                     t.Record(2, {kRing2[0], kRing1[1], kRing2[2], kRing2[3]});
                 },
                 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaveCoefficients, AnEmptyNumberAsksForOneAndWritesNothing)
{
    OpenWindow();
    RecordWithMedians(1, kRing1);
    RecordWithMedians(2, kRing2);
    Type(IDC_CALIB_NUMBER, "");
    const std::string store = TreeSnapshot(data);
    Save();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Введите номер прибора."});
    EXPECT_EQ(op.Boxes()[0].icon, 0u);
    EXPECT_EQ(TreeSnapshot(data), store);
}

TEST_F(SaveCoefficients, ANumberWithoutARecordGetsOne)
{
    SaveCalibration(u"1", kStored, kLongAgo, false);
    OpenWindow();
    Wnd().SetFocusTo(IDC_CALIB_NUMBER);
    Type(IDC_CALIB_NUMBER, "N-77");
    Wnd().SetFocusTo(IDC_RING1_RADIUS);  // a number without a record loads zeros
    EXPECT_EQ(CoefficientTexts(), std::vector<std::string>(8, "0"));
    RecordWithMedians(1, kRing1);
    RecordWithMedians(2, kRing2);
    const std::array<double, 8> shown = ShownValues();
    Save();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{kWritten});
    const Loaded created = Load(u"N-77");
    ASSERT_GE(created.select, 0);
    EXPECT_EQ(created.values, shown);
    EXPECT_EQ(created.kind, 1);
    EXPECT_EQ(Load(u"1").values, kStored);  // the other record is untouched
}

const char* const kRingsForgotten = "Записи колец сброшены: запишите кольца заново.";

// Both rings recorded, then a number typed and left: the reload puts zeros in place of the
// measured set, the status line says the rings are gone, and the save refuses the zeros.
TEST_F(SaveCoefficients, ANumberTypedAfterBothRingsForgetsThemAndItsZerosAreNotSaved)
{
    SaveCalibration(u"1", kStored, kLongAgo, false);
    OpenWindow();  // leaves the number once, with no ring recorded: nothing to say
    EXPECT_NE(Shown(IDC_CALIB_STATUS), kRingsForgotten);
    RecordWithMedians(1, kRing1);
    RecordWithMedians(2, kRing2);
    Wnd().SetFocusTo(IDC_CALIB_NUMBER);
    Type(IDC_CALIB_NUMBER, "N-5");
    Wnd().SetFocusTo(IDC_RING1_RADIUS);
    EXPECT_EQ(Shown(IDC_CALIB_STATUS), kRingsForgotten);
    // The operator reads the whole line, not a cut one.
    auto* status = ControlOf<QLabel>(Wnd(), IDC_CALIB_STATUS);
    ASSERT_NE(status, nullptr);
    EXPECT_LE(status->fontMetrics().horizontalAdvance(status->text()), status->width());
    SaveScreenshot(Wnd(), "field_calib_133_rings_forgotten.png");
    EXPECT_EQ(CoefficientTexts(), std::vector<std::string>(8, "0"));
    const std::string store = TreeSnapshot(data);
    Save();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{
                              "Коэффициент a1 равен нулю: калибровка не измеряет радиус 1.\n"
                              "Калибровки не записаны."});
    EXPECT_EQ(TreeSnapshot(data), store);
    EXPECT_LT(Load(u"N-5").select, 0);
}

// Equal ring radii give slopes of 0; an arm that did not move keeps its stored slope, so the
// first zero is that of arm 2.
TEST_F(SaveCoefficients, EqualRingRadiiAreRefusedNamingTheFirstZeroSlope)
{
    SaveCalibration(u"2", kStored, kLongAgo, false);
    OpenWindow();
    Type(IDC_RING1_RADIUS, "120");
    Type(IDC_RING2_RADIUS, "120");
    RecordWithMedians(1, kRing1);
    RecordWithMedians(2, {kRing1[0], kRing2[1], kRing2[2], kRing2[3]});
    ASSERT_EQ(Wnd().m_a[0], kStored[0]);
    ASSERT_EQ(Wnd().m_a[1], 0.0);
    Save();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{
                              "Коэффициент a2 равен нулю: калибровка не измеряет радиус 2.\n"
                              "Калибровки не записаны."});
    ExpectKept(u"2");
}

struct SlopeCase {
    const char* name;
    std::function<void(SaveCoefficients&)> before;  // what the operator does before the save
    const char* refusal;
};

class BadSlope : public SaveCoefficients, public ::testing::WithParamInterface<SlopeCase> {};

// A slope of 0 or below measures nothing: the save names the first such arm and writes nothing,
// the stored record keeps its values and its date.
TEST_P(BadSlope, IsRefusedNamingTheFirstSuchArmAndNothingIsWritten)
{
    SaveCalibration(u"3", kStored, kLongAgo, false);
    OpenWindow();
    GetParam().before(*this);
    const std::string store = TreeSnapshot(data);
    Save();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{std::string(GetParam().refusal) + "\nКалибровки не записаны."});
    EXPECT_EQ(TreeSnapshot(data), store);
    ExpectKept(u"3");
}

INSTANTIATE_TEST_SUITE_P(
    Slopes, BadSlope,
    ::testing::Values(
        // The arms left closed in both rings: every arm reads about the same, arm 1 a little less
        // in the larger ring.
        SlopeCase{"ArmsLeftClosedInTheRings",
                  [](SaveCoefficients& t) {
                      t.TypeText(IDC_RING1_RADIUS, "200");
                      t.TypeText(IDC_RING2_RADIUS, "100");
                      t.Record(1, {7.0f, 8.0f, 7.0f, 6.0f});
                      t.Record(2, {7.05f, 7.9f, 6.9f, 6.1f});
                  },
                  "Коэффициент a1 меньше нуля: показания канала 1 убывают с ростом радиуса кольца."},
        SlopeCase{"TypedNegativeSlope", [](SaveCoefficients& t) { t.TypeText(IDC_COEFFICIENTS_A[2], "-1.3"); },
                  "Коэффициент a3 меньше нуля: показания канала 3 убывают с ростом радиуса кольца."},
        SlopeCase{"ZeroBeforeANegativeOne",
                  [](SaveCoefficients& t) {
                      t.TypeText(IDC_COEFFICIENTS_A[1], "0");
                      t.TypeText(IDC_COEFFICIENTS_A[3], "-0.5");
                  },
                  "Коэффициент a2 равен нулю: калибровка не измеряет радиус 2."}),
    [](const auto& info) { return std::string(info.param.name); });

struct LengthCase {
    const char* name;
    size_t length;
    bool written;
};

class NumberLength : public SaveCoefficients, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(NumberLength, ANumberTheLibraryCannotCarryIsRefusedNotCut)
{
    OpenWindow();
    const std::string number(GetParam().length, '7');
    Type(IDC_CALIB_NUMBER, QString::fromStdString(number));
    RecordWithMedians(1, kRing1);  // a set that measures: zeros would be refused
    RecordWithMedians(2, kRing2);
    Save();
    const std::u16string utf16(number.begin(), number.end());
    const std::u16string cut = utf16.substr(0, NUMBER_MAX_CHARACTERS);
    if (GetParam().written) {
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{kWritten});
        EXPECT_GE(Load(utf16).select, 0);
    } else {
        ASSERT_EQ(op.Boxes().size(), 1u);
        EXPECT_EQ(op.Boxes()[0].text, platform::Utf8(NumberTooLongText()));
        EXPECT_EQ(op.Boxes()[0].icon, 0x30u);
        EXPECT_LT(Load(cut).select, 0);
        EXPECT_LT(Load(utf16).select, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, NumberLength,
                         ::testing::Values(LengthCase{"NinetyNine", 99, true},
                                           LengthCase{"OneHundred", 100, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaveCoefficients, ALibraryThatRefusesTheWriteDoesNotClaimIt)
{
    SaveCalibration(u"3", kStored, kLongAgo, false);
    // Every coefficient reaches the store as an insert, which the store now refuses.
    AlterStore("CREATE TRIGGER refuse BEFORE INSERT ON coefficients "
               "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    OpenWindow();
    RecordWithMedians(1, kRing1);
    RecordWithMedians(2, kRing2);
    Save();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{kNotWritten});
    ExpectKept(u"3");  // the date went with the abandoned write
}

struct UnreadableCase {
    const char* name;
    int id;
    const char* text;
    const char* box;
};

class Unreadable : public SaveCoefficients, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(Unreadable, ControlsThatDoNotReadAsFiniteNumbersWriteNothing)
{
    SaveCalibration(u"4", kStored, kLongAgo, false);
    OpenWindow();
    Type(GetParam().id, GetParam().text);
    Save();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{GetParam().box});
    ExpectKept(u"4");
}

INSTANTIATE_TEST_SUITE_P(
    Fields, Unreadable,
    ::testing::Values(
        UnreadableCase{"RingRadius", IDC_RING2_RADIUS, "abc", "Введите число."},
        UnreadableCase{"Coefficient", IDC_COEFFICIENTS_B[0], "1,5", "Введите число."},
        UnreadableCase{"Infinite", IDC_COEFFICIENTS_A[2], "inf",
                       "Коэффициент a3 не является конечным числом.\nКалибровки не записаны."},
        UnreadableCase{"NotANumber", IDC_COEFFICIENTS_B[3], "nan",
                       "Коэффициент b4 не является конечным числом.\nКалибровки не записаны."}),
    [](const auto& info) { return std::string(info.param.name); });

// One box per test: the operator passes over a box that opens where the last one was.
TEST_F(SaveCoefficients, AnUnreachableLibraryIsSaidWithItsOwnText)
{
    OpenWindow();
    Unregister();
    Save();
    ASSERT_EQ(op.Boxes().size(), 1u);
    EXPECT_EQ(op.Boxes()[0].text, "Невозможно подключить калибровочную библиотеку!");
    EXPECT_EQ(op.Boxes()[0].icon, 0u);
}

TEST_F(SaveCoefficients, AStoreThatCannotOpenIsSaidWithItsOwnTextAndKept)
{
    OpenWindow();
    WriteFile(CalibStoreFile(), "this is no store, and never will be");
    Save();
    ASSERT_EQ(op.Boxes().size(), 1u);
    EXPECT_EQ(op.Boxes()[0].text, "Работа с калибровочными файлами невозможна!");
    EXPECT_EQ(op.Boxes()[0].icon, 0u);
    EXPECT_EQ(ReadFile(CalibStoreFile()), "this is no store, and never will be");
}

TEST_F(SaveCoefficients, AfterASaveTheDriverStillConvertsWithItsOwnCoefficients)
{
    OpenWindow();
    RecordWithMedians(1, kRing1);
    RecordWithMedians(2, kRing2);
    Save();
    for (int arm = 0; arm < ARM_COUNT; ++arm) {
        EXPECT_EQ(driver->m_coefficients.a[arm], 0.0);
        EXPECT_EQ(driver->m_coefficients.b[arm], 0.0);
    }
}

struct EntryCase {
    const char* name;
    std::function<void(SaveCoefficients&)> spoil;
    std::vector<ShownBox> boxes;
};

class EntryFailure : public SaveCoefficients, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(EntryFailure, TheEntryBranchReturnsOneWithOnlyItsErrorBox)
{
    GetParam().spoil(*this);
    EntryWindowCloser entry;
    op.OnDialog(IDD_CALIB_MODE, [](QWidget* d) { test::PressButton(d, MODE_ENTRY_BUTTON); });
    EXPECT_EQ(driver->Calibrate(), 1);
    ASSERT_EQ(op.Boxes().size(), GetParam().boxes.size());
    for (size_t i = 0; i < op.Boxes().size(); ++i) {
        EXPECT_EQ(op.Boxes()[i].text, GetParam().boxes[i].text);
        EXPECT_EQ(op.Boxes()[i].icon, GetParam().boxes[i].icon);
    }
    EXPECT_EQ(entry.shown, 0);  // the library's entry window never opened
}

const ShownBox kNoLibrary = {"Невозможно подключить калибровочную библиотеку", 0x10};

INSTANTIATE_TEST_SUITE_P(
    Failures, EntryFailure,
    ::testing::Values(EntryCase{"NoLibrary", [](SaveCoefficients& t) { t.Unregister(); }, {kNoLibrary}},
                      EntryCase{"NoStore", [](SaveCoefficients& t) { t.SpoilStore(); }, {kNoLibrary}},
                      EntryCase{"DefineTypeFails", [](SaveCoefficients& t) { t.RefuseTypes(); }, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kl58::test

namespace kl58::test {
namespace {

// What the operator reads and types is the same under any locale: the ctest entries that end in
// _ru_RU run this suite again with LC_ALL=ru_RU.UTF-8, where the toolkit makes the comma the
// process's decimal separator.
TEST_F(SaveCoefficients, NumbersReadAndTypedWithTheDecimalPointUnderAnyLocale)
{
    const char* all = std::getenv("LC_ALL");
    if (all && std::string(all) == "ru_RU.UTF-8") {
        ASSERT_STREQ(std::localeconv()->decimal_point, ",") << "the operator's locale is not in force";
    }
    SaveCalibration(u"12", {1.2241659580211, -13.3333333333333, 1.3, 28.5, 1.2, 31, 1.275, 29.25},
                    kLongAgo, true);
    OpenWindow();
    // Longer than the edit is wide: the beginning shows, not the tail.
    auto* a1 = ControlOf<QLineEdit>(Wnd(), IDC_COEFFICIENTS_A[0]);
    ASSERT_NE(a1, nullptr);
    EXPECT_EQ(Shown(IDC_COEFFICIENTS_A[0]), "1.2241659580211");
    EXPECT_GT(a1->fontMetrics().horizontalAdvance(a1->text()), a1->contentsRect().width());
    EXPECT_EQ(a1->cursorPosition(), 0);
    EXPECT_EQ(Shown(IDC_COEFFICIENTS_B[0]), "-13.3333333333333");
    EXPECT_EQ(Shown(IDC_RING1_RADIUS), "200");
    SaveScreenshot(Wnd(), "field_calib_133_long_coefficient.png");

    TypeText(IDC_COEFFICIENTS_A[1], "1.5");
    TypeText(IDC_COEFFICIENTS_B[1], " -0.25 ");
    TypeText(IDC_RING2_RADIUS, "99.5");
    Save();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{kWritten});
    const Loaded loaded = Load(u"12");
    EXPECT_EQ(loaded.values[2], 1.5);
    EXPECT_EQ(loaded.values[3], -0.25);
    EXPECT_EQ(loaded.values[0], 1.2241659580211);
    EXPECT_EQ(Wnd().m_ring2Radius, 99.5f);
    // Read back into the fields and shown again, in the same form.
    EXPECT_EQ(Shown(IDC_COEFFICIENTS_A[1]), "1.5");

    // A comma is no decimal separator here, under any locale: the field is refused.
    op.ForgetBoxes();
    TypeText(IDC_COEFFICIENTS_A[2], "1,5");
    Save();
    ASSERT_FALSE(op.Boxes().empty());
    EXPECT_EQ(op.Boxes()[0].text, "Введите число.");
}

}  // namespace
}  // namespace kl58::test
