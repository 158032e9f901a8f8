/*
 * Turns the argument list into a checked HostOptions, or into a single message saying what is
 * wrong. Reading comes first: options with a value are looked up in a table of setters that write
 * by reference into the options being built, while flags, the command word and the recording are
 * handled in the reading loop. Conditions that span several options wait until reading has ended,
 * so --from, --to and --step may come in any order. Those checks run in a fixed sequence, because
 * the repeat check divides by the step that the pass check puts in place.
 */
#include "host/host_options.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>

#include "host/pass_steps.h"
#include "host/ring_range.h"
#include "hostio/path_checks.h"
#include "kl58platform/c_numbers.h"
#include "kl58platform/code_page.h"
#include "kl58r/tool_protocol.h"

namespace kl58::host {
namespace {

constexpr double MM_PER_M = 1000.0;
constexpr double MAX_GAP_M = 1e7;  // a gap longer than any depth a recording can hold
constexpr int64_t MAX_LEAD_IN = 1000000000;  // frames: keeps the count of a pass far from overflow
constexpr double DECIMAL_SLACK = 1e-6;  // mm: what the conversion of a decimal may leave over

// The defaults and ranges quoted here are plain text, not built from the constants and field
// initialisers that set them, so a change to a default in HostOptions or to a limit has to be made
// here as well.
const char* const USAGE =
    "usage: loghost [--module PATH] [--gui] [--lang ru|en] COMMAND [OPTIONS]\n"
    "       loghost --gui [log] [OPTIONS]   the operator's console (with log: the pass starts at once)\n"
    "\n"
    "Commands:\n"
    "  log               set the instrument up, bring it up and log a pass of the simulated tool:\n"
    "                    LAS 2.0 file, PNG plot and summary\n"
    "  calibrate         field calibration of the simulated tool in two rings; prints and saves\n"
    "                    the coefficients\n"
    "  replay FILE       convert a recorded pass (raw telemetry) again: LAS, PNG and summary\n"
    "  check             after-survey check: the simulated tool in the two rings (--ring1,\n"
    "                    --ring2) with the coefficients in use, the residuals and the drift\n"
    "                    against the certificate's check kept in the job (--job); nothing saved\n"
    "  print             the log print of a job (--job DIR): DIR/log-print.pdf from its files\n"
    "\n"
    "Options:\n"
    "  --module PATH     driver module to load (default: the kl58r.so installed with loghost)\n"
    "  --gui             the operator's console for log (no command needed: the pass is started\n"
    "                    from the window); calibrate and replay show the driver's windows\n"
    "  --lang ru|en      the language of the documents and the console (default: Russian when\n"
    "                    LC_ALL, LC_MESSAGES or LANG, the first set, begins with \"ru\"); the\n"
    "                    terminal's messages are English\n"
    "  --number N        instrument number (log and calibrate: default 1; replay: the recording's)\n"
    "  --rate HZ         frames fed per second of wall-clock time; 0 as fast as the host keeps\n"
    "                    up (default 0, with --gui 10)\n"
    "  --from M --to M   depth range of the pass, metres (default 950 to 1400)\n"
    "  --step M          depth step, metres (default 0.1)\n"
    "  --speed M/H       logging speed (default 1800 m/h)\n"
    "  --lead-in N       frames the tool stands at the first depth before moving (default: as\n"
    "                    many as the driver's zero filters take to settle)\n"
    "  --bit-size MM     bit size of the hole (default 215.9)\n"
    "  --hole-seed N     the simulated borehole (default 1)\n"
    "  --tool-seed N     the simulated tool's noise (default 1)\n"
    "  --ring1 MM --ring2 MM  calibration ring radii, within the reach of the arms (default 200 and 100)\n"
    "  --las FILE        LAS output (default caliper.las)\n"
    "  --png FILE        plot output (default caliper.png); --no-png for none\n"
    "  --pdf FILE        the log as PDF as well (vector, at the depth scale)\n"
    "  --scale 200|500   depth scale of the plot and the PDF, 1:200 or 1:500 (default 200)\n"
    "  --radius-scale MIN,MAX  radii track scale in mm (default 50,250; diameters twice that)\n"
    "  --casing MM       casing outer diameter: the annular volume is ticked beside the hole's\n"
    "  --certificate FILE.pdf  calibrate: check the saved coefficients in the rings and write\n"
    "                    the calibration certificate\n"
    "  --record FILE     log: record the raw telemetry of the pass\n"
    "  --cp1251          LAS texts in code page 1251 instead of transliterated ASCII\n"
    "  --company, --well, --field, --location, --country, --service, --uwi TEXT\n"
    "  --date TEXT       the ~Well names and the log date\n"
    "  --truth FILE      log: what the simulated tool really measured, per frame, as CSV\n"
    "  --uncalibrated    log or replay without a usable calibration: the raw readings only, the\n"
    "                    millimetre curves NULL\n"
    "  --job DIR         log, calibrate, check, print: the folder of the job, with its header\n"
    "                    (job.json)\n"
    "  --run N           the run number\n"
    "  --engineer NAME, --witness NAME  the logging engineer and the client's witness\n"
    "  --depth-reference TEXT  what depths are measured from (e.g. KB)\n"
    "  --elevation M     the depth reference's elevation, metres (with --depth-reference)\n"
    "  --repeat FROM:TO  log: a repeat pass over these depths (metres, within the pass) after it\n"
    "  --mnemonics FILE  the client's curve names: lines of two names, the LAS file's and the\n"
    "                    client's ('#' starts a comment)\n"
    "  --tolerance MM    the most a ring residual of the check may be (default 0.5)\n"
    "  --ring1-id TEXT, --ring2-id TEXT  the calibration rings' marks\n"
    "  --paper a4|strip  the PDF log on A4 pages or on one strip (log: default strip; print:\n"
    "                    default a4)\n"
    "  --max-rows N      the most depth rows a log may have (default 2000000)\n"
    "  --max-gap M       the longest depth gap between two frames, metres (default 100)\n"
    "  --link tcp:HOST:PORT | DEVICE  the tool behind a line (kl58-sim, or a telemetry panel) in\n"
    "                    place of the simulated tool, for log, calibrate, check and the console;\n"
    "                    log records the pass as the tool passes --from to --to. --baud N the\n"
    "                    serial device's speed (default 115200)\n"
    "  --fault drop-line:N | alter-line:N\n"
    "                    for tests: damage program line N (0 to 619) of the first upload on its way\n";

// The whole text must be one number: from_chars stops at the first character it cannot use, so
// "12x" leaves stop short of end, and an empty text is an error. It ignores the locale, so the
// decimal sign is a point under a Russian locale too, and it takes no leading space or plus sign.
// It does read "inf" and "nan", which isfinite then refuses. `out` may already be written when the
// result is false.
bool ParseDouble(const std::string& text, double& out)
{
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, out);
    return error == std::errc() && stop == end && std::isfinite(out);
}

// from_chars accepts a minus sign for signed types only, so "-1" is refused here instead of
// wrapping round to a huge seed. A number beyond 64 bits is an error as well.
bool ParseUnsigned(const std::string& text, uint64_t& out)
{
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, out);
    return error == std::errc() && stop == end;
}

// "MIN,MAX" in mm, 0 <= MIN < MAX.
bool ParseRadiusScale(const std::string& text, double& lo, double& hi)
{
    const size_t comma = text.find(',');
    if (comma == std::string::npos) return false;
    // The text is split at the first comma, so "50,250,300" fails because "250,300" is not a
    // number. `lo` can be changed even when the result is false, which does no harm as the caller
    // then gives up the options altogether.
    return ParseDouble(text.substr(0, comma), lo) && ParseDouble(text.substr(comma + 1), hi) && lo >= 0.0 && lo < hi;
}

// Negative numbers are refused here, which keeps the negative defaults that mean "not given", such
// as that of leadInFrames, out of reach of the command line. Zero passes, so a caller that needs
// at least one checks for it.
bool ParseCount(const std::string& text, int64_t& out)
{
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, out);
    return error == std::errc() && stop == end && out >= 0;
}

// "FROM:TO" in metres, two different depths.
bool ParseInterval(const std::string& text, std::optional<DepthInterval>& out)
{
    // Both ends are read into a local interval first, so that `out` stays empty unless the whole
    // text is good. The ends may come in either order, since a repeat may run up or down the hole.
    const size_t colon = text.find(':');
    DepthInterval d;
    if (colon == std::string::npos || !ParseMillimetres(text.substr(0, colon), d.fromMm) ||
        !ParseMillimetres(text.substr(colon + 1), d.toMm) || d.fromMm == d.toMm) {
        return false;
    }
    out = d;
    return true;
}

}  // namespace

const char* HostUsage() { return USAGE; }

bool HostOptions::Given(const std::string& option) const
{
    // Looks for the option name with its dashes, as typed. This tells a value the user gave from a
    // default that happens to be equal, which the fields themselves cannot show.
    return std::find(given.begin(), given.end(), option) != given.end();
}

// The test is for a negative rate, not for zero: an explicit --rate 0 with --gui stays 0, as fast
// as the host keeps up, and only a rate left at its default of -1 becomes GUI_RATE_HZ.
double FeedRateHz(const HostOptions& o) { return o.rateHz >= 0.0 ? o.rateHz : o.gui ? GUI_RATE_HZ : 0.0; }

bool ParseMillimetres(const std::string& metres, int64_t& out)
{
    double value = 0.0;
    if (!ParseDouble(metres, value)) return false;
    // A decimal such as 1.005 has no exact binary form, so the product can miss the whole
    // millimetre by a tiny amount. Rounding and then comparing against the slack accepts that,
    // while 950.1234 gives 950123.4, is 0.4 off and is refused.
    const double mm = value * MM_PER_M;
    const double whole = std::round(mm);
    if (std::fabs(mm - whole) > DECIMAL_SLACK) return false;
    // This has to come before the cast, which is undefined for a value that int64_t cannot hold.
    // It also stops a product that overflowed to infinity: infinity minus infinity is NaN, which
    // passes the comparison above.
    if (std::fabs(whole) > static_cast<double>(MAX_DEPTH_MM)) return false;
    out = static_cast<int64_t>(whole);
    return true;
}

namespace {

// --step as given; its sign follows from --from and --to once both are read.
struct StepOption {
    // Positive as read, since the setter refuses zero and less. Only CheckPass gives the step its
    // direction.
    int64_t mm = 0;
    // While false, HostOptions keeps its own default step; without this flag the 0 above would
    // replace it.
    bool given = false;
};

using Setter = std::function<bool(const std::string&)>;
using OptionTable = std::map<std::string, Setter>;

// Readers of the common kinds of value into a field of the options.
Setter TextInto(std::string& field)
{
    // The setter keeps a reference to the field, so the options must outlive the table and must
    // not be moved while it is in use. An empty text is accepted here, unlike an empty path.
    return [&field](const std::string& v) { field = v; return true; };
}

Setter PathInto(std::filesystem::path& field)
{
    // An empty path is refused because an empty field already means "none" for several of the
    // outputs; leaving out the plot is done with --no-png.
    return [&field](const std::string& v) { field = v; return !v.empty(); };
}

Setter DepthInto(int64_t& field)
{
    return [&field](const std::string& v) { return ParseMillimetres(v, field); };
}

Setter PositiveInto(double& field)
{
    // Zero is refused too, so for --casing the field's 0, which means no casing, can come only
    // from leaving the option out.
    return [&field](const std::string& v) { return ParseDouble(v, field) && field > 0.0; };
}

// Any number, NaN too: CheckRings names the radii the arms reach.
Setter RingInto(double& field)
{
    return [&field](const std::string& v) {
        const auto [stop, error] = std::from_chars(v.data(), v.data() + v.size(), field);
        return error == std::errc() && stop == v.data() + v.size();
    };
}

// The module, the language and the instrument's number.
OptionTable HostValuedOptions(HostOptions& o)
{
    return {
        {"--module", PathInto(o.module)},
        {"--lang", [&o](const std::string& v) {
             HostLanguage language{};
             if (!ParseHostLanguage(v, language)) return false;
             o.language = language;
             return true;
         }},
        {"--number", [&o](const std::string& v) {
             // The driver and the calibration library keep the number in code page 1251.
             std::string cp1251;
             o.number = v;
             // Only the success of the conversion matters here; the converted text is dropped and
             // the number is kept in UTF-8. A character that code page 1251 lacks is thus reported
             // as a bad value at once, not later in the middle of a run.
             return !v.empty() && platform::Utf8ToCp1251(v, cp1251);
         }},
    };
}

// How a pass runs: its rows and depths, the simulated hole and tool, the rings.
OptionTable PassValuedOptions(HostOptions& o, StepOption& step)
{
    return {
        {"--max-rows", [&o](const std::string& v) { return ParseCount(v, o.maxRows) && o.maxRows > 0; }},
        {"--max-gap", [&o](const std::string& v) {
             double metres = 0.0;
             if (!ParseDouble(v, metres) || metres <= 0.0 || metres > MAX_GAP_M) return false;
             o.maxGapMm = static_cast<int64_t>(std::llround(metres * MM_PER_M));
             // The gap is rounded to whole millimetres, unlike a depth, which must already be
             // whole. A gap such as 0.0004 m is positive but rounds to 0, so the rounded value is
             // tested again.
             return o.maxGapMm > 0;
         }},
        {"--rate", [&o](const std::string& v) { return ParseDouble(v, o.rateHz) && o.rateHz >= 0.0; }},
        {"--from", DepthInto(o.fromMm)},
        {"--to", DepthInto(o.toMm)},
        {"--step", [&step](const std::string& v) { step.given = true; return ParseMillimetres(v, step.mm) && step.mm > 0; }},
        {"--speed", PositiveInto(o.speedMPerH)},
        {"--lead-in", [&o](const std::string& v) { return ParseCount(v, o.leadInFrames) && o.leadInFrames <= MAX_LEAD_IN; }},
        {"--bit-size", PositiveInto(o.bitSizeMm)},
        {"--hole-seed", [&o](const std::string& v) { return ParseUnsigned(v, o.holeSeed); }},
        {"--tool-seed", [&o](const std::string& v) { return ParseUnsigned(v, o.toolSeed); }},
        {"--ring1", RingInto(o.ring1Mm)},
        {"--ring2", RingInto(o.ring2Mm)},
    };
}

// The files a pass writes and how its picture is drawn.
OptionTable OutputValuedOptions(HostOptions& o)
{
    return {
        {"--las", PathInto(o.las)},
        {"--png", PathInto(o.png)},
        {"--record", PathInto(o.recordTo)},
        {"--pdf", PathInto(o.pdf)},
        {"--certificate", PathInto(o.certificate)},
        {"--truth", PathInto(o.truth)},
        {"--scale", [&o](const std::string& v) {
             // The text itself is compared, not a number, so "200.0" or "0200" is a bad value.
             if (v != "200" && v != "500") return false;
             o.scale = v == "200" ? 200 : 500;
             return true;
         }},
        {"--radius-scale", [&o](const std::string& v) { return ParseRadiusScale(v, o.radiusMinMm, o.radiusMaxMm); }},
        {"--casing", PositiveInto(o.casingMm)},
    };
}

// What the well is called and where it lies.
OptionTable WellValuedOptions(HostOptions& o)
{
    return {
        {"--company", TextInto(o.well.company)},
        {"--well", TextInto(o.well.well)},
        {"--field", TextInto(o.well.field)},
        {"--location", TextInto(o.well.location)},
        {"--country", TextInto(o.well.country)},
        {"--service", TextInto(o.well.serviceCompany)},
        {"--uwi", TextInto(o.well.uwi)},
        {"--date", TextInto(o.well.date)},
    };
}

// The job: its folder, the run, the people, the depth reference, the repeat and the check, the paper.
OptionTable JobValuedOptions(HostOptions& o)
{
    return {
        {"--job", PathInto(o.jobFolder)},
        {"--run", [&o](const std::string& v) {
             int64_t run = 0;
             // ParseCount lets 0 through, so the lower bound is checked here; the field is written
             // only once the number is known to be in range.
             if (!ParseCount(v, run) || run < 1 || run > MAX_RUN_NUMBER) return false;
             o.job.run = run;
             return true;
         }},
        {"--engineer", TextInto(o.job.engineer)},
        {"--witness", TextInto(o.job.witness)},
        {"--depth-reference", TextInto(o.job.depthReference)},
        {"--elevation", [&o](const std::string& v) {
             double metres = 0.0;
             // The limit is on the absolute value, so a reference below zero elevation is allowed.
             // That an elevation also needs a depth reference is left to CheckJob, because
             // --depth-reference may come later on the line.
             if (!ParseDouble(v, metres) || std::fabs(metres) > MAX_ELEVATION_M) return false;
             o.job.elevationM = metres;
             return true;
         }},
        {"--repeat", [&o](const std::string& v) { return ParseInterval(v, o.job.repeat); }},
        {"--mnemonics", PathInto(o.job.mnemonics)},
        {"--tolerance", [&o](const std::string& v) {
             return ParseDouble(v, o.job.toleranceMm) && o.job.toleranceMm > 0.0 && o.job.toleranceMm <= MAX_TOLERANCE_MM;
         }},
        {"--ring1-id", TextInto(o.job.ring1Id)},
        {"--ring2-id", TextInto(o.job.ring2Id)},
        {"--paper", [&o](const std::string& v) {
             PaperSize paper{};
             if (!ParsePaperName(v, paper)) return false;
             o.job.paper = paper;
             return true;
         }},
    };
}

// The line to a tool behind it, its speed and a fault put on it.
OptionTable LineValuedOptions(HostOptions& o)
{
    return {
        {"--link", TextInto(o.link)},
        {"--baud", [&o](const std::string& v) {
             uint64_t baud = 0;
             // The number is read in 64 bits and compared with INT32_MAX before it is narrowed, so
             // a too large speed is refused instead of turning into another one.
             if (!ParseUnsigned(v, baud) || baud == 0 || baud > INT32_MAX) return false;
             o.baud = static_cast<int32_t>(baud);
             return true;
         }},
        {"--fault", [&o](const std::string& v) {
             // ParseLinkFault reads the kind and the line number; the bound is added here, so that
             // the fault names a line the program has. Lines count from 0, hence the strict
             // comparison.
             return ParseLinkFault(v, o.fault) && o.fault.line < PROGRAM_LINE_COUNT;
         }},
    };
}

// The options that take a value, each with what reads it into `o`; false for a bad value.
OptionTable ValuedOptions(HostOptions& o, StepOption& step)
{
    OptionTable all;
    // Each table is copied out of the list, since the elements of an initializer list are const
    // and merge has to take nodes out of its argument. The copied setters still refer to the same
    // `o` and `step`.
    for (OptionTable table : {HostValuedOptions(o), PassValuedOptions(o, step), OutputValuedOptions(o),
                              WellValuedOptions(o), JobValuedOptions(o), LineValuedOptions(o)}) {
        // merge moves over only the entries whose name is not yet in `all` and leaves the rest
        // behind, so a table that is not empty afterwards holds a name used twice. In a build
        // without asserts the entry merged first would stay in force.
        all.merge(table);
        assert(table.empty() && "an option is in two tables");
    }
    return all;
}

// The command word; false with `error` set for an unknown one.
bool ReadCommand(const std::string& word, HostOptions& o, std::string& error)
{
    if (word == "log") {
        o.command = HostCommand::Log;
    } else if (word == "calibrate") {
        o.command = HostCommand::Calibrate;
    } else if (word == "replay") {
        o.command = HostCommand::Replay;
    } else if (word == "check") {
        o.command = HostCommand::Check;
    } else if (word == "print") {
        o.command = HostCommand::Print;
    } else {
        error = "unknown command " + word;
        return false;
    }
    return true;
}

// Help stands apart from the other two because it is no mistake, yet the options read so far may
// be incomplete and must skip every later check.
enum class ArgumentsRead { Complete, Help, Failed };

// Every argument into `o`, in order; --help ends the reading at once.
ArgumentsRead ReadArguments(const std::vector<std::string>& args, HostOptions& o, StepOption& step, std::string& error)
{
    const OptionTable valued = ValuedOptions(o, step);
    bool haveCommand = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            o.command = HostCommand::Help;
            return ArgumentsRead::Help;
        }
        if (a == "--gui") {
            o.gui = true;
        } else if (a == "--cp1251") {
            o.encoding = TextEncoding::Cp1251;
        } else if (a == "--uncalibrated") {
            o.uncalibrated = true;
        } else if (a == "--no-png") {
            // Acts in the order of the line: a --png after it sets a plot again, and a --no-png
            // after --png takes it away. It is noted in `given` although it takes no value, unlike
            // the other flags.
            o.png.clear();
            o.given.push_back(a);
        } else if (auto setter = valued.find(a); setter != valued.end()) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return ArgumentsRead::Failed;
            }
            o.given.push_back(a);
            // The next argument is taken as the value whatever it looks like, so negative depths
            // work, and "--las --png" reads "--png" as a file name. `a` still refers to the option
            // after ++i, so the message can name both.
            if (!setter->second(args[++i])) {
                error = "bad value for " + a + ": \"" + args[i] + "\"";
                return ArgumentsRead::Failed;
            }
        } else if (a.starts_with("--")) {
            error = "unknown option " + a;
            return ArgumentsRead::Failed;
        } else if (!haveCommand) {
            haveCommand = true;
            if (!ReadCommand(a, o, error)) return ArgumentsRead::Failed;
        } else if (o.command == HostCommand::Replay && o.recording.empty()) {
            // The recording is recognised by its place after the command word: `o.command` is Help
            // until that word is read. A second file, or a bare word after any other command,
            // falls through to the error below.
            o.recording = a;
        } else {
            error = "unexpected argument " + a;
            return ArgumentsRead::Failed;
        }
    }
    // The console needs no command: it starts idle and the operator starts the pass.
    if (!haveCommand && o.gui) o.command = HostCommand::Log;
    // Decides whether the console starts idle: "--gui" alone gives false, "--gui log" gives true,
    // although both end up with the command Log.
    o.passAtStart = haveCommand;
    if (!haveCommand && !o.gui) {
        error = "no command given";
        return ArgumentsRead::Failed;
    }
    return ArgumentsRead::Complete;
}

// The depth range, the step (signed by the direction of the pass), the rows it makes and the
// time it takes to feed; false with `error` set when the pass cannot be run.
bool CheckPass(HostOptions& o, const StepOption& step, std::string& error)
{
    if (step.given) o.stepMm = step.mm;
    if (o.fromMm == o.toMm) {
        error = "--from and --to are the same depth: a pass needs two";
        return false;
    }
    // The step takes the sign of the pass: from 1400 m to 950 m the default 100 mm becomes -100
    // mm. This must precede PassSteps, which gets the signed step.
    if (o.toMm < o.fromMm) o.stepMm = -o.stepMm;
    int64_t steps = 0;
    if (!PassSteps(o.fromMm, o.toMm, o.stepMm, steps)) {
        error = "the depth step does not divide the range from --from to --to";
        return false;
    }
    // A pass has one depth more than it has steps, hence >=. The default range of 450 m at 0.1 m
    // makes 4500 steps and 4501 depths, so --max-rows 4501 admits it and 4500 does not.
    if (o.command == HostCommand::Log && steps >= o.maxRows) {
        error = "the pass from --from to --to in steps of --step has " + std::to_string(steps + 1) +
                " depths, more than --max-rows " + std::to_string(o.maxRows);
        return false;
    }
    const double rate = FeedRateHz(o);
    // A negative lead-in means the tool's own settling count, which is not known here, so it
    // counts as 0 and the time below is then a lower estimate.
    const int64_t leadIn = o.leadInFrames >= 0 ? o.leadInFrames : 0;
    // Rate 0 sets no schedule, so it has no time limit, and testing it first also avoids dividing
    // by it. At 0.05 frames per second the default 4500 steps take 90000 s, over the 86400
    // allowed; at 10 they take 450 s.
    if (o.command == HostCommand::Log && rate > 0.0 &&
        (static_cast<double>(steps) + static_cast<double>(leadIn)) / rate > MAX_PASS_SECONDS) {
        error = "at " + platform::NumberTextG(rate, 6) + " frames per second the pass of " +
                std::to_string(static_cast<long long>(steps + leadIn + 1)) +
                " frames would take more than a day: give a higher --rate or a shorter pass";
        return false;
    }
    return true;
}

// Every output its own file, and none of them the recording being read.
bool CheckOutputFiles(const HostOptions& o, std::string& error)
{
    // Default names take part like given ones, so "--pdf caliper.las" is compared with the default
    // LAS path, and a message may name an option the user never typed.
    const std::pair<const char*, const std::filesystem::path*> outputs[] = {
        {"--las", &o.las},     {"--png", &o.png},         {"--pdf", &o.pdf},
        {"--record", &o.recordTo}, {"--truth", &o.truth}, {"--certificate", &o.certificate}};
    for (size_t i = 0; i < std::size(outputs); ++i) {
        if (outputs[i].second->empty() || WrittenDirectly(*outputs[i].second)) continue;
        if (!o.recording.empty() && SameFile(*outputs[i].second, o.recording)) {
            error = std::string(outputs[i].first) + " names the recording being read: " + o.recording.string();
            return false;
        }
        // Starting at i + 1 compares each pair once and never a file with itself.
        for (size_t j = i + 1; j < std::size(outputs); ++j) {
            if (!outputs[j].second->empty() && SameFile(*outputs[i].second, *outputs[j].second)) {
                error = std::string(outputs[i].first) + " and " + outputs[j].first + " name the same file " +
                        outputs[j].second->string();
                return false;
            }
        }
    }
    return true;
}

// The rings within the reach of the tool's arms.
bool CheckRings(const HostOptions& o, std::string& error)
{
    for (const auto& [name, radius] : {std::pair{"--ring1", o.ring1Mm}, std::pair{"--ring2", o.ring2Mm}}) {
        if (RingRadiusReachable(radius)) continue;
        error = std::string(name) + " " + platform::NumberTextG(radius, 6) +
                ": the tool's arms reach rings of " + RingRadiusRange() + " only; give a radius in that range";
        return false;
    }
    return true;
}

// The job's options: for log and calibrate; an elevation belongs to a depth reference; a repeat
// pass goes over depths of the main pass, so that the two have depths in common.
bool CheckJob(const HostOptions& o, std::string& error)
{
    // Comparing with a default JobFields covers the job options in one test, so a field added
    // there is covered too, provided its comparison includes it.
    if (o.command == HostCommand::Replay && (!o.jobFolder.empty() || o.job != JobFields{})) {
        error = "the job options (--job, --run, --engineer, --repeat, ...) are for log, calibrate, check and print, not replay";
        return false;
    }
    if (o.command == HostCommand::Print && o.jobFolder.empty()) {
        error = "print needs the job's folder: give --job DIR";
        return false;
    }
    // The overloads with an error code do not throw. A path that cannot be examined counts as not
    // existing and passes here, as does a folder that is still to be made.
    std::error_code unused;
    if (!o.jobFolder.empty() && std::filesystem::exists(o.jobFolder, unused) &&
        !std::filesystem::is_directory(o.jobFolder, unused)) {
        error = "--job names " + o.jobFolder.string() + ", which is no folder: name the job's folder (it is made if missing)";
        return false;
    }
    if (o.job.elevationM && o.job.depthReference.empty()) {
        error = "--elevation needs --depth-reference: say what the elevation is of (e.g. KB)";
        return false;
    }
    if (!o.job.repeat) return true;
    const DepthInterval& r = *o.job.repeat;
    if (o.command != HostCommand::Log) {
        error = "--repeat is for log: a repeat pass follows the main pass";
        return false;
    }
    // minmax returns references, which is fine here because they refer to fields of `o` and not to
    // temporaries. Sorting both ranges lets the main pass and the repeat each run in either
    // direction.
    const auto [top, bottom] = std::minmax(o.fromMm, o.toMm);
    if (std::min(r.fromMm, r.toMm) < top || std::max(r.fromMm, r.toMm) > bottom) {
        error = "--repeat FROM:TO must lie within the main pass from --from to --to";
        return false;
    }
    // Distances are counted from --from, not from zero, as the pass has its depths there. With
    // --from 950 and a step of 0.1 m, 1000.05 is 50050 mm away, leaves 50 and is refused. The sign
    // of the step does not matter, as only a zero remainder is asked for.
    if ((r.fromMm - o.fromMm) % o.stepMm != 0 || (r.toMm - o.fromMm) % o.stepMm != 0) {
        error = "--repeat FROM:TO must be depths of the main pass: whole steps of --step from --from";
        return false;
    }
    return true;
}

}  // namespace

std::optional<HostOptions> ParseHostOptions(const std::vector<std::string>& args, std::string& error)
{
    HostOptions o;
    StepOption step;
    const ArgumentsRead read = ReadArguments(args, o, step, error);
    // Returned before any check, so a request for help succeeds even when the options before it do
    // not fit together.
    if (read == ArgumentsRead::Help) return o;
    if (read == ArgumentsRead::Failed) return std::nullopt;
    if (o.command == HostCommand::Replay && o.recording.empty()) {
        error = "replay needs the recording to read";
        return std::nullopt;
    }
    // This can only be judged after reading, since --link may stand before or after the options it
    // excludes. An empty --link text counts as no line at all.
    if (!o.link.empty() && (o.command == HostCommand::Replay || !o.truth.empty() || o.fault.kind != LinkFaultKind::None)) {
        error = "--link takes a tool behind a line: a replay, --truth and --fault need the simulated tool in the host";
        return std::nullopt;
    }
    // The first check that fails ends the chain, so `error` holds its message alone. CheckPass
    // must stay ahead of CheckJob: until it has run, a --step from the command line is not yet in
    // o.stepMm, and the repeat would be measured against the default step.
    if (!CheckPass(o, step, error) || !CheckRings(o, error) || !CheckOutputFiles(o, error) || !CheckJob(o, error)) {
        return std::nullopt;
    }
    return o;
}

}  // namespace kl58::host
