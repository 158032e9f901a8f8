// The host's read of a stored calibration for the certificate: the same record the driver's Setup
// loads for the same number, and none for a number the driver refuses, even where the library
// holds a record under it (written by another client that does not keep the rule).
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <optional>
#include <string>

#include "host/calibration_store.h"
#include "support/calib_home.h"

namespace kl58::host {
namespace {

constexpr std::array<double, 8> kStored = {1.25, -3.5, 1.5, -4.0, 1.75, -4.5, 2.0, -5.0};  // a1, b1, ... b4
constexpr DATE kDate = 46000.5;

std::string Repeat(const std::string& piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

struct NumberCase {
    const char* name;
    std::string utf8;          // the number as the host holds it
    std::u16string stored;     // what the library's record is kept under
    bool read;                 // whether the host reads the record
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }

class StoredCalibrationRead : public test::ConnectedHome, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(StoredCalibrationRead, FollowsTheDriversNumberRule)
{
    const NumberCase& c = GetParam();
    SaveCalibration(c.stored, kStored, kDate, false);
    ASSERT_GE(Load(c.stored).select, 0) << "the library holds the record";

    const std::optional<StoredCalibration> read = ReadStoredCalibration(c.utf8);
    ASSERT_EQ(read.has_value(), c.read);
    if (!read) return;
    for (int arm = 0; arm < ARM_COUNT; ++arm) {
        EXPECT_EQ(read->coefficients.a[arm], kStored[2 * arm]) << "a" << arm + 1;
        EXPECT_EQ(read->coefficients.b[arm], kStored[2 * arm + 1]) << "b" << arm + 1;
    }
    // 46000.5: noon of the 46000th day after 30 December 1899.
    EXPECT_EQ(read->date, QDateTime(QDate(1899, 12, 30).addDays(46000), QTime(12, 0)));
}

// 99 Cyrillic letters are 198 bytes of UTF-8: the rule counts characters.
INSTANTIATE_TEST_SUITE_P(
    Numbers, StoredCalibrationRead,
    ::testing::Values(NumberCase{"NinetyNineCyrillicCharacters", Repeat("Ж", 99), std::u16string(99, u'Ж'), true},
                      NumberCase{"OneHundredCharacters", Repeat("7", 100), std::u16string(100, u'7'), false},
                      NumberCase{"CharacterOutsideCodePage1251", "12号", u"12号", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kl58::host
