// The calibration info text: the eight-line example byte for byte, the first lines for each date
// status and kind, the %g of the coefficients, and its independence of the numeric locale.
#include "measure/calib_info_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "support/fixture_locale.h"
#include "kl58platform/code_page.h"

namespace kl58 {
namespace {

using platform::Cp1251;

const CalibCoefficients kExample = {{1.25, 1.3, 1.2, 1.275}, {30.0, 28.5, 31.0, 29.25}};

// Lines 3 to 8 of the text for kExample, UTF-8.
const std::string kExampleBody =
    "Ri = ai*ri + bi\n"
    "Калибровочные коэффициенты:\n"
    "Для r1: a1 = 1.25, b1 = 30\n"
    "Для r2: a2 = 1.3, b2 = 28.5\n"
    "Для r3: a3 = 1.2, b3 = 31\n"
    "Для r4: a4 = 1.275, b4 = 29.25";

TEST(CalibInfoText, TypedExampleByteForByte)
{
    const std::string text = BuildCalibInfoText(kExample, false, "", CALIB_KIND_TYPED);
    EXPECT_EQ(text, "\nРучной ввод коэффициентов\n" + kExampleBody);
    // The whole text has its place in the host's code page.
    const std::string host = Cp1251(text);
    ASSERT_GT(host.size(), 1u);
    EXPECT_EQ(static_cast<unsigned char>(host[1]), 0xD0u);  // 'Р' in code page 1251
    EXPECT_NE(text.back(), '\n');
}

TEST(CalibInfoText, FirstLinesByDateStatusAndKind)
{
    const std::string date = "01.01.2025 г. 18:00:00";
    struct Row {
        const char* name;
        bool dateValid;
        uint8_t kind;
        std::string head;  // UTF-8, what comes before kExampleBody
    };
    const Row rows[] = {
        {"no date, no kind", false, CALIB_KIND_NONE, "\n"},
        {"date, no kind", true, CALIB_KIND_NONE,
         "; Дата калибровки каверномера 01.01.2025 г. 18:00:00\n"},
        {"date, typed", true, CALIB_KIND_TYPED,
         "; Дата калибровки каверномера 01.01.2025 г. 18:00:00\nРучной ввод коэффициентов\n"},
        {"date, metrology", true, 7,
         "; Дата калибровки каверномера 01.01.2025 г. 18:00:00\nКалибровка в метрологии\n"},
        {"no date, metrology", false, 7, "\nКалибровка в метрологии\n"},
        {"no date, kind 1 is metrology too", false, 1, "\nКалибровка в метрологии\n"},
        {"no date, kind 0xFE is metrology too", false, 0xFE, "\nКалибровка в метрологии\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(BuildCalibInfoText(kExample, row.dateValid, date, row.kind),
                  row.head + kExampleBody);
    }
}

TEST(CalibInfoText, CoefficientsPrintAsPercentG)
{
    struct Row {
        double value;
        const char* printed;
    };
    const Row rows[] = {
        {123456.7, "123457"}, {0.5, "0.5"},          {0.0, "0"},          {30.0, "30"},
        {-2.25, "-2.25"},     {1234567.0, "1.23457e+06"}, {1e-5, "1e-05"}, {1.0 / 3.0, "0.333333"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.printed);
        const CalibCoefficients c = {{row.value, 0.0, 0.0, 0.0}, {0.0, 0.0, 0.0, row.value}};
        const std::string text = BuildCalibInfoText(c, false, "", CALIB_KIND_NONE);
        const std::string p = row.printed;
        EXPECT_NE(text.find("Для r1: a1 = " + p + ", b1 = 0\n"), std::string::npos) << text;
        EXPECT_NE(text.find("Для r4: a4 = 0, b4 = " + p), std::string::npos) << text;
    }
}

// The host's toolkit takes the numeric locale from the environment; a comma there must not reach
// the text.
TEST(CalibInfoText, IgnoresTheNumericLocale)
{
    test::ScopedLocale locale(LC_NUMERIC, test::GetFixtureLocale());
    if (!locale.ok()) GTEST_SKIP() << "localedef could not build the test locale";
    char printed[16];
    std::snprintf(printed, sizeof printed, "%g", 1.25);
    ASSERT_STREQ(printed, "1,25");  // the locale is in force
    EXPECT_EQ(BuildCalibInfoText(kExample, false, "", CALIB_KIND_TYPED),
              "\nРучной ввод коэффициентов\n" + kExampleBody);
}

}  // namespace
}  // namespace kl58
