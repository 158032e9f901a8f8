/*
 * Compares two logging passes by indexing each on its whole-number depth and walking the depths
 * they share. Every shared depth feeds one accumulator for the diameter and one per arm, and each
 * accumulator leaves out its own missing values. The counts of the curves can therefore differ
 * from each other and from the number of common depths.
 */
#include "hostio/repeatability.h"

#include <cmath>
#include <map>

namespace kl58::host {
namespace {

// The figures of one curve, gathered depth by depth.
class Agreement {
public:
    void Add(int64_t depth, double main, double repeat)
    {
        if (!std::isfinite(main) || !std::isfinite(repeat)) return;
        const double difference = std::fabs(repeat - main);
        ++m_depths;
        m_sum += difference;
        // The first depth is taken even when its difference is 0; otherwise two identical curves
        // would report their largest difference at depth 0.
        if (m_depths == 1 || difference > m_largest) {
            m_largest = difference;
            m_largestAt = depth;
        }
    }
    CurveAgreement Result() const
    {
        CurveAgreement out;
        out.depths = m_depths;
        if (m_depths == 0) return out;
        out.meanAbsMm = m_sum / static_cast<double>(m_depths);
        out.largestAbsMm = m_largest;
        out.largestAt = m_largestAt;
        return out;
    }

private:
    int64_t m_depths = 0;
    double m_sum = 0.0;
    double m_largest = 0.0;
    int64_t m_largestAt = 0;
};

}  // namespace

// With 3 decimals a row at 1090.1 m becomes count 1090100, even if the product falls a hair short.
PassDepth PassDepthOf(const CaliperRow& row, int32_t decimals)
{
    // The row's metres were made from whole counts: rounding gives the counts back.
    return PassDepth{std::llround(row.depthM * std::pow(10.0, decimals)), row.diameterMm, row.radiiMm};
}

Repeatability CompareRepeatPass(const std::vector<PassDepth>& main, const std::vector<PassDepth>& repeat)
{
    // The map points into the caller's vector, so nothing is copied.
    std::map<int64_t, const PassDepth*> mainAt;
    for (const PassDepth& row : main) mainAt[row.depth] = &row;
    std::map<int64_t, const PassDepth*> repeatAt;
    for (const PassDepth& row : repeat) repeatAt[row.depth] = &row;

    Repeatability out;
    Agreement diameter;
    std::array<Agreement, ARM_COUNT> radii;
    for (const auto& [depth, r] : repeatAt) {
        const auto m = mainAt.find(depth);
        if (m == mainAt.end()) continue;
        ++out.commonDepths;
        diameter.Add(depth, m->second->diameterMm, r->diameterMm);
        for (int arm = 0; arm < ARM_COUNT; ++arm) radii[arm].Add(depth, m->second->radiiMm[arm], r->radiiMm[arm]);
    }
    out.diameter = diameter.Result();
    for (int arm = 0; arm < ARM_COUNT; ++arm) out.radii[arm] = radii[arm].Result();
    return out;
}

}  // namespace kl58::host
