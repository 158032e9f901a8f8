// The row reducer halving its resolution: a reducer of four one-metre bins fed rows across the
// surface (negative depths above it), so that neighbouring bins merge in pairs twice. Each bin is
// fed two rows of different values, so a merge that takes the wrong end of a bin shows, and NULLs
// stand in the first and in the second bin of a pair.
#include "hostio/row_reducer.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace kl58::host {
namespace {

constexpr double NONE = std::numeric_limits<double>::quiet_NaN();

// R1 as given, R2 NULL when asked, R3 and R4 fixed.
CaliperRow Row(double depthM, double r1, bool r2Null = false)
{
    return CaliperRow{depthM, {r1, r2Null ? NONE : 100.0, 100.0, 100.0}, 200.0};
}

struct Expected {
    double topM;
    float r1Lo;
    float r1Hi;
    bool r2Null;
};

void ExpectBins(const RowReducer& rows, double metresPerBin, const std::vector<Expected>& bins)
{
    EXPECT_EQ(rows.MetresPerBin(), metresPerBin);
    ASSERT_EQ(rows.Size(), bins.size());
    for (size_t i = 0; i < bins.size(); ++i) {
        const ReducedRow& bin = rows.At(i);
        SCOPED_TRACE("bin from " + std::to_string(bins[i].topM) + " m");
        EXPECT_EQ(rows.TopOf(i), bins[i].topM);
        EXPECT_TRUE(bin.taken);
        EXPECT_EQ(bin.curves[CURVE_R1].lo, bins[i].r1Lo);
        EXPECT_EQ(bin.curves[CURVE_R1].hi, bins[i].r1Hi);
        EXPECT_EQ(bin.curves[CURVE_R2].nullSeen, bins[i].r2Null);
        EXPECT_FALSE(bin.curves[CURVE_R1].nullSeen);
    }
}

TEST(RowReducer, HalvingMergesNeighbouringBinsAcrossTheSurfaceAndKeepsTheirEndsAndNulls)
{
    RowReducer rows(1.0, 4);
    // Bins of 1 m from -4 m: the first holds a NULL in R2, the fourth one too.
    rows.Add(Row(-3.7, 100.0, true));
    rows.Add(Row(-3.2, 110.0));
    rows.Add(Row(-2.7, 120.0));
    rows.Add(Row(-2.2, 130.0));
    rows.Add(Row(-1.7, 90.0));
    rows.Add(Row(-1.2, 95.0));
    rows.Add(Row(-0.7, 140.0));
    rows.Add(Row(-0.2, 150.0, true));
    ExpectBins(rows, 1.0, {{-4.0, 100.0f, 110.0f, true}, {-3.0, 120.0f, 130.0f, false},
                           {-2.0, 90.0f, 95.0f, false}, {-1.0, 140.0f, 150.0f, true}});

    // A fifth bin: pairs of 2 m from -4 m, the bin below the surface on its own.
    rows.Add(Row(0.3, 60.0));
    rows.Add(Row(0.8, 70.0));
    ExpectBins(rows, 2.0, {{-4.0, 100.0f, 130.0f, true}, {-2.0, 90.0f, 150.0f, true}, {0.0, 60.0f, 70.0f, false}});
    EXPECT_EQ(rows.IndexOf(-3.9), 0);
    EXPECT_EQ(rows.IndexOf(-0.1), 1);
    EXPECT_EQ(rows.IndexOf(0.0), 2);

    // Down to 4.5 m: bins of 4 m from -4 m.
    rows.Add(Row(2.5, 80.0));
    rows.Add(Row(4.5, 50.0));
    ExpectBins(rows, 4.0, {{-4.0, 90.0f, 150.0f, true}, {0.0, 60.0f, 80.0f, false}, {4.0, 50.0f, 50.0f, false}});
}

TEST(RowReducer, RowsComingUpTheHoleHalveFromTheDeepEndToo)
{
    RowReducer rows(1.0, 4);
    for (const double depth : {0.5, -0.5, -1.5, -2.5}) rows.Add(Row(depth, 100.0 - depth));
    rows.Add(Row(-3.5, 200.0, true));
    ExpectBins(rows, 2.0, {{-4.0, 102.5f, 200.0f, true}, {-2.0, 100.5f, 101.5f, false}, {0.0, 99.5f, 99.5f, false}});
}

}  // namespace
}  // namespace kl58::host
