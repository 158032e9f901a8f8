// A simulated "КЛ-58-Р" that a host talks to exactly as to the real tool: the host's send callback
// hands it every command (code, length, bytes), and the host asks it for the next telemetry frame
// as time passes and the tool moves along the hole. It checks the bring-up as the tool does: the
// mode word, the parameter block, "newpribor", each of the program lines (read by ImageChecker,
// every section's check record verified, the line count as the tool's program has it) and the two
// closing commands. Only a tool whose program arrived whole and correct streams frames; any fault
// puts it into Rejected with a message a person can act on, and only a correct upload recovers it.
//
// Frames: in normal and in arm-motion mode the tool sends code-9 frames whose words, run through
// the driver's conversion, give the radii the arms touch (in the hole, in a calibration ring or at
// their reach) in the tool's own instrument units, plus a little noise. With the coefficients of
// TrueCalibration() the driver's calibrated radii therefore come out at the true millimetres.
//
// Filter settling: the driver's zero filters start at 0 when the driver is created and reach the
// tool's zero readings as 1 - 0.9^n. The tool sends its zero readings as they are from the first
// frame on, so the first SettleFrames() frames a new driver takes carry the settling (radii too
// large and the tool current too low at first); a host that wants a clean log marks or skips them, one that wants everything
// keeps them.
//
// Threads: none of its own; one host thread drives it (send callback and NextFrame alike).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kl58r/tool_driver.h"
#include "kl58r/tool_protocol.h"
#include "simulator/arm_motor.h"
#include "simulator/borehole_model.h"
#include "simulator/frame_synthesis.h"
#include "simulator/image_checker.h"
#include "simulator/sim_random.h"
#include "simulator/tool_characteristics.h"

namespace kl58::sim {

enum class ToolState : int32_t {
    NoProgram,  // powered up: no program has been loaded yet; nothing streams
    Loading,    // "newpribor" came; program lines are arriving
    Loaded,     // the load end came and the program checked out; waiting for the finish
    Running,    // the program runs: frames stream
    Rejected,   // a command or an upload was wrong (Report() says what); nothing streams
};

const char* ToolStateName(ToolState state);

struct SimulatedToolConfig {
    std::string serialNumber = "1";  // sets the tool's calibration and reading levels
    uint64_t noiseSeed = 1;
    double radiusNoiseMm = 0.3;      // standard deviation of each arm reading
    ArmMotorConfig arms;
    bool armsOpenAtStart = true;     // logging can begin without an arm motion
};

class SimulatedTool {
public:
    // `hole` may be null (the tool on the surface: the arms read their reach); it must outlive the
    // tool otherwise.
    SimulatedTool(const SimulatedToolConfig& config, const BoreholeModel* hole);

    // One command as the host's send callback received it. Returns 1 when the tool took it, 0
    // when it refused it or found a fault in it (see Report()).
    int32_t Receive(int32_t code, int32_t length, const void* data);

    // Lets `timeStepS` seconds pass (the arms move, the readings drift), then, if the program is
    // running, measures at `depthM` (metres) and returns the frame, always with code FRAME_CODE.
    // Without a running program the time still passes and nothing is returned.
    std::optional<TelemetryFrame> NextFrame(double depthM, double timeStepS);

    // The current through the limit switch (float32), for the host's HostStatus at byte 4. High
    // while the motor moves the arms, below 100 once they stand at the stop, 0 with the motor off.
    float LimitSwitchCurrent() const { return m_motor.LimitSwitchCurrent(); }

    // In a calibration ring every arm that reaches it reads its radius (mm); the hole is ignored.
    void PlaceInRing(double radiusMm);
    void RemoveFromRing();

    // The supply fails and comes back: the program, the mode and the parameters are lost, the
    // motor stops where the arms stand; the tool's clock and the arms go on.
    void PowerCycle();

    ToolState State() const { return m_state; }
    bool Streaming() const { return m_state == ToolState::Running; }
    // What the tool last had to say: why it rejected a command, or that a program was loaded.
    const std::string& Report() const { return m_report; }
    // Every finding of the latest upload, in line order.
    const std::vector<ImageError>& UploadErrors() const { return m_uploadErrors; }
    int32_t Mode() const { return m_mode; }             // MODE_NORMAL or MODE_ARM_MOTION
    int32_t MotorDirection() const { return m_motor.Direction(); }
    double ArmReachMm() const { return m_motor.ReachMm(); }
    const ParamBlock& LastParameterBlock() const { return m_params; }
    const ToolCharacteristics& Characteristics() const { return m_traits; }
    const ToolCalibration& TrueCalibration() const { return m_traits.calibration; }
    // The radii (mm) the last frame stands for, noise included: the truth to compare a log with.
    const ArmRadii& LastRadiiMm() const { return m_lastRadii; }
    double TimeS() const { return m_timeS; }
    int64_t FramesSent() const { return m_framesSent; }
    int32_t UploadsCompleted() const { return m_uploads; }

    // Frames after which a newly created driver's zero filters are within 0.2 % of the readings.
    static int32_t SettleFrames();

private:
    int32_t Reject(std::string message);
    int32_t TakeMode(int32_t length, const uint8_t* bytes);
    int32_t TakeParams(int32_t length, const uint8_t* bytes);
    int32_t TakeLoadBegin(int32_t length, const uint8_t* bytes);
    int32_t TakeLine(int32_t length, const uint8_t* bytes);
    int32_t TakeLoadEnd(int32_t length, const uint8_t* bytes);
    int32_t TakeFinish(int32_t length, const void* data);
    // A command other than a program line while lines were expected ends the upload unfinished.
    void InterruptUpload(int32_t code);
    FrameBase Readings();
    ArmRadii MeasureRadii(double depthM);

    SimulatedToolConfig m_config;
    const BoreholeModel* m_hole;
    ToolCharacteristics m_traits;
    ArmMotor m_motor;
    SimRandom m_radiusNoise;
    SimRandom m_readingNoise;
    SimRandom m_motorNoise;

    ToolState m_state = ToolState::NoProgram;
    std::string m_report;
    int32_t m_mode;
    ParamBlock m_params{};
    std::optional<ImageChecker> m_checker;  // between "newpribor" and the load end
    std::vector<ImageError> m_uploadErrors;
    int32_t m_uploads = 0;

    std::optional<double> m_ringRadiusMm;
    double m_timeS = 0.0;
    std::optional<ReceiverFilters> m_receiver;  // set at the first frame
    ArmRadii m_lastRadii{};
    int64_t m_framesSent = 0;
};

}  // namespace kl58::sim
