// loghost's option parser over any command line (the input's lines are the arguments): it either
// refuses with a message or hands back options a run can use as they are. Every depth it takes
// reads back to the same millimetres from its own three-decimal form.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "host/host_options.h"
#include "host/pass_steps.h"

using namespace kl58::host;

namespace {

// Depths read back exactly up to here (a thousand kilometres, beyond any well); past 2^53 / 1000
// metres a double no longer holds every millimetre.
constexpr int64_t ROUND_TRIP_LIMIT_MM = 1000000000;

// "-12.345" for -12345 mm.
std::string Metres(int64_t mm)
{
    const uint64_t magnitude = mm < 0 ? 0 - static_cast<uint64_t>(mm) : static_cast<uint64_t>(mm);
    std::string fraction = std::to_string(magnitude % 1000);
    fraction.insert(0, 3 - fraction.size(), '0');
    return (mm < 0 ? "-" : "") + std::to_string(magnitude / 1000) + "." + fraction;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> args = kl58::fuzz::SplitLines(data, size);

    for (const std::string& arg : args) {
        int64_t mm = 0;
        if (!ParseMillimetres(arg, mm) || std::llabs(mm) > ROUND_TRIP_LIMIT_MM) continue;
        int64_t again = 0;
        FUZZ_CHECK(ParseMillimetres(Metres(mm), again));
        FUZZ_CHECK(again == mm);
    }

    std::string error;
    const std::optional<HostOptions> options = ParseHostOptions(args, error);
    if (!options) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    const HostOptions& o = *options;
    if (o.command == HostCommand::Help) return 0;
    int64_t steps = 0;
    FUZZ_CHECK(PassSteps(o.fromMm, o.toMm, o.stepMm, steps));
    FUZZ_CHECK(steps >= 0);
    FUZZ_CHECK(o.stepMm != 0 && (o.toMm >= o.fromMm) == (o.stepMm > 0));
    FUZZ_CHECK(o.command != HostCommand::Replay || !o.recording.empty());
    const double rate = FeedRateHz(o);
    FUZZ_CHECK(std::isfinite(rate) && rate >= 0.0);
    FUZZ_CHECK(o.speedMPerH > 0.0 && o.bitSizeMm > 0.0 && o.ring1Mm > 0.0 && o.ring2Mm > 0.0);
    // The job's fields: within their ranges, and a repeat pass over depths of the main pass.
    const JobFields& j = o.job;
    FUZZ_CHECK(j.toleranceMm > 0.0 && j.toleranceMm <= MAX_TOLERANCE_MM);
    FUZZ_CHECK(!j.run || (*j.run >= 1 && *j.run <= MAX_RUN_NUMBER));
    FUZZ_CHECK(!j.elevationM || (std::isfinite(*j.elevationM) && !j.depthReference.empty()));
    if (j.repeat) {
        FUZZ_CHECK(o.command == HostCommand::Log && j.repeat->fromMm != j.repeat->toMm);
        for (const int64_t depth : {j.repeat->fromMm, j.repeat->toMm}) {
            FUZZ_CHECK(depth >= std::min(o.fromMm, o.toMm) && depth <= std::max(o.fromMm, o.toMm));
            FUZZ_CHECK((depth - o.fromMm) % o.stepMm == 0);
        }
    }
    return 0;
}
