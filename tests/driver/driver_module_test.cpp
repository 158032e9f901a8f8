// The module as a host sees it: loaded with dlopen, attached to a table of host-built records.
#include <gtest/gtest.h>

#include <cstring>

#include "kl58platform/code_page.h"
#include "measure/frame_converter.h"
#include "support/test_host.h"

namespace kl58 {
namespace {

using test::TestHost;

struct RowTexts {
    const char* name;
    const char* units;
    const char* format;
    const char* mnemonic;
    const char* unitCode;
    int32_t flags;
};

const RowTexts kRows[12] = {
    {"Ток", "усл.ед.", "%7.3f", "I", "UE", 0},
    {"Радиус1", "усл.ед.", "%7.3f", "CAL1$", "UE", 0},
    {"Радиус2", "усл.ед.", "%7.3f", "CAL2$", "UE", 0},
    {"Радиус3", "усл.ед.", "%7.3f", "CAL3$", "UE", 0},
    {"Радиус4", "усл.ед.", "%7.3f", "CAL4$", "UE", 0},
    {"Радиус1", "мм", "%5.1f", "CALI1", "MM", 8},
    {"Радиус2", "мм", "%5.1f", "CALI2", "MM", 8},
    {"Радиус3", "мм", "%5.1f", "CALI3", "MM", 8},
    {"Радиус4", "мм", "%5.1f", "CALI4", "MM", 8},
    {"Профиль1", "мм", "%5.1f", "PROF1", "MM", 0},
    {"Профиль2", "мм", "%5.1f", "PROF1", "MM", 0},
    {"Диаметр", "мм", "%5.1f", "CALI", "MM", 0},
};

template <typename T>
T At(const uint8_t* record, size_t offset)
{
    T value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

class Layout : public ::testing::TestWithParam<int32_t> {};

TEST_P(Layout, AttachWritesExactlyTheNamedBytes)
{
    const int32_t base = GetParam();
    TestHost host(base);
    // The byte image before Attach, string pointers included, to compare the untouched bytes.
    std::vector<uint8_t> before(host.TableBytes(), host.TableBytes() + host.TableSize());
    host.Attach();

    const uint8_t* bytes = host.TableBytes();
    EXPECT_EQ(At<int32_t>(bytes, 0), base + 12);
    EXPECT_EQ(At<int32_t>(bytes, 16), base);
    for (size_t i = 4; i < 40; ++i) {
        if (i >= 16 && i < 20) continue;
        EXPECT_EQ(bytes[i], before[i]) << "table byte " << i;
    }

    // Which bytes of a record the driver writes: 8..35, 48..55, 60..63, and the six strings at
    // 64..87, whose texts it assigns (each assignment stores a fresh copy).
    auto written = [](size_t b) {
        return (b >= 8 && b < 36) || (b >= 48 && b < 56) || (b >= 60 && b < 88);
    };
    const size_t records = static_cast<size_t>(base) + 12;
    for (size_t i = 0; i < records; ++i) {
        const size_t at = 40 + 112 * i;
        const uint8_t* r = bytes + at;
        const bool own = i >= static_cast<size_t>(base);
        for (size_t b = 0; b < 112; ++b) {
            if (own && written(b)) continue;
            EXPECT_EQ(r[b], before[at + b]) << "record " << i << " byte " << b;
        }
        if (!own) {
            EXPECT_STREQ(HostStringText(&host.Record(static_cast<int32_t>(i)).name), "");
            continue;
        }
        const RowTexts& row = kRows[i - static_cast<size_t>(base)];
        EXPECT_EQ(At<int32_t>(r, 8), 1);
        EXPECT_EQ(At<float>(r, 12), 100.0f);
        EXPECT_EQ(At<int32_t>(r, 16), 0);
        EXPECT_EQ(At<float>(r, 20), 250.0f);
        EXPECT_EQ(At<int32_t>(r, 24), 0);
        EXPECT_EQ(At<int32_t>(r, 28), 1);
        EXPECT_EQ(At<int32_t>(r, 32), 0);
        EXPECT_EQ(At<int32_t>(r, 48), row.flags);
        EXPECT_EQ(At<int32_t>(r, 52), 1);
        EXPECT_EQ(At<int32_t>(r, 60), -1);
        const HostChannelRecord& rec = host.Record(static_cast<int32_t>(i));
        // The records hold code page 1251, converted here independently of the driver.
        EXPECT_EQ(std::string(HostStringText(&rec.name)), platform::Cp1251(row.name));
        EXPECT_EQ(std::string(HostStringText(&rec.description)), platform::Cp1251(row.name));
        EXPECT_EQ(std::string(HostStringText(&rec.units)), platform::Cp1251(row.units));
        EXPECT_STREQ(HostStringText(&rec.format), row.format);
        EXPECT_STREQ(HostStringText(&rec.mnemonic), row.mnemonic);
        EXPECT_STREQ(HostStringText(&rec.unitCode), row.unitCode);
    }
    // "мм" in code page 1251 is EC EC.
    EXPECT_STREQ(HostStringText(&host.Record(base + 5).units), "\xEC\xEC");
}

INSTANTIATE_TEST_SUITE_P(Bases, Layout, ::testing::Values(0, 7));

// A host with channels of its own that passes no upstream values gets no array, not a crash; the
// same frame with them gets its array.
TEST(ModuleFrames, NullUpstreamWithChannelsBeforeTheDriverGivesNull)
{
    TestHost host(3);
    host.Attach();
    const TelemetryFrame frame = {{250, 420, 415, 430, 410, 620, 48, 151}};
    const std::vector<float> upstream = host.upstream;
    host.upstream.clear();  // passed as null
    EXPECT_TRUE(host.Frame(frame).empty());
    host.upstream = upstream;
    EXPECT_EQ(host.Frame(frame).size(), 3u + 13u);
}

// Replays a sequence of frames through the pure conversion, from filters at zero and with the
// coefficients at their initial zeros, and compares the module's cells with it.
TEST(ModuleFrames, CellsFollowTheConversionForBase0And7)
{
    const TelemetryFrame frames[] = {
        {{210, 300, 700, 1100, 650, 600, 50, 150}},
        {{199, 300, 700, 1100, 650, 600, 50, 150}},  // rejected: no state change
        {{250, 420, 415, 430, 410, 620, 48, 151}},
        {{250, 420, 415, 430, 410, 620, 48, 151}},
    };
    for (int32_t base : {0, 7}) {
        TestHost host(base);
        host.Attach();
        float zero = 0.0f, currentZero = 0.0f;
        const CalibCoefficients none = {};
        for (const TelemetryFrame& f : frames) {
            const std::vector<float> cells = host.Frame(f);
            if (!AcceptFrame(FRAME_CODE, f)) {
                EXPECT_TRUE(cells.empty());
                continue;
            }
            ConvertedFrame c;
            ASSERT_EQ(ConvertFrame(f, zero, currentZero, c), FrameOutcome::Converted);
            const CalibratedValues cal = ApplyCalibration(c.radii, none);
            ASSERT_EQ(cells.size(), static_cast<size_t>(base) + 13);
            int32_t count;
            std::memcpy(&count, &cells[0], sizeof count);
            EXPECT_EQ(count, base + 12);
            for (int32_t i = 0; i < base; ++i) {
                EXPECT_EQ(cells[1 + static_cast<size_t>(i)], host.upstream[static_cast<size_t>(i)]);
            }
            const float* own = &cells[static_cast<size_t>(base) + 1];
            EXPECT_EQ(own[0], c.toolCurrent);
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(own[1 + i], c.radii[i]);
                EXPECT_EQ(own[5 + i], cal.radii[i]);
            }
            EXPECT_EQ(own[9], cal.profile13);
            EXPECT_EQ(own[10], cal.profile24);
            EXPECT_EQ(own[11], cal.diameter);
        }
    }
}

TEST(ModuleFrames, AnyBytesAndAnyCodeNeverCrash)
{
    TestHost host(3);
    host.Attach();
    uint32_t seed = 12345;
    for (int n = 0; n < 20000; ++n) {
        TelemetryFrame f;
        for (int16_t& w : f.words) {
            seed = seed * 1103515245u + 12345u;
            w = static_cast<int16_t>(seed >> 16);
        }
        const int32_t code = (n % 3 == 0) ? FRAME_CODE : static_cast<int32_t>(seed);
        const std::vector<float> cells = host.Frame(f, code);
        if (!AcceptFrame(code, f)) {
            EXPECT_TRUE(cells.empty());
        }
    }
}

TEST(ModuleDrivers, TwoDriversKeepTheirOwnState)
{
    TestHost first(0);
    TestHost second(2);
    EXPECT_EQ(first.driver->GetTypeCode(), 0x0202);
    EXPECT_STREQ(HostStringText(first.driver->GetInstrumentNumber()), "");
    first.Attach();
    second.Attach();
    EXPECT_EQ(first.table->channelCount, 12);
    EXPECT_EQ(second.table->channelCount, 14);
    EXPECT_NE(first.driver->GetInstrumentNumber(), second.driver->GetInstrumentNumber());

    // Frames given to one driver move its filters only.
    const TelemetryFrame f = {{210, 300, 700, 1100, 650, 600, 50, 150}};
    for (int i = 0; i < 5; ++i) first.Frame(f);
    const std::vector<float> a = first.Frame(f);
    const std::vector<float> b = second.Frame(f);
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_NE(a[1], b[3]);  // tool current after six frames against after one
}

}  // namespace
}  // namespace kl58
