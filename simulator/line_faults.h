// Faults of a line between the host and the tool, put on the bytes as they pass: bit errors and
// lost bytes, each at a rate, from a seeded generator so that a run repeats. Pure; one per
// direction of the line.
#pragma once

#include <cstdint>
#include <vector>

#include "simulator/sim_random.h"

namespace kl58::sim {

class LineFaults {
public:
    // `bitErrorRate`: the chance that a bit is flipped; `dropByteRate`: the chance that a byte is
    // lost. Both in [0, 1].
    LineFaults(double bitErrorRate, double dropByteRate, uint64_t seed);

    // Damages bytes[from..] in place: flips bits and removes bytes. True when anything changed.
    bool Damage(std::vector<uint8_t>& bytes, size_t from);

    bool Active() const { return m_bitRate > 0.0 || m_dropRate > 0.0; }
    int64_t BitsFlipped() const { return m_bitsFlipped; }
    int64_t BytesDropped() const { return m_bytesDropped; }

private:
    // Events of chance `rate` each are this far apart (0: the very next one), drawn geometrically
    // so that a clean stretch costs nothing.
    uint64_t Gap(double rate);

    double m_bitRate;
    double m_dropRate;
    SimRandom m_random;
    uint64_t m_bitsToFlip;   // clean bits before the next flip
    uint64_t m_bytesToDrop;  // clean bytes before the next loss
    int64_t m_bitsFlipped = 0;
    int64_t m_bytesDropped = 0;
};

}  // namespace kl58::sim
