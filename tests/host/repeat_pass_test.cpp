// The repeatability of two passes over the same simulated hole, logged by loghost and read back
// from their LAS files: with the same hole and another tool seed the passes differ by the tool's
// noise alone; with the repeat pass's depths 0.3 m off (a depth error of three steps) the hole's
// features no longer line up and the differences grow far beyond it.
#include "hostio/repeatability.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "host/host_home.h"
#include "hostio/las_test_reader.h"
#include "simulator/simulated_tool.h"

namespace kl58::test {
namespace {

constexpr const char* NUMBER = "5150";
constexpr int64_t COMMON_DEPTHS = 4001;  // 1000 to 1400 m in steps of 0.1 m
constexpr int64_t SHIFT_MM = 300;
constexpr int64_t SHIFT_STEPS = 3;
// The difference of two independent readings has sqrt(2) times the tool's noise; its mean
// absolute value is sqrt(2/pi) of that.
const double DIFFERENCE_SIGMA_MM = std::sqrt(2.0) * sim::SimulatedToolConfig{}.radiusNoiseMm;
const double EXPECTED_MEAN_MM = DIFFERENCE_SIGMA_MM * std::sqrt(2.0 / std::numbers::pi);
constexpr double LARGEST_IN_SIGMAS = 5.0;  // no noise difference of four thousand goes beyond this

// The rows of a LAS file as the comparison takes them: depths in mm, NULL as NaN.
std::vector<host::PassDepth> PassOf(const LasFile& las, int64_t shiftMm = 0)
{
    const std::vector<LasItem>& curves = las.items.at('C');
    auto column = [&curves](const std::string& mnemonic) {
        for (size_t i = 0; i < curves.size(); ++i) {
            if (curves[i].mnemonic == mnemonic) return i;
        }
        ADD_FAILURE() << "no curve " << mnemonic;
        return size_t{0};
    };
    auto value = [](const std::string& text) {
        return text == "-999.25" ? std::numeric_limits<double>::quiet_NaN() : std::stod(text);
    };
    const size_t diameter = column("CALI");
    std::vector<host::PassDepth> pass;
    for (const std::vector<std::string>& row : las.rows) {
        host::PassDepth d;
        d.depth = std::llround(std::stod(row[0]) * 1000.0) + shiftMm;
        d.diameterMm = value(row[diameter]);
        for (int arm = 0; arm < ARM_COUNT; ++arm) d.radiiMm[arm] = value(row[column("CALI" + std::to_string(arm + 1))]);
        pass.push_back(d);
    }
    return pass;
}

class RepeatPass : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        home = new HostHome;
        runs.push_back(home->Calibr({"register"}));
        runs.push_back(home->Loghost({"calibrate", "--number", NUMBER}));
        for (const char* seed : {"1", "2"}) {
            runs.push_back(home->Loghost({"log", "--number", NUMBER, "--from", "1000", "--to", "1400", "--hole-seed", "7",
                                          "--tool-seed", seed, "--las", std::string("pass") + seed + ".las", "--no-png"}));
        }
        main = ParseLas(home->Read("pass1.las"));
        repeat = ParseLas(home->Read("pass2.las"));
    }
    static void TearDownTestSuite()
    {
        delete home;
        home = nullptr;
    }
    void SetUp() override
    {
        for (const ProgramRun& run : runs) ASSERT_EQ(run.exitCode, 0) << run.Transcript();
    }

    static std::vector<const host::CurveAgreement*> Curves(const host::Repeatability& r)
    {
        return {&r.diameter, &r.radii[0], &r.radii[1], &r.radii[2], &r.radii[3]};
    }

    static HostHome* home;
    static std::vector<ProgramRun> runs;
    static LasFile main, repeat;
};

HostHome* RepeatPass::home = nullptr;
std::vector<ProgramRun> RepeatPass::runs;
LasFile RepeatPass::main, RepeatPass::repeat;

TEST_F(RepeatPass, TheSameHoleDiffersByTheToolsNoiseAlone)
{
    const host::Repeatability same = host::CompareRepeatPass(PassOf(main), PassOf(repeat));
    EXPECT_EQ(same.commonDepths, COMMON_DEPTHS);
    for (const host::CurveAgreement* c : Curves(same)) {
        EXPECT_EQ(c->depths, COMMON_DEPTHS);
        ASSERT_TRUE(c->meanAbsMm && c->largestAbsMm);
        // Two tools' noise, not one pass read twice, and no more than that noise.
        EXPECT_GT(*c->meanAbsMm, 0.5 * EXPECTED_MEAN_MM);
        EXPECT_LT(*c->meanAbsMm, 1.5 * EXPECTED_MEAN_MM);
        EXPECT_LT(*c->largestAbsMm, LARGEST_IN_SIGMAS * DIFFERENCE_SIGMA_MM);
    }
}

TEST_F(RepeatPass, APassShiftedByThreeStepsDiffersFarMore)
{
    const host::Repeatability same = host::CompareRepeatPass(PassOf(main), PassOf(repeat));
    const host::Repeatability shifted = host::CompareRepeatPass(PassOf(main), PassOf(repeat, SHIFT_MM));
    // The shifted pass's first three depths lie above the main pass: no depth of it to compare.
    EXPECT_EQ(shifted.commonDepths, COMMON_DEPTHS - SHIFT_STEPS);
    const auto sameCurves = Curves(same);
    const auto shiftedCurves = Curves(shifted);
    for (size_t i = 0; i < sameCurves.size(); ++i) {
        EXPECT_EQ(shiftedCurves[i]->depths, COMMON_DEPTHS - SHIFT_STEPS);
        ASSERT_TRUE(shiftedCurves[i]->meanAbsMm && shiftedCurves[i]->largestAbsMm);
        // Most of the interval is smooth hole, where the shift changes little: the mean grows by a
        // part, the largest difference (at a washout's edge) by tens of millimetres.
        EXPECT_GT(*shiftedCurves[i]->meanAbsMm, 1.2 * *sameCurves[i]->meanAbsMm) << "curve " << i;
        EXPECT_GT(*shiftedCurves[i]->largestAbsMm, 2.0 * LARGEST_IN_SIGMAS * DIFFERENCE_SIGMA_MM) << "curve " << i;
    }
}

}  // namespace
}  // namespace kl58::test
