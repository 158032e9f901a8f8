// loghost calibrate and check with the tool behind a line: kl58-sim on the surface (--surface) on
// TCP at 127.0.0.1 (a port the system chooses), put into the rings by the ring message.
//
// The line's calibration is compared with the in-process one of the same tool and seeds by the
// radii their coefficients give at both rings, not by the coefficients' digits: the simulated
// tool draws its noise per frame it measures, and behind a line it measures from its power-up on
// at its own pace (through the bring-up, the replies on their way, the frames held while it moves
// into a ring), so the frames a ring recording takes are other draws of the same noise. Each arm
// reading has a standard deviation of 0.3 mm; a ring's median of 513 readings about 0.017 mm, the
// difference of two such medians about 0.024 mm: 0.15 mm is six of them, a third of the tolerance
// the certificate holds a residual to.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "host/host_home.h"
#include "simulator/line_client.h"

namespace kl58::test {
namespace {

constexpr const char* NUMBER = "7";
constexpr const char* TYPE = "КЛ-58-Р";
constexpr std::array<double, 2> RINGS_MM = {200.0, 100.0};  // loghost's rings by default
constexpr double SAME_RADIUS_MM = 0.15;
// Frames a second of tool time: quick, and light enough for a machine of two cores.
const std::vector<std::string> SURFACE = {"--listen", "tcp:127.0.0.1:0", "--surface", "--tool-seed", "3", "--rate", "2000"};

struct Coefficients {
    std::array<double, 4> a{}, b{};
};

// The store's record of instrument NUMBER, as calibr shows it (c0 a1, c1 b1, c2 a2, ...).
Coefficients Stored(const HostHome& home)
{
    const ProgramRun shown = home.Calibr({"show", TYPE, NUMBER});
    Coefficients c;
    for (int i = 0; i < 8; ++i) {
        std::smatch m;
        const std::regex line("  c" + std::to_string(i) + R"( = (\S+))");
        if (!std::regex_search(shown.out, m, line)) {
            ADD_FAILURE() << "c" << i << " not shown:\n" << shown.Transcript();
            return c;
        }
        (i % 2 ? c.b : c.a)[i / 2] = std::stod(m[1].str());
    }
    return c;
}

std::vector<std::string> Tool(const char* number)
{
    std::vector<std::string> args = SURFACE;
    args.insert(args.end(), {"--number", number});
    return args;
}

class BenchLine : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        home = new HostHome;
        registered = home->Calibr({"register"});
        inProcess = home->Loghost({"calibrate", "--number", NUMBER, "--tool-seed", "3"});
        inProcessStored = Stored(*home);
        SimProcess sim(Tool(NUMBER));
        overLine = home->Loghost({"calibrate", "--number", NUMBER, "--link", sim.where, "--certificate", "line.pdf"});
        simCounts = sim.Stop();
        overLineStored = Stored(*home);
    }
    static void TearDownTestSuite()
    {
        delete home;
        home = nullptr;
    }
    void SetUp() override
    {
        ASSERT_EQ(registered.exitCode, 0) << registered.Transcript();
        ASSERT_EQ(inProcess.exitCode, 0) << inProcess.Transcript();
        ASSERT_EQ(overLine.exitCode, 0) << overLine.Transcript();
    }

    static inline HostHome* home = nullptr;
    static inline ProgramRun registered, inProcess, overLine;
    static inline Coefficients inProcessStored, overLineStored;
    static inline std::map<std::string, int64_t> simCounts;
};

TEST_F(BenchLine, CalibrationOverTheLineGivesTheRadiiOfTheCalibrationInTheHost)
{
    EXPECT_NE(overLine.out.find("tool placed in a ring of 200 mm"), std::string::npos) << overLine.out;
    EXPECT_NE(overLine.out.find("coefficients saved for instrument 7"), std::string::npos) << overLine.out;
    EXPECT_NE(overLine.out.find("certificate: line.pdf"), std::string::npos) << overLine.out;
    // The two bring-ups (the calibration's Setup, then the certificate's): 625 commands each.
    EXPECT_EQ(simCounts.at("commands-taken"), 2 * 625);
    EXPECT_EQ(simCounts.at("commands-refused"), 0);
    const Coefficients& host = inProcessStored;
    const Coefficients& line = overLineStored;
    for (int arm = 0; arm < 4; ++arm) {
        for (const double ring : RINGS_MM) {
            // The raw reading the host's calibration puts at the ring, through the line's.
            const double raw = (ring - host.b[arm]) / host.a[arm];
            EXPECT_NEAR(line.a[arm] * raw + line.b[arm], ring, SAME_RADIUS_MM) << "arm " << arm + 1 << ", ring " << ring;
        }
    }
}

// The check over the line: the tool whose calibration is stored passes; a tool of another serial
// number behind the line (another calibration of its own) fails it, with residuals far out.
TEST_F(BenchLine, CheckOverTheLineGivesTheVerdictOfItsFrames)
{
    struct Case {
        const char* toolNumber;
        bool pass;
    };
    for (const Case c : {Case{NUMBER, true}, Case{"8", false}}) {
        SCOPED_TRACE(std::string("tool ") + c.toolNumber);
        SimProcess sim(Tool(c.toolNumber));
        const ProgramRun check = home->Loghost({"check", "--number", NUMBER, "--link", sim.where});
        sim.Stop();
        ASSERT_EQ(check.exitCode, 0) << check.Transcript();
        EXPECT_NE(check.out.find(c.pass ? "  PASS (tolerance 0.5 mm)" : "  FAIL (tolerance 0.5 mm)"), std::string::npos)
            << check.out;
        const std::regex row(R"(\n  ([1-4])    ([12]) \(([0-9.]+) mm\)\s+([-0-9.]+)\s+([-0-9.]+)\s+([-+0-9.]+))");
        int rows = 0;
        double worst = 0.0;
        for (auto it = std::sregex_iterator(check.out.begin(), check.out.end(), row); it != std::sregex_iterator(); ++it, ++rows) {
            worst = std::max(worst, std::fabs(std::stod((*it)[6].str())));
        }
        EXPECT_EQ(rows, 8) << check.out;
        if (c.pass) {
            EXPECT_LT(worst, SAME_RADIUS_MM) << check.out;
        } else {
            EXPECT_GT(worst, 0.5) << check.out;
        }
    }
}

}  // namespace
}  // namespace kl58::test
