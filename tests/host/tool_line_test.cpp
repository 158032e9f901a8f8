// loghost log over a line: the tool is kl58-sim, a process of its own on TCP (127.0.0.1, a port
// the system chooses) or a pseudo-terminal, given the same hole, tool and pass as the host. A clean
// line gives what the in-process tool gives, byte for byte; with each fault of the line the pass
// completes, every row is the clean row or empty, and the host's counts agree with what kl58-sim
// says it did.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "host/host_home.h"
#include "simulator/line_client.h"

namespace kl58::test {
namespace {

// The pass, given to kl58-sim and to loghost alike; the log's date to loghost, as the LAS files are compared.
const std::vector<std::string> PASS = {"--from", "1000", "--to", "1060"};
const std::vector<std::string> DATE = {"--date", "12/25/2026"};
const std::string NULL_VALUE = "-999.25";

using Rows = std::map<std::string, std::vector<std::string>>;

Rows LasRows(const std::string& las)
{
    Rows rows;
    const size_t data = las.find("\n~A");
    if (data == std::string::npos) return rows;
    std::istringstream lines(las.substr(las.find('\n', data + 1) + 1));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream cells(line);
        std::string depth, cell;
        if (!(cells >> depth)) continue;
        while (cells >> cell) rows[depth].push_back(cell);
    }
    return rows;
}

bool AllNull(const std::vector<std::string>& cells)
{
    for (const std::string& c : cells) {
        if (c != NULL_VALUE) return false;
    }
    return true;
}

// The summary the host printed, from its head to its end.
std::string Summary(const std::string& out)
{
    const size_t from = out.find("summary:");
    const size_t to = out.find("\nline:");
    return from == std::string::npos ? std::string() : out.substr(from, to == std::string::npos ? std::string::npos : to + 1 - from);
}

// The host's counts of the line, from its "line:" report.
struct HostLine {
    int64_t frames = -1, dropped = -1, commands = -1, repeats = -1, reconnects = -1, bringUps = -1;
};

HostLine LineReport(const std::string& out)
{
    static const std::regex LINE(R"(line: (\d+) frames heard, (\d+) messages dropped .*, (\d+) commands, (\d+) of them repeated, (\d+) reconnects, (\d+) bring-ups)");
    std::smatch m;
    HostLine h;
    if (!std::regex_search(out, m, LINE)) return h;
    h = HostLine{std::stoll(m[1]), std::stoll(m[2]), std::stoll(m[3]), std::stoll(m[4]), std::stoll(m[5]), std::stoll(m[6])};
    return h;
}

int64_t Occurrences(const std::string& text, const std::string& what)
{
    int64_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct LineRun {
    ProgramRun host;
    std::map<std::string, int64_t> sent;  // kl58-sim's counts
};

class ToolLine : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (home) return;
        home = new HostHome;
        setUp = home->Calibr({"register"}).exitCode == 0 &&
                home->Loghost({"calibrate", "--number", "1"}).exitCode == 0;
        inProcess = home->Loghost(Joined(Joined({"log", "--las", "in.las", "--record", "in.tlm", "--no-png"}, PASS), DATE));
        clean = LasRows(home->Read("in.las"));
        cleanTcp = Run({"--listen", "tcp:127.0.0.1:0"}, {"--las", "tcp.las", "--record", "tcp.tlm"});
    }
    // kl58-sim on `line` with `simArgs` and the pass, loghost log over it with `hostArgs`.
    static LineRun Run(const std::vector<std::string>& simArgs, const std::vector<std::string>& hostArgs)
    {
        SimProcess sim(Joined(simArgs, PASS));
        LineRun r;
        r.host = home->Loghost(Joined(Joined(Joined({"log", "--link", sim.where, "--no-png"}, hostArgs), PASS), DATE));
        r.sent = sim.Stop();
        return r;
    }
    static void TearDownTestSuite()
    {
        delete home;
        home = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(setUp) << "the calibration library or the field calibration failed";
        ASSERT_EQ(inProcess.exitCode, 0) << inProcess.Transcript();
        ASSERT_FALSE(clean.empty());
    }

    static HostHome* home;
    static bool setUp;
    static ProgramRun inProcess;
    static Rows clean;
    static LineRun cleanTcp;
};

HostHome* ToolLine::home = nullptr;
bool ToolLine::setUp = false;
ProgramRun ToolLine::inProcess;
Rows ToolLine::clean;
LineRun ToolLine::cleanTcp;

TEST_F(ToolLine, CleanLineGivesWhatTheToolInTheHostGives)
{
    const LineRun pty = Run({"--pty"}, {"--las", "pty.las", "--record", "pty.tlm"});
    for (const auto& [name, r] : {std::pair<const char*, const LineRun&>{"tcp", cleanTcp}, {"pty", pty}}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(r.host.exitCode, 0) << r.host.Transcript();
        EXPECT_EQ(home->Read(std::string(name) + ".las"), home->Read("in.las"));
        EXPECT_EQ(home->Read(std::string(name) + ".tlm"), home->Read("in.tlm"));
        EXPECT_FALSE(Summary(inProcess.out).empty());
        EXPECT_EQ(Summary(r.host.out), Summary(inProcess.out));
        EXPECT_EQ(Occurrences(r.host.out, " is up: "), 1);
        const HostLine h = LineReport(r.host.out);
        EXPECT_EQ(h.frames, r.sent.at("frames-sent"));
        EXPECT_GT(h.frames, 0);
        EXPECT_EQ(h.dropped, 0);
        EXPECT_EQ(h.repeats, 0);
        EXPECT_EQ(r.sent.at("replies-repeated"), 0);
    }
}

struct Fault {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> happened;  // kl58-sim's counts that show the fault took place
    const char* rate = "200";           // the sim's frames a second: the faults that come with time fall within the pass
};

void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

class ToolLineFault : public ToolLine, public ::testing::WithParamInterface<Fault> {};


TEST_P(ToolLineFault, PutsNoWrongValueIntoTheLog)
{
    ASSERT_EQ(cleanTcp.host.exitCode, 0) << cleanTcp.host.Transcript();
    const LineRun r = Run(Joined({"--listen", "tcp:127.0.0.1:0", "--rate", GetParam().rate}, GetParam().args), {"--las", "fault.las"});
    const ProgramRun& run = r.host;
    const std::map<std::string, int64_t>& sent = r.sent;
    ASSERT_EQ(run.exitCode, 0) << run.Transcript();
    ASSERT_NE(run.out.find("summary:"), std::string::npos) << run.Transcript();
    for (const std::string& count : GetParam().happened) EXPECT_GT(sent.at(count), 0) << count;

    const Rows rows = LasRows(home->Read("fault.las"));
    ASSERT_FALSE(rows.empty());
    int64_t filled = 0;
    for (const auto& [depth, cells] : rows) {
        if (AllNull(cells)) continue;
        ++filled;
        ASSERT_TRUE(clean.count(depth)) << depth;
        EXPECT_EQ(cells, clean.at(depth)) << "row at " << depth << " m";
    }
    EXPECT_GT(filled, 0);

    const HostLine h = LineReport(run.out);
    // Every frame the tool put on the line undamaged came through, and no other.
    EXPECT_EQ(h.frames, sent.at("frames-sent") - sent.at("frames-damaged")) << run.out;
    EXPECT_EQ(h.dropped > 0, sent.at("messages-damaged") > 0) << run.out;
    EXPECT_EQ(h.reconnects, sent.at("cuts"));
    EXPECT_EQ(h.bringUps, sent.at("power-cycles") + 1) << run.Transcript();
    EXPECT_EQ(Occurrences(run.out, " is up: "), h.bringUps) << run.out;
    // Commands or replies lost on the way: each command taken once, none refused.
    EXPECT_EQ(sent.at("commands-taken"), h.commands);
    EXPECT_EQ(sent.at("commands-refused"), 0);
    EXPECT_GE(h.repeats, sent.at("replies-repeated"));
    if (sent.at("cuts") > 0) {
        EXPECT_TRUE(std::regex_search(run.err, std::regex(R"(line lost at \d+\.\d m, restored at \d+\.\d m)"))) << run.err;
    }
    if (sent.at("power-cycles") > 0) {
        EXPECT_NE(run.err.find("the tool lost its power at"), std::string::npos) << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    EachAndAll, ToolLineFault,
    ::testing::Values(Fault{"BitErrors", {"--bit-errors", "3e-5", "--fault-seed", "3"}, {"bits-flipped-to-host", "bits-flipped-from-host"}},
                      Fault{"LostBytes", {"--drop-bytes", "2e-4", "--fault-seed", "4"}, {"bytes-dropped-to-host", "bytes-dropped-from-host"}},
                      Fault{"Cut", {"--cut-after", "2.2"}, {"cuts"}},
                      Fault{"Stall", {"--stall", "500"}, {"stalls", "frames-unsent-stalled"}},
                      Fault{"PowerCycle", {"--power-cycle-after", "0.5"}, {"power-cycles"}},
                      Fault{"AllTogether",
                            {"--bit-errors", "1e-5", "--drop-bytes", "5e-5", "--fault-seed", "5", "--cut-after", "3.3",
                             "--stall", "400", "--power-cycle-after", "0.3"},
                            {"bits-flipped-to-host", "bytes-dropped-to-host", "cuts", "stalls", "power-cycles"},
                            // a second bring-up through all of them has time before the pass ends
                            "100"}),
    [](const ::testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

// Over a noisy line in both directions commands and replies are lost on the way: commands are sent
// again with their number, the tool answers a number it has seen with its earlier reply.
TEST_F(ToolLine, ACommandOrAReplyLostIsTakenOnce)
{
    const LineRun r = Run({"--listen", "tcp:127.0.0.1:0", "--bit-errors", "1e-4", "--fault-seed", "7"}, {"--las", "noisy.las"});
    const ProgramRun& run = r.host;
    const std::map<std::string, int64_t>& sent = r.sent;
    ASSERT_EQ(run.exitCode, 0) << run.Transcript();
    const HostLine h = LineReport(run.out);
    ASSERT_EQ(h.bringUps, 1);
    // Replies lost: the tool heard the command again and sent its reply again without taking it.
    EXPECT_GT(sent.at("replies-repeated"), 0);
    // Commands lost: sent again more often than the tool heard a number again.
    EXPECT_GT(sent.at("crc-errors-from-host") + sent.at("framing-errors-from-host") + sent.at("length-errors-from-host"), 0);
    EXPECT_GT(h.repeats, sent.at("replies-repeated"));
    EXPECT_EQ(sent.at("commands-taken"), h.commands);
}

// A tool that falls silent in the middle of its bring-up, its line still open: each command is
// sent a bounded number of times, then the bring-up fails with the tool's last word and nothing
// is logged.
TEST_F(ToolLine, ASilentToolFailsTheBringUpWithItsLastWord)
{
    SimProcess sim(Joined({"--listen", "tcp:127.0.0.1:0"}, PASS));
    std::thread hold([&sim] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        sim.Signal(SIGSTOP);
    });
    const ProgramRun run = home->Loghost(Joined(Joined({"log", "--link", sim.where, "--las", "silent.las", "--no-png"}, PASS), DATE));
    hold.join();
    sim.Signal(SIGCONT);
    const std::map<std::string, int64_t> sent = sim.Stop();
    EXPECT_NE(run.exitCode, 0) << run.Transcript();
    EXPECT_NE(run.err.find("the instrument did not start: no reply to a command sent 10 times; the tool "), std::string::npos)
        << run.Transcript();
    EXPECT_EQ(run.out.find(" is up: "), std::string::npos) << run.out;
    EXPECT_FALSE(std::filesystem::exists(home->Path("silent.las")));
    EXPECT_LT(sent.at("commands-taken"), cleanTcp.sent.at("commands-taken"));
}

}  // namespace
}  // namespace kl58::test
