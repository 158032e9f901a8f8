/*
 * Stands the tool in a ring, has the driver convert its frames, and takes the median raw and
 * calibrated radius of each arm. A feeder hands frames to one callback that gathers the values,
 * while an event loop waits for enough of them, a cancel, a fault, a stopped feeder or the
 * timeout. The feeder is stopped first whatever the outcome, and only then is the outcome judged.
 */
#include "host/ring_check.h"

#include <vector>

#include "host/event_wait.h"
#include "host/frame_feeder.h"
#include "host/host_error.h"
#include "host/log_channels.h"
#include "kl58platform/c_numbers.h"

namespace kl58::host {
namespace {

constexpr int32_t RAW_TO_CALIBRATED_ROWS = ARM_COUNT;  // the raw radii R1..R4 stand just before the calibrated ones
constexpr std::chrono::milliseconds CHECK_TIMEOUT{120000};

}  // namespace

RingCheck CheckInRing(DriverSession& session, BenchTool& tool, double ringRadiusMm, double rateHz,
                      const CheckWatch& watch)
{
    const LogChannels channels = PickLogChannels(session.Table());
    // Below 4 the record of the first raw radius, firstCalibrated - 4, would be negative.
    if (!channels.HasCaliper() || channels.firstCalibrated < RAW_TO_CALIBRATED_ROWS) {
        throw HostError(OperatorText::Say("the driver shows no calibrated radii after Setup: the saved record was not loaded"));
    }
    tool.PlaceInRing(ringRadiusMm);
    RingCheck check;
    check.ringRadiusMm = ringRadiusMm;
    std::vector<std::vector<double>> raw(ARM_COUNT), calibrated(ARM_COUNT);
    const int64_t settle = sim::SimulatedTool::SettleFrames();
    int64_t converted = 0;
    const std::unique_ptr<FrameSource> source = tool.StandingFrames();
    const auto take = [&](const SourceFrame& f) {
        const ValueArray cells = session.Convert(0.0f, f.frameCode, f.frame);
        if (!cells) return;  // rejected by the driver, or not in normal mode: not a frame of the check
        // Settling frames are counted but not kept. The second test drops what a batch brings
        // beyond CHECK_FRAMES, so the medians rest on exactly that many.
        if (++converted <= settle || check.frames >= CHECK_FRAMES) return;
        for (int arm = 0; arm < ARM_COUNT; ++arm) {
            const int32_t record = channels.firstCalibrated + arm;
            // Record n is in cell n + 1. With firstCalibrated 4, arm 0 takes its raw radius from
            // cell 1 and its calibrated one from cell 5.
            raw[arm].push_back(cells.get()[1 + record - RAW_TO_CALIBRATED_ROWS]);
            calibrated[arm].push_back(cells.get()[1 + record]);
        }
        ++check.frames;
    };
    FrameFeeder feeder(*source, tool.FeedRateHz(rateHz), take, [&] { session.Link().UpdateStatus(); });
    feeder.FeedInBulk([&](std::span<const SourceFrame> frames) {
        for (const SourceFrame& f : frames) take(f);
    });
    feeder.Start();
    bool cancelled = false;
    const bool done = RunEventsUntil(
        [&] {
            if (watch.taken) watch.taken(check.frames);
            cancelled = watch.cancelled && watch.cancelled();
            return cancelled || feeder.Stopped() || check.frames >= CHECK_FRAMES || !tool.PlacementFault().Empty();
        },
        CHECK_TIMEOUT);
    feeder.Stop();
    // Asked first, so a cancel is reported as one even when a fault came with it.
    if (cancelled) {
        tool.RemoveFromRing();
        throw CheckCancelled();
    }
    if (feeder.Error()) std::rethrow_exception(feeder.Error());
    if (!tool.PlacementFault().Empty()) throw HostError(OperatorText::Say("the check in the ring failed: %1").Arg(tool.PlacementFault()));
    // A feeder that stopped early also ends the wait with `done` true, hence the count is tested
    // as well.
    if (!done || check.frames < CHECK_FRAMES) {
        throw HostError(OperatorText::Say("the check in the ring of %1 mm got %2 of %3 frames in normal mode")
                            .Arg(platform::NumberTextFixed(ringRadiusMm, 1))
                            .Arg(check.frames)
                            .Arg(CHECK_FRAMES));
    }
    for (int arm = 0; arm < ARM_COUNT; ++arm) {
        check.rawMedian[arm] = CalibrationMedian(raw[arm]);
        check.calibratedMedianMm[arm] = CalibrationMedian(calibrated[arm]);
    }
    tool.RemoveFromRing();
    return check;
}

}  // namespace kl58::host
