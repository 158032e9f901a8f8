// Deterministic pseudo-random numbers for the simulated instrument and its borehole: the same seed
// gives the same log on every build and machine, which the standard library's distributions do not
// promise (their algorithms are left to each library).
#pragma once

#include <cstdint>
#include <string_view>

namespace kl58::sim {

// splitmix64: small, fast and good enough for noise and feature placement.
class SimRandom {
public:
    explicit SimRandom(uint64_t seed) : m_state(seed) {}

    uint64_t NextU64();
    double Uniform();                      // [0, 1)
    double Uniform(double low, double high);
    double Normal();                       // mean 0, standard deviation 1

private:
    uint64_t m_state;
    bool m_hasSpare = false;
    double m_spare = 0.0;
};

// FNV-1a over the bytes of a text: turns a serial number into a seed.
uint64_t HashText(std::string_view text);

// A seed of its own for each use of one master seed, so that adding a draw in one place does not
// shift the numbers everywhere else.
uint64_t DeriveSeed(uint64_t seed, uint64_t stream);

}  // namespace kl58::sim
