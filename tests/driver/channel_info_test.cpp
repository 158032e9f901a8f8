// The calibration text beside the first calibrated radius channel.
#include <gtest/gtest.h>

#include <vector>

#include "driver/caliper_driver.h"
#include "kl58platform/code_page.h"
#include "kl58platform/ole_date.h"
#include "support/own_driver.h"

namespace kl58 {
namespace {

class ChannelInfo : public ::testing::Test {
protected:
    std::string Info(int32_t id) { return platform::Utf8(HostStringText(driver->GetChannelInfo(id))); }
    // The two foreign channels come first, so row 5 of this driver is record 7 of the table.
    int32_t FirstCalibratedId() const { return table->records[2 + 5].id; }

    // Must stay declared before driver and table, which are initialised from it.
    test::OwnDriver own{nullptr, 2};  // two channels of earlier drivers before this one's
    CCaliperDriver* driver = own.driver;
    HostChannelTable* table = own.table;
};

TEST_F(ChannelInfo, TypedCoefficientsWithoutADateGiveTheEightLines)
{
    // All four a values come first, then the four b values.
    driver->m_coefficients = {{1.25, 1.3, 1.2, 1.275}, {30.0, 28.5, 31.0, 29.25}};
    driver->m_calibKind = 0;
    driver->m_calibDate.status = DATE_INVALID;
    // Without a valid date the text starts with the line break that otherwise follows the date.
    EXPECT_EQ(Info(FirstCalibratedId()),
              "\nРучной ввод коэффициентов\nRi = ai*ri + bi\nКалибровочные коэффициенты:\n"
              "Для r1: a1 = 1.25, b1 = 30\nДля r2: a2 = 1.3, b2 = 28.5\n"
              "Для r3: a3 = 1.2, b3 = 31\nДля r4: a4 = 1.275, b4 = 29.25");
}

TEST_F(ChannelInfo, OtherIdsGiveTheEmptyTextEvenRightAfterAFullOne)
{
    const HostString* first = driver->GetChannelInfo(FirstCalibratedId());
    EXPECT_NE(std::string(HostStringText(first)), "");
    // Row 5, the calibrated one, is left out.
    for (int32_t row : {0, 4, 6, 7, 8, 9, 10, 11}) {
        EXPECT_EQ(Info(table->records[2 + row].id), "") << "row " << row;
        // The earlier pointer now shows the empty text, so a caller has to copy the text before
        // asking again.
        EXPECT_STREQ(HostStringText(first), "");  // the one module text, rewritten
    }
    // The id is read at each call: a changed id is the one recognised.
    table->records[2 + 5].id = 9999;
    EXPECT_NE(Info(9999), "");
}

TEST_F(ChannelInfo, BeforeAnySetupNoDateIsClaimedAndAllCoefficientsAreZero)
{
    // Before Setup the line naming the kind of calibration is missing too.
    EXPECT_EQ(Info(FirstCalibratedId()),
              "\nRi = ai*ri + bi\nКалибровочные коэффициенты:\n"
              "Для r1: a1 = 0, b1 = 0\nДля r2: a2 = 0, b2 = 0\n"
              "Для r3: a3 = 0, b3 = 0\nДля r4: a4 = 0, b4 = 0");
}

TEST_F(ChannelInfo, AValidDateLeadsAndSixDigitsAreKept)
{
    driver->m_calibDate = {45658.75, DATE_VALID};
    driver->m_calibKind = 1;
    // Seven digits are rounded to six significant ones: 123456.7 appears as 123457.
    driver->m_coefficients.a[0] = 123456.7;
    driver->m_coefficients.b[0] = 0.5;
    const std::string text = Info(FirstCalibratedId());
    const std::string dateLine = "; Дата калибровки каверномера " + platform::FormatOleDate(45658.75);
    // The date has to fill everything before the first line break.
    EXPECT_EQ(text.substr(0, text.find('\n')), dateLine);
    EXPECT_NE(text.find("\nКалибровка в метрологии\n"), std::string::npos);
    EXPECT_NE(text.find("a1 = 123457, b1 = 0.5"), std::string::npos);
}

TEST(ChannelInfoModule, OneTextForEveryDriver)
{
    test::OwnDriver a, b;
    // Compares addresses, not contents: both drivers return the same object.
    EXPECT_EQ(a.driver->GetChannelInfo(1), b.driver->GetChannelInfo(2));
}

}  // namespace
}  // namespace kl58
