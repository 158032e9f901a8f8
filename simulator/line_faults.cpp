/*
 * Flips bits and drops bytes at set rates. It draws the distance to the next fault, not a chance
 * for each bit, and carries what is left of it into the next call. Flips come first, so those in
 * bytes then dropped are counted too.
 */
#include "simulator/line_faults.h"

#include <cmath>
#include <limits>

namespace kl58::sim {
namespace {

constexpr uint64_t NEVER = std::numeric_limits<uint64_t>::max();
constexpr uint64_t FAULT_STREAM = 1;
constexpr int BITS_PER_BYTE = 8;

}  // namespace

LineFaults::LineFaults(double bitErrorRate, double dropByteRate, uint64_t seed)
    : m_bitRate(bitErrorRate), m_dropRate(dropByteRate), m_random(DeriveSeed(seed, FAULT_STREAM))
{
    m_bitsToFlip = Gap(m_bitRate);
    m_bytesToDrop = Gap(m_dropRate);
}

// Units left whole before the next fault: a rate of 0.5 and a draw of 0.8 give ln 0.2 / ln 0.5 =
// 2.32, so 2.
uint64_t LineFaults::Gap(double rate)
{
    if (rate <= 0.0) return NEVER;
    if (rate >= 1.0) return 0;
    // 1 - Uniform() lies in (0, 1]: the logarithm stays finite.
    const double gap = std::floor(std::log(1.0 - m_random.Uniform()) / std::log1p(-rate));
    return gap >= static_cast<double>(NEVER) ? NEVER : static_cast<uint64_t>(gap);
}

bool LineFaults::Damage(std::vector<uint8_t>& bytes, size_t from)
{
    if (from >= bytes.size()) return false;
    bool changed = false;

    uint64_t bits = static_cast<uint64_t>(bytes.size() - from) * BITS_PER_BYTE;
    uint64_t at = 0;  // bit index from `from`
    while (m_bitsToFlip < bits - at) {
        at += m_bitsToFlip;
        bytes[from + at / BITS_PER_BYTE] ^= static_cast<uint8_t>(1u << (at % BITS_PER_BYTE));
        ++m_bitsFlipped;
        changed = true;
        ++at;
        m_bitsToFlip = Gap(m_bitRate);
    }
    // A gap of 20 over two bytes (16 bits) leaves 4: the next call's fifth bit flips.
    if (m_bitsToFlip != NEVER) m_bitsToFlip -= bits - at;

    size_t kept = from;
    for (size_t i = from; i < bytes.size(); ++i) {
        if (m_bytesToDrop == 0) {
            ++m_bytesDropped;
            changed = true;
            m_bytesToDrop = Gap(m_dropRate);
            continue;
        }
        if (m_bytesToDrop != NEVER) --m_bytesToDrop;
        bytes[kept++] = bytes[i];
    }
    bytes.resize(kept);
    return changed;
}

}  // namespace kl58::sim
