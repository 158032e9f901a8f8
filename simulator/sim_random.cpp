/*
 * Produces repeatable random numbers from a 64-bit state that each draw advances by a fixed
 * increment and then mixes, and derives seeds with the same mixing.
 */
#include "simulator/sim_random.h"

#include <cmath>
#include <numbers>

namespace kl58::sim {
namespace {

constexpr uint64_t SPLITMIX_INCREMENT = 0x9E3779B97F4A7C15ull;
constexpr uint64_t SPLITMIX_MUL1 = 0xBF58476D1CE4E5B9ull;
constexpr uint64_t SPLITMIX_MUL2 = 0x94D049BB133111EBull;
constexpr uint64_t FNV_OFFSET = 0xCBF29CE484222325ull;
constexpr uint64_t FNV_PRIME = 0x100000001B3ull;
constexpr int MANTISSA_BITS = 53;  // a double holds 53 random bits exactly

uint64_t Mix(uint64_t z)
{
    z = (z ^ (z >> 30)) * SPLITMIX_MUL1;
    z = (z ^ (z >> 27)) * SPLITMIX_MUL2;
    return z ^ (z >> 31);
}

}  // namespace

uint64_t SimRandom::NextU64()
{
    m_state += SPLITMIX_INCREMENT;
    return Mix(m_state);
}

double SimRandom::Uniform()
{
    // The largest result is 1 - 2^-53, so 1 is never returned, which Normal relies on.
    return static_cast<double>(NextU64() >> (64 - MANTISSA_BITS)) * std::ldexp(1.0, -MANTISSA_BITS);
}

double SimRandom::Uniform(double low, double high)
{
    return low + (high - low) * Uniform();
}

double SimRandom::Normal()
{
    if (m_hasSpare) {
        m_hasSpare = false;
        return m_spare;
    }
    // Box-Muller; 1 - u keeps the logarithm away from zero.
    const double radius = std::sqrt(-2.0 * std::log(1.0 - Uniform()));
    const double angle = 2.0 * std::numbers::pi * Uniform();
    m_spare = radius * std::sin(angle);
    m_hasSpare = true;
    return radius * std::cos(angle);
}

uint64_t HashText(std::string_view text)
{
    uint64_t hash = FNV_OFFSET;
    for (char c : text) {
        // Without the cast, bytes above 0x7F would be sign-extended where char is signed, and the
        // hash would differ between platforms.
        hash ^= static_cast<unsigned char>(c);
        hash *= FNV_PRIME;
    }
    return hash;
}

uint64_t DeriveSeed(uint64_t seed, uint64_t stream)
{
    // Each step of Mix can be reversed, so different streams of one seed never give the same
    // result.
    return Mix(seed ^ Mix(stream + SPLITMIX_INCREMENT));
}

}  // namespace kl58::sim
