// The figures of an uploaded program image, computed from the bytes alone: how many lines of
// each length, how many bytes, how many distinct texts, and what words each section holds. A test
// compares them with what the image must be, on the module's table or on a captured upload.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "simulator/image_checker.h"

namespace kl58 {

struct WordCount {
    std::string text;
    int32_t count;

    bool operator==(const WordCount&) const = default;
};

struct SectionFigures {
    SectionKind kind;
    int32_t headerLine;
    uint32_t address;
    int32_t wordCount;
    int32_t nonZeroCount;             // words with a digit other than 0
    std::vector<WordCount> frequency;  // every distinct word, most frequent first, ties by text
};

struct ImageFigures {
    int32_t lineCount = 0;
    int64_t totalBytes = 0;
    std::map<std::size_t, int32_t> linesByLength;  // bytes per line -> lines of that length
    int32_t distinctTexts = 0;
    std::vector<SectionFigures> sections;          // in upload order, as the checker reads them
};

ImageFigures ComputeFigures(const std::vector<std::string>& lines);

}  // namespace kl58
