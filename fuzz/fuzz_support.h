// What the fuzz targets share: a broken property is a crash, with the property and the line;
// inputs that are lists of texts are split at line feeds, binary ones are read as little-endian
// fields from the front (so that a seed can be written by hand), zeros past the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#define FUZZ_CHECK(condition)                                                                    \
    do {                                                                                         \
        if (!(condition)) {                                                                      \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                        \
        }                                                                                        \
    } while (0)

namespace kl58::fuzz {

// The bytes as lines, LF removed: no bytes, no lines; "a\n" is "a" and "".
inline std::vector<std::string> SplitLines(const uint8_t* data, size_t size)
{
    std::vector<std::string> lines;
    if (size == 0) return lines;
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            lines.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    lines.push_back(current);
    return lines;
}

// Fields one after the other; past the end of the input every byte reads as 0.
class FieldReader {
public:
    FieldReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    template <typename T>
    T Take()
    {
        uint8_t bytes[sizeof(T)] = {};
        for (size_t i = 0; i < sizeof(T) && m_offset < m_size; ++i) bytes[i] = m_data[m_offset++];
        T value;
        std::memcpy(&value, bytes, sizeof value);  // i386 is little-endian, as the seeds are
        return value;
    }
    size_t Remaining() const { return m_size - m_offset; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_offset = 0;
};

}  // namespace kl58::fuzz
