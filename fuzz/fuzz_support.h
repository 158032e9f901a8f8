// What the fuzz targets share: a broken property is a crash, with the property and the line, and
// inputs that are lists of texts are split at line feeds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

}  // namespace kl58::fuzz
