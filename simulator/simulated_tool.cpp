#include "simulator/simulated_tool.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <string_view>

#include "kl58r/tool_protocol.h"
#include "measure/frame_converter.h"

namespace kl58::sim {
namespace {

constexpr std::string_view LOAD_BEGIN_TEXT = "newpribor";
constexpr uint8_t LOAD_END_BYTES[] = {0x01, 0x08, 0x09, 0x00};
constexpr int32_t MODE_WORD_BYTES = 4;  // then zero bytes up to MODE_COMMAND_LENGTH
constexpr int PARAM_WORDS = 5;
constexpr int PARAM_TAG_OFFSET = 10;

// Slow changes of the raw readings (counts) and their periods (seconds): temperature and the
// supply line move them over minutes, not from frame to frame.
constexpr double ZERO_DRIFT = 3.0;
constexpr double ZERO_DRIFT_PERIOD_S = 1800.0;
constexpr double CURRENT_ZERO_DRIFT = 2.0;
constexpr double CURRENT_ZERO_DRIFT_PERIOD_S = 2400.0;
constexpr double REFERENCE_DRIFT = 10.0;
constexpr double REFERENCE_DRIFT_PERIOD_S = 3000.0;
constexpr double SUPPLY_DRIFT = 5.0;
constexpr double SUPPLY_DRIFT_PERIOD_S = 600.0;
// Phases of the drifts, radians: apart, so that the readings do not move in step.
constexpr double ZERO_DRIFT_PHASE = 0.0;
constexpr double CURRENT_ZERO_DRIFT_PHASE = 1.0;
constexpr double REFERENCE_DRIFT_PHASE = 2.0;
constexpr double SUPPLY_DRIFT_PHASE = 3.0;
constexpr double READING_NOISE = 0.4;  // counts, standard deviation of w0, w5, w6 and w7

// The driver's filters are "settled" once what is left of their start at 0 is this share.
constexpr double SETTLE_RESIDUAL = 0.002;

constexpr uint64_t RADIUS_NOISE_STREAM = 1;
constexpr uint64_t READING_NOISE_STREAM = 2;
constexpr uint64_t MOTOR_NOISE_STREAM = 3;

std::string Hex(const uint8_t* bytes, int32_t length)
{
    std::string out;
    char two[4];
    for (int32_t i = 0; i < length; ++i) {
        std::snprintf(two, sizeof two, i ? " %02X" : "%02X", bytes[i]);
        out += two;
    }
    return out.empty() ? "nothing" : out;
}

std::string CodeText(int32_t code)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(code));
    return text;
}

std::string WrongLength(const char* command, int32_t length, int32_t expected)
{
    return std::string(command) + ": " + std::to_string(length) + " bytes, expected " +
           std::to_string(expected);
}

double Wave(double timeS, double periodS, double phase)
{
    return std::sin(2.0 * std::numbers::pi * timeS / periodS + phase);
}

}  // namespace

const char* ToolStateName(ToolState state)
{
    switch (state) {
    case ToolState::NoProgram: return "no program";
    case ToolState::Loading: return "loading";
    case ToolState::Loaded: return "loaded";
    case ToolState::Running: return "running";
    case ToolState::Rejected: return "rejected";
    }
    return "unknown";
}

SimulatedTool::SimulatedTool(const SimulatedToolConfig& config, const BoreholeModel* hole)
    : m_config(config),
      m_hole(hole),
      m_traits(CharacteristicsForSerial(config.serialNumber)),
      m_motor(config.arms, config.armsOpenAtStart),
      m_radiusNoise(DeriveSeed(config.noiseSeed, RADIUS_NOISE_STREAM)),
      m_readingNoise(DeriveSeed(config.noiseSeed, READING_NOISE_STREAM)),
      m_motorNoise(DeriveSeed(config.noiseSeed, MOTOR_NOISE_STREAM)),
      m_mode(MODE_NORMAL)  // the tool powers up measuring
{
}

int32_t SimulatedTool::SettleFrames()
{
    return static_cast<int32_t>(
        std::ceil(std::log(SETTLE_RESIDUAL) / std::log(1.0 - static_cast<double>(FILTER_FACTOR))));
}

int32_t SimulatedTool::Reject(std::string message)
{
    m_state = ToolState::Rejected;
    m_report = std::move(message);
    return 0;
}

void SimulatedTool::InterruptUpload(int32_t code)
{
    if (!m_checker) return;
    const int32_t lines = m_checker->LinesFed();
    m_checker.reset();
    Reject("program upload interrupted after " + std::to_string(lines) + " of " +
           std::to_string(PROGRAM_LINE_COUNT) + " lines by command " + CodeText(code));
}

int32_t SimulatedTool::Receive(int32_t code, int32_t length, const void* data)
{
    if (length < 0 || (length > 0 && !data)) {
        return Reject("command " + CodeText(code) + ": " + std::to_string(length) +
                      " bytes announced without data");
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (code != CMD_PROGRAM_LINE && code != CMD_LOAD_END) InterruptUpload(code);
    switch (code) {
    case CMD_MODE: return TakeMode(length, bytes);
    case CMD_PARAMS: return TakeParams(length, bytes);
    case CMD_LOAD_BEGIN: return TakeLoadBegin(length, bytes);
    case CMD_PROGRAM_LINE: return TakeLine(length, bytes);
    case CMD_LOAD_END: return TakeLoadEnd(length, bytes);
    case CMD_FINISH: return TakeFinish(length, data);
    default: return Reject("unknown command " + CodeText(code));
    }
}

int32_t SimulatedTool::TakeMode(int32_t length, const uint8_t* bytes)
{
    if (length != MODE_COMMAND_LENGTH) return Reject(WrongLength("mode command", length, MODE_COMMAND_LENGTH));
    const int32_t mode = ModeWordOf(bytes);
    if (mode != MODE_NORMAL && mode != MODE_ARM_MOTION) {
        return Reject("mode command: unknown mode word " + Hex(bytes, length));
    }
    for (int32_t i = MODE_WORD_BYTES; i < length; ++i) {
        if (bytes[i] != 0) return Reject("mode command: bytes after the mode word are not zero: " + Hex(bytes, length));
    }
    m_mode = mode;
    return 1;
}

int32_t SimulatedTool::TakeParams(int32_t length, const uint8_t* bytes)
{
    if (length != PARAM_BLOCK_LENGTH) return Reject(WrongLength("parameter block", length, PARAM_BLOCK_LENGTH));
    ParamBlock block{};
    for (int i = 0; i < PARAM_WORDS; ++i) block.words[i] = ParamWordOf(bytes, i);
    block.tag = bytes[PARAM_TAG_OFFSET];
    m_params = block;

    // The stop block (all zero) halts the motor in either mode.
    if (std::all_of(bytes, bytes + length, [](uint8_t b) { return b == 0; })) {
        m_motor.Drive(ARM_NONE);
        return 1;
    }
    if (m_mode != MODE_ARM_MOTION) return 1;  // measurement parameters: the motor stays as it is

    // In arm-motion mode words 0 and 1 carry the direction: both positive open, both negative close.
    const int16_t w0 = block.words[0];
    const int16_t w1 = block.words[1];
    if ((w0 > 0 && w1 < 0) || (w0 < 0 && w1 > 0)) {
        return Reject("parameter block: arm words 0 and 1 have opposite signs (" + std::to_string(w0) +
                      ", " + std::to_string(w1) + "): " + Hex(bytes, length));
    }
    m_motor.Drive(ArmDirectionOf(w0, w1));
    return 1;
}

int32_t SimulatedTool::TakeLoadBegin(int32_t length, const uint8_t* bytes)
{
    const std::string_view text(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    if (text != LOAD_BEGIN_TEXT) {
        return Reject("load announcement: expected \"newpribor\" (6E 65 77 70 72 69 62 6F 72), got " +
                      Hex(bytes, length));
    }
    // A new program replaces the running one: nothing streams until it has loaded.
    // The tool counts the lines too: a dropped or repeated zero word leaves every check sum intact.
    m_checker.emplace(PROGRAM_LINE_COUNT);
    m_uploadErrors.clear();
    m_state = ToolState::Loading;
    m_report = "loading the program";
    return 1;
}

int32_t SimulatedTool::TakeLine(int32_t length, const uint8_t* bytes)
{
    if (!m_checker) return Reject("program line " + Hex(bytes, length) + " outside an upload");
    const std::string_view line(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    if (m_checker->Feed(line)) return 1;
    // The tool reads on, so that the report can say how much else was wrong, but will not run it.
    const std::vector<ImageError>& errors = m_checker->Errors();
    if (m_state != ToolState::Rejected) Reject("program upload rejected: " + Describe(errors.front()));
    return 0;
}

int32_t SimulatedTool::TakeLoadEnd(int32_t length, const uint8_t* bytes)
{
    if (!m_checker) return Reject("load end outside an upload: " + Hex(bytes, length));
    if (length != static_cast<int32_t>(sizeof LOAD_END_BYTES) ||
        !std::equal(bytes, bytes + length, LOAD_END_BYTES)) {
        m_checker.reset();
        return Reject("load end: expected 01 08 09 00, got " + Hex(bytes, length));
    }
    m_checker->EndOfUpload();
    m_uploadErrors = m_checker->Errors();
    std::vector<ImageSection> sections = m_checker->Sections();
    const int32_t lines = m_checker->LinesFed();
    m_checker.reset();

    if (!m_uploadErrors.empty()) {
        const std::string more = m_uploadErrors.size() > 1
                                     ? " (and " + std::to_string(m_uploadErrors.size() - 1) + " more)"
                                     : "";
        m_state = ToolState::Rejected;
        m_report = "program upload rejected: " + Describe(m_uploadErrors.front()) + more;
        return 0;
    }
    for (const ImageSection& s : sections) {
        if (!s.verified) return Reject("program upload rejected: section at line " + std::to_string(s.headerLine) + " not verified");
    }
    if (sections.empty()) return Reject("program upload rejected: no sections");
    m_state = ToolState::Loaded;
    m_report = "program loaded: " + std::to_string(lines) + " lines, " + std::to_string(sections.size()) +
               " sections verified";
    return 1;
}

int32_t SimulatedTool::TakeFinish(int32_t length, const void* data)
{
    if (length != 0 || data) return Reject("finish: expected no payload, got " + std::to_string(length) + " bytes");
    if (m_state == ToolState::Rejected) return 0;  // the report of the fault stands
    if (m_state != ToolState::Loaded) {
        return Reject(std::string("finish without a loaded program (tool ") + ToolStateName(m_state) + ")");
    }
    m_state = ToolState::Running;
    ++m_uploads;
    return 1;
}

void SimulatedTool::PlaceInRing(double radiusMm)
{
    m_ringRadiusMm = radiusMm;
}

void SimulatedTool::RemoveFromRing()
{
    m_ringRadiusMm.reset();
}

void SimulatedTool::PowerCycle()
{
    m_state = ToolState::NoProgram;
    m_report = "powered up: no program";
    m_mode = MODE_NORMAL;
    m_params = ParamBlock{};
    m_checker.reset();
    m_uploadErrors.clear();
    m_motor.Drive(ARM_NONE);
}

FrameBase SimulatedTool::Readings()
{
    const double t = m_timeS;
    auto noise = [this] { return READING_NOISE * m_readingNoise.Normal(); };
    const double zero = m_traits.zeroCounts + ZERO_DRIFT * Wave(t, ZERO_DRIFT_PERIOD_S, ZERO_DRIFT_PHASE);
    const double currentZero = m_traits.currentZeroCounts +
                               CURRENT_ZERO_DRIFT * Wave(t, CURRENT_ZERO_DRIFT_PERIOD_S, CURRENT_ZERO_DRIFT_PHASE);
    const double reference = m_traits.referenceCounts +
                             REFERENCE_DRIFT * Wave(t, REFERENCE_DRIFT_PERIOD_S, REFERENCE_DRIFT_PHASE);
    // The supply reading stands on the current zero, as the driver reads it against it.
    const double supply = currentZero + m_traits.supplyCounts +
                          SUPPLY_DRIFT * Wave(t, SUPPLY_DRIFT_PERIOD_S, SUPPLY_DRIFT_PHASE);
    FrameBase base{};
    base.zero = RoundToWord(zero + noise());
    base.currentZero = RoundToWord(currentZero + noise());
    base.reference = RoundToWord(reference + noise());
    base.supply = RoundToWord(supply + noise());
    return base;
}

ArmRadii SimulatedTool::MeasureRadii(double depthM)
{
    ArmRadii wall;
    if (m_ringRadiusMm) {
        wall.fill(*m_ringRadiusMm);
    } else if (m_hole) {
        wall = m_hole->RadiiAt(depthM);
    } else {
        wall.fill(std::numeric_limits<double>::infinity());
    }
    ArmRadii read;
    for (int arm = 0; arm < ARM_COUNT; ++arm) {
        read[arm] = std::min(wall[arm], m_motor.ReachMm()) + m_config.radiusNoiseMm * m_radiusNoise.Normal();
    }
    return read;
}

std::optional<TelemetryFrame> SimulatedTool::NextFrame(double depthM, double timeStepS)
{
    m_timeS += timeStepS;
    m_motor.Step(timeStepS, m_motorNoise);
    if (m_state != ToolState::Running) {
        // In the hole the readings go on whether the tool sends them or not (it lost its program
        // on the way): what it sends at a depth does not depend on what it sent before.
        if (m_hole) {
            MeasureRadii(depthM);
            Readings();
        }
        return std::nullopt;
    }

    m_lastRadii = MeasureRadii(depthM);
    std::array<double, ARM_COUNT> units;
    for (int arm = 0; arm < ARM_COUNT; ++arm) {
        units[arm] = InstrumentUnits(m_traits.calibration, arm, m_lastRadii[arm]);
    }
    const FrameBase base = Readings();
    // The driver's filters are taken to stand at the readings already; see SettleFrames().
    if (!m_receiver) m_receiver = ReceiverFilters{static_cast<float>(base.zero), static_cast<float>(base.currentZero)};
    const TelemetryFrame frame = SynthesizeFrame(base, units, *m_receiver);
    TakeFrame(*m_receiver, frame);
    ++m_framesSent;
    return frame;
}

}  // namespace kl58::sim
