// kl58r-demo: loads a driver module, attaches it to a channel table with a depth channel of the
// host's own before the driver's records, prints the driver's channels, runs the bring-up
// through a recording send callback and converts a few frames of a simulated pass.
#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "kl58platform/code_page.h"
#include "kl58r/tool_driver.h"

namespace {

// The send callback gets no context pointer, so its tallies live at file scope, where main reads
// them. The map keeps the codes sorted for the printout.
std::map<int32_t, int> g_commands;  // code -> count
int g_sent = 0;
size_t g_payloadBytes = 0;

int32_t CountingSend(int32_t code, int32_t length, const void*)
{
    ++g_commands[code];
    ++g_sent;
    g_payloadBytes += static_cast<size_t>(length);
    return 1;
}

// Takes the text between the first marker and the next NUL. A file that cannot be opened reads as
// empty and gives the same answer as one without a marker; with no NUL after the marker, substr
// stops at the end of the file.
std::string VersionOf(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string marker = "KL58R-VERSION: ";
    const size_t at = bytes.find(marker);
    if (at == std::string::npos) return "(no version in the file)";
    const size_t end = bytes.find('\0', at);
    return bytes.substr(at + marker.size(), end - at - marker.size());
}

std::string Text(const HostString& s) { return kl58::platform::Utf8(HostStringText(&s)); }

// Frame words for arm readings that scale to `radius` (instrument units) against a reference of
// 600 and a zero of 50, with a supply current near the nominal.
TelemetryFrame FrameFor(const double radius[4])
{
    TelemetryFrame f = {{220, 0, 0, 0, 0, 600, 50, 150}};
    for (int i = 0; i < 4; ++i) {
        // Zero to reference spans 600 - 50 = 550 for a radius of 100, hence 5.5 per unit: 100
        // gives 600, 112 gives 666, and 100.5 gives 602.75, rounded to 603.
        f.words[1 + i] = static_cast<int16_t>(std::lround(50 + radius[i] * 5.5));
    }
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : "build/lib/kl58r.so";
    // RTLD_NOW resolves the module's functions at once, so a missing one is reported here and not
    // at some later call.
    void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "kl58r-demo: cannot load %s: %s\n", path, dlerror());
        return 1;
    }
    auto create = reinterpret_cast<CreateInstanceFn>(dlsym(module, "CreateInstance"));
    if (!create) {
        std::fprintf(stderr, "kl58r-demo: %s exports no CreateInstance\n", path);
        return 1;
    }
    std::printf("module  %s\nversion %s\n", path, VersionOf(path).c_str());

    constexpr int32_t base = 1;  // the host's depth channel comes first
    // Room for the host's record and twelve of the driver's. The vector zeroes the bytes, so
    // records nobody fills, record 0 among them, are still in a known state for the loop that
    // frees the strings.
    std::vector<uint8_t> storage(offsetof(HostChannelTable, records) +
                                 (base + 12) * sizeof(HostChannelRecord));
    auto* table = reinterpret_cast<HostChannelTable*>(storage.data());
    table->firstChannel = base;
    HostStatus status = {};

    auto* driver = reinterpret_cast<IToolDriver*>(create());
    if (!driver) {
        std::fprintf(stderr, "kl58r-demo: CreateInstance returned null\n");
        return 1;
    }
    const int32_t attached = driver->Attach(table, &status, CountingSend);
    std::printf("type code 0x%04X, attach status %d, instrument number \"%s\"\n\n",
                driver->GetTypeCode(), attached, Text(*driver->GetInstrumentNumber()).c_str());

    std::printf("%-4s %-10s %-8s %-7s %-6s %-4s %-5s %s\n", "rec", "name", "units", "format",
                "mnem", "code", "flags", "on");
    // channelCount is used as an end index that counts the host's record too, not as the number of
    // driver channels.
    for (int32_t i = base; i < table->channelCount; ++i) {
        const HostChannelRecord& r = table->records[i];
        std::printf("%-4d %-10s %-8s %-7s %-6s %-4s %-5d %d\n", i, Text(r.name).c_str(),
                    Text(r.units).c_str(), Text(r.format).c_str(), Text(r.mnemonic).c_str(),
                    Text(r.unitCode).c_str(), r.flags, r.enabled);
    }

    driver->StartMeasurement();
    int steps = 0;
    // g_sent tells whether a step did anything: if three calls send and the fourth does not, the
    // loop ends with steps at 3. This relies on commands going out inside Advance; the limit of
    // 10000 ends a sequence that never goes quiet.
    for (; steps < 10000; ++steps) {
        const int before = g_sent;
        driver->Advance(1);  // the host paces the sequence: one step per command dealt with
        if (g_sent == before) break;
    }
    std::printf("\nbring-up from the parameter block: %d Advance steps, %zu payload bytes\n", steps,
                g_payloadBytes);
    for (const auto& [code, count] : g_commands) {
        std::printf("  command 0x%02X '%c' x %d\n", code, static_cast<char>(code), count);
    }

    std::printf("\n%7s %8s %8s %8s %8s %8s %8s\n", "depth", "current", "R1", "R2", "R3", "R4",
                "diam");
    for (int n = 0; n < 12; ++n) {
        const double depth = 1000.0 + 0.1 * n;
        // Frames 6 to 8, at depths 1000.6 to 1000.8, widen the first and third arms to 112 and
        // 111.
        const double washout = n >= 6 && n < 9 ? 12.0 : 0.0;
        const double radius[4] = {100 + washout, 101, 99 + washout, 100.5};
        const TelemetryFrame frame = FrameFor(radius);
        const float upstream[base] = {static_cast<float>(depth)};
        float* cells = driver->ProcessFrame(upstream, FRAME_CODE, &frame);
        if (!cells) {
            std::printf("%7.1f rejected\n", depth);
            continue;
        }
        // Record i has its value at cells[1 + i]: the depth is cells[1] and the driver's first
        // value cells[2]. own[11] is therefore cells[13], the value of the twelfth driver record.
        const float* own = cells + base + 1;
        std::printf("%7.1f %8.3f %8.3f %8.3f %8.3f %8.3f %8.1f\n", cells[1], own[0], own[1], own[2],
                    own[3], own[4], own[11]);
        std::free(cells);
    }
    std::printf("(calibrated channels read 0 mm until coefficients are loaded for an instrument)\n");

    // The driver goes before the table's strings are freed, so it cannot use them afterwards. The
    // loop covers the whole capacity, whatever channelCount says.
    driver->Destroy();
    for (int32_t i = 0; i < base + 12; ++i) {
        HostChannelRecord& r = table->records[i];
        for (HostString* s : {&r.name, &r.units, &r.format, &r.mnemonic, &r.unitCode, &r.description}) {
            HostStringFree(s);
        }
    }
    return 0;
}
