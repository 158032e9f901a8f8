// The command line of loghost: a command (log, calibrate, replay) and its options. Texts are
// UTF-8; depths are metres with at most three decimals and become whole millimetres.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hostio/host_language.h"
#include "hostio/job_header.h"
#include "hostio/las_writer.h"
#include "hostio/mnemonic_map.h"
#include "host/link_fault.h"

namespace kl58::host {

enum class HostCommand {
    Log,        // Setup, bring-up and a pass against the simulated tool
    Calibrate,  // field calibration of the simulated tool in two rings
    Replay,     // a recorded pass converted again
    Check,      // the after-survey check of the simulated tool in two rings
    Print,      // the log print of a job, from its folder
    Help,
};

struct HostOptions {
    HostCommand command = HostCommand::Help;
    std::filesystem::path module;  // empty: the one beside the host
    bool gui = false;         // the console window, with the driver's windows answered by the operator
    bool passAtStart = true;  // with --gui: a command was given, so the console starts the pass at once
    std::optional<HostLanguage> language;  // --lang; none: as the environment's locale asks
    std::optional<std::string> number;  // instrument number answered in Setup and calibration
    double rateHz = -1.0;               // frames per wall-clock second; negative: the default

    // The pass (log).
    int64_t fromMm = 950000;
    int64_t toMm = 1400000;
    int64_t stepMm = 100;
    double speedMPerH = 1800.0;
    int64_t leadInFrames = -1;  // negative: the simulated tool's settling frames

    // The simulated tool and hole.
    uint64_t holeSeed = 1;
    uint64_t toolSeed = 1;
    double bitSizeMm = 215.9;
    double ring1Mm = 200.0;
    double ring2Mm = 100.0;
    LinkFault fault;
    // The tool behind a line in place of the simulated tool in the host: "tcp:HOST:PORT" or a
    // serial device, empty for none.
    std::string link;
    int32_t baud = 115200;
    bool uncalibrated = false;  // log and replay without a usable calibration: raw curves only

    // Bounds of the log: depth rows in all, and the longest depth gap between two frames.
    int64_t maxRows = 2000000;
    int64_t maxGapMm = 100000;

    // Files.
    std::filesystem::path recording;  // replay: the file to read
    std::filesystem::path recordTo;   // log: where to record the raw telemetry (optional)
    std::filesystem::path las = "caliper.las";
    std::filesystem::path png = "caliper.png";  // empty: no plot
    std::filesystem::path pdf;                  // the log as PDF; empty: none
    std::filesystem::path certificate;          // calibrate: the certificate PDF; empty: none
    int scale = 200;                            // depth scale 1:scale of the PNG and PDF, 200 or 500
    double radiusMinMm = 50.0;                  // the radii track's scale
    double radiusMaxMm = 250.0;
    double casingMm = 0.0;                      // casing outer diameter for the annular volume; 0: none
    std::filesystem::path truth;
    TextEncoding encoding = TextEncoding::Ascii;
    LasWell well;  // date empty: the day of the run, or for a replay the day of the recording

    // The job (log and calibrate): the folder that keeps its files, and what its header adds to
    // the ~Well names.
    std::filesystem::path jobFolder;  // empty: no job
    JobFields job;
    // Put there by the job, not by the command line: the ~Parameter lines of its LAS files (empty:
    // the instrument and the bit size alone) and the client's curve names (null: none).
    std::vector<LasParameter> lasParameters;
    std::shared_ptr<const MnemonicMap> mnemonicMap;
    std::string jobPass;        // the pass of the job ("main"): its record is kept beside its LAS
    std::string moduleVersion;  // the driver module's, for the job's records
    // The valued options the command line gave ("--las", "--png"), in order.
    std::vector<std::string> given;
    bool Given(const std::string& option) const;
};

// The instrument number when none is given (and the recording names none).
inline constexpr const char* DEFAULT_INSTRUMENT_NUMBER = "1";
// Frames per second of wall-clock time with --gui when no rate is given: slow enough to watch.
inline constexpr double GUI_RATE_HZ = 10.0;

// The rate frames are fed at: the one given, else as fast as the host keeps up, or GUI_RATE_HZ
// with --gui.
double FeedRateHz(const HostOptions& options);

// Parses argv[1..]; nullopt with `error` set on a mistake.
std::optional<HostOptions> ParseHostOptions(const std::vector<std::string>& args, std::string& error);
const char* HostUsage();

// Depths, steps and gaps lie within this many millimetres of 0 (100 km).
inline constexpr int64_t MAX_DEPTH_MM = 100000000;
// The longest pass fed at a given rate: a day of wall-clock time.
inline constexpr double MAX_PASS_SECONDS = 86400.0;

// Metres as written ("950", "0.1", "-12.345") to whole millimetres; false for anything else or
// for more than three decimals, and for more than MAX_DEPTH_MM.
bool ParseMillimetres(const std::string& metres, int64_t& out);

}  // namespace kl58::host
