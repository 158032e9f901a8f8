// kl58-sim: the simulated "КЛ-58-Р" and its winch behind a line (TCP, a serial device or a
// pseudo-terminal), for a host to be developed and tested against as against the real tool.
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/host_options.h"
#include "host/pass_outputs.h"
#include "host/stop_signal.h"
#include "simulator/line_endpoint.h"
#include "simulator/line_run.h"

namespace {

using kl58::sim::LineRunConfig;

constexpr int32_t DEFAULT_BAUD = 115200;
// Upper limit handed to run.Finish, so that a host that has stopped reading cannot hold up the
// exit for long.
constexpr int FLUSH_AT_END_MS = 2000;
constexpr int SIGNAL_POLL_MS = 20;
constexpr int EXIT_USAGE = 2;
// The tool's own pace standing in a ring, as in loghost's calibration (seconds between frames).
constexpr double SURFACE_FRAME_INTERVAL_S = 0.1;

const char* const USAGE =
    "usage: kl58-sim (--listen tcp:ADDR:PORT | --pty | --serial DEVICE [--baud N]) [OPTIONS]\n"
    "\n"
    "The simulated KL-58-R caliper and its winch behind a line, for a host to talk to as to the\n"
    "real tool (the protocol: docs/tool-line.md). The first line printed says where it listens;\n"
    "SIGINT or SIGTERM ends it, and it prints what it sent and every fault it put on the line.\n"
    "\n"
    "The line:\n"
    "  --listen tcp:ADDR:PORT  a TCP port, one host at a time (port 0: one the system chooses)\n"
    "  --pty                   a pseudo-terminal: its path is printed, the host opens it\n"
    "  --serial DEVICE         a serial device; --baud N its speed (default 115200)\n"
    "\n"
    "The hole, the tool and the pass (as loghost log takes them):\n"
    "  --number N        the tool's serial number, which sets its calibration (default 1)\n"
    "  --from M --to M   depth range of the pass, metres (default 950 to 1400)\n"
    "  --step M          depth step, metres (default 0.1)\n"
    "  --speed M/H       logging speed (default 1800 m/h): the tool's time between frames\n"
    "  --rate HZ         frames per second of wall-clock time; 0 as fast as the line takes them\n"
    "                    (default 0)\n"
    "  --lead-in N       frames at the first depth before the winch moves (default: as many as\n"
    "                    the driver's zero filters take to settle)\n"
    "  --bit-size MM     bit size of the hole (default 215.9)\n"
    "  --hole-seed N     the simulated borehole (default 1)\n"
    "  --tool-seed N     the simulated tool's noise (default 1)\n"
    "  --surface         the tool stands on the surface (calibration in rings), no pass\n"
    "\n"
    "Faults on the line, each counted at the end:\n"
    "  --bit-errors RATE        the chance that a bit is flipped, each way (0 to 1)\n"
    "  --drop-bytes RATE        the chance that a byte is lost, each way (0 to 1)\n"
    "  --fault-seed N           the faults' random sequence (default 1)\n"
    "  --cut-after SECONDS      the line is closed this long after it first opened, then a new\n"
    "                           connection is taken (serial and pty: the line is dead for 1 s)\n"
    "  --stall MS               the line carries nothing for MS ms once, at the middle of the pass\n"
    "  --power-cycle-after SECONDS  the tool loses its power this long after it first ran: it\n"
    "                           forgets its program and says hello with a new session\n"
    "\n"
    "While the line cannot carry frames, or the tool is not brought up, the winch goes on at the\n"
    "tool's own pace: the depths it passes then have no frame on the line.\n";

// The options of loghost log that describe the hole, the tool and the pass, read by its parser.
const std::set<std::string> PASS_OPTIONS = {"--number", "--rate",     "--from",      "--to",       "--step",
                                            "--speed",  "--lead-in",  "--bit-size",  "--hole-seed", "--tool-seed"};

// What the command line asks for. The address and port are used for Tcp only, the device and baud
// for Serial only. The line stays None until an option names one, and Parse lets that through only
// together with help.
struct SimOptions {
    enum class Line { None, Tcp, Pty, Serial } line = Line::None;
    std::string address;
    uint16_t port = 0;
    std::string device;
    int32_t baud = DEFAULT_BAUD;
    LineRunConfig run;
    bool help = false;
};

// The whole text must be a number: "1.5x" is refused because the parse stops before its end, and
// "inf" and "nan" are refused as not finite. A refused text may still have changed `out`, so
// callers must look at the result first.
bool ParseDouble(const std::string& text, double& out)
{
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && stop == text.data() + text.size() && std::isfinite(out);
}

// The type of `out` sets the range: for a uint16_t port, 65535 passes and 70000 is refused rather
// than wrapped. An unsigned type takes no minus sign, and no type takes spaces or a leading plus.
template <typename T>
bool ParseWhole(const std::string& text, T& out)
{
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && stop == text.data() + text.size();
}

bool ParseListen(const std::string& text, SimOptions& o)
{
    constexpr std::string_view PREFIX = "tcp:";
    if (!text.starts_with(PREFIX)) return false;
    const size_t colon = text.rfind(':');
    if (colon <= PREFIX.size()) return false;
    o.address = text.substr(PREFIX.size(), colon - PREFIX.size());
    o.line = SimOptions::Line::Tcp;
    return ParseWhole(text.substr(colon + 1), o.port);
}

bool ParseRate(const std::string& text, double& out) { return ParseDouble(text, out) && out >= 0.0 && out <= 1.0; }

// A session that differs from one start of the program to the next, as a real tool's does.
uint32_t FirstSession()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // The seconds and nanoseconds are cut to their low 32 bits. The process id goes into the upper
    // half, so that programs started at nearly the same time still tend to differ.
    return static_cast<uint32_t>(now.tv_sec * 1000003u) ^ static_cast<uint32_t>(now.tv_nsec) ^
           (static_cast<uint32_t>(getpid()) << 16);
}

// Takes the arguments without the program's name. A result of nullopt comes with `error` filled
// in. When an option is repeated the later one wins here, so "--pty --serial DEVICE" gives a
// serial line.
std::optional<SimOptions> Parse(const std::vector<std::string>& args, std::string& error)
{
    SimOptions o;
    // The pass options are gathered into a command line of their own for loghost's parser, which
    // is why it begins with a command word.
    std::vector<std::string> pass = {"log"};
    bool surface = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            // Help returns at once, before the check that a line was given, so it works alone.
            // Arguments after it are not looked at.
            o.help = true;
            return o;
        }
        if (a == "--pty") {
            o.line = SimOptions::Line::Pty;
            continue;
        }
        if (a == "--surface") {
            surface = true;
            continue;
        }
        // The options without a value have been dealt with above; from here on, each option uses
        // up the argument after it.
        if (!a.starts_with("--")) {
            error = "unexpected argument " + a;
            return std::nullopt;
        }
        if (i + 1 >= args.size()) {
            error = a + " needs a value";
            return std::nullopt;
        }
        // The value is taken as it stands, even if it starts with a dash, so a negative number can
        // be given. The index moves past it, and the loop does not read it as an option.
        const std::string& v = args[++i];
        bool good = true;
        // Only collected here, with the values unchecked: ParseHostOptions judges them once all
        // arguments have been read.
        if (PASS_OPTIONS.count(a)) {
            pass.push_back(a);
            pass.push_back(v);
        } else if (a == "--listen") {
            good = ParseListen(v, o);
        } else if (a == "--serial") {
            o.line = SimOptions::Line::Serial;
            o.device = v;
            good = !v.empty();
        } else if (a == "--baud") {
            good = ParseWhole(v, o.baud) && o.baud > 0;
        } else if (a == "--bit-errors") {
            good = ParseRate(v, o.run.bitErrorRate);
        } else if (a == "--drop-bytes") {
            good = ParseRate(v, o.run.dropByteRate);
        } else if (a == "--fault-seed") {
            good = ParseWhole(v, o.run.faultSeed);
        } else if (a == "--cut-after") {
            good = ParseDouble(v, o.run.cutAfterS) && o.run.cutAfterS >= 0.0;
        } else if (a == "--stall") {
            good = ParseWhole(v, o.run.stallMs) && o.run.stallMs > 0;
        } else if (a == "--power-cycle-after") {
            good = ParseDouble(v, o.run.powerCycleAfterS) && o.run.powerCycleAfterS >= 0.0;
        } else {
            error = "unknown option " + a;
            return std::nullopt;
        }
        if (!good) {
            error = "bad value for " + a + ": \"" + v + "\"";
            return std::nullopt;
        }
    }
    // Checked after the loop, so the line may be named anywhere among the options.
    if (o.line == SimOptions::Line::None) {
        error = "no line given: --listen tcp:ADDR:PORT, --pty or --serial DEVICE";
        return std::nullopt;
    }
    // Called even when no pass option was given, so that the defaults of the pass come from the
    // same parser as loghost's.
    const std::optional<kl58::host::HostOptions> h = kl58::host::ParseHostOptions(pass, error);
    if (!h) return std::nullopt;
    kl58::sim::LineToolConfig& tool = o.run.tool;
    tool.tool.serialNumber = h->number.value_or(kl58::host::DEFAULT_INSTRUMENT_NUMBER);
    tool.tool.noiseSeed = h->toolSeed;
    tool.hole.bitSizeMm = h->bitSizeMm;
    tool.hole.seed = h->holeSeed;
    // This replaces the whole plan, so the changes to single fields below must come after it or
    // they would be lost.
    tool.plan = kl58::host::PlanOfPass(*h);
    tool.plan.winchWaitsForFrames = false;  // no host holds the winch of a tool on a line
    tool.surface = surface;
    // On the surface the interval derived from the pass gives way to the tool's fixed pace: 0.1 s,
    // or ten frames per second of the tool's time.
    if (surface) tool.plan.frameIntervalS = SURFACE_FRAME_INTERVAL_S;
    tool.firstSession = FirstSession();
    o.run.rateHz = kl58::host::FeedRateHz(*h);
    return o;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string error;
    const std::optional<SimOptions> options = Parse(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "kl58-sim: %s\n%s", error.c_str(), USAGE);
        return EXIT_USAGE;
    }
    if (options->help) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    // Must exist before the endpoints, whose sockets, notifiers and timers depend on it. Help and
    // usage errors have returned by now and never need it.
    QCoreApplication app(argc, argv);
    std::unique_ptr<kl58::sim::LineEndpoint> endpoint;
    switch (options->line) {
    case SimOptions::Line::Tcp: endpoint = kl58::sim::MakeTcpEndpoint(options->address, options->port); break;
    case SimOptions::Line::Pty: endpoint = kl58::sim::MakePtyEndpoint(); break;
    case SimOptions::Line::Serial: endpoint = kl58::sim::MakeSerialEndpoint(options->device, options->baud); break;
    // Not reached after a successful Parse, since help has already returned; it keeps the switch
    // complete.
    case SimOptions::Line::None: return EXIT_USAGE;
    }
    // The endpoint is declared before the run and so is destroyed after it, which matters because
    // the run is given a reference to it.
    kl58::sim::LineRun run(options->run, *endpoint);
    std::string where;
    // A line that cannot be opened ends with status 1, apart from the 2 of a wrong command line,
    // so a script can tell them apart.
    if (!endpoint->Start(where, error)) {
        std::fprintf(stderr, "kl58-sim: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", where.c_str());
    // Standard output is buffered when it goes to a pipe. Without the flush, a program waiting to
    // read where the line is could wait forever.
    std::fflush(stdout);

    kl58::host::InstallStopSignals();
    QTimer stopPoll;
    // The signal is picked up by a timer on the event loop because Finish prints and flushes the
    // line, which a signal handler must not do. The captured locals stay alive, as main does not
    // return before exec does.
    QObject::connect(&stopPoll, &QTimer::timeout, [&] {
        const int signal = kl58::host::StopSignalArrived();
        if (signal == 0) return;
        // Stopped first, so that no later timeout can call Finish a second time.
        stopPoll.stop();
        std::printf("kl58-sim: stopped by signal %d\n", signal);
        run.Finish(FLUSH_AT_END_MS, stdout);
        QCoreApplication::exit(0);
    });
    stopPoll.start(SIGNAL_POLL_MS);
    run.Start();
    return QCoreApplication::exec();
}
