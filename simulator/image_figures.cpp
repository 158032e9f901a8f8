/*
 * Counts an uploaded image in one pass over its lines: each line goes to the length table, the set
 * of texts and an ImageChecker, and the sections the checker found are then reduced to word counts
 * and frequency lists.
 */
#include "simulator/image_figures.h"

#include <algorithm>
#include <set>

namespace kl58 {
namespace {

SectionFigures FiguresOf(const ImageSection& section) {
    SectionFigures figures{section.kind, section.headerLine, section.address,
                           static_cast<int32_t>(section.words.size()), 0, {}};
    std::map<std::string, int32_t> counts;
    for (const SectionWord& word : section.words) {
        ++counts[word.text];
        // One character other than '0' is enough, so "00A0" counts and "0000" does not; nor does
        // an empty word.
        if (word.text.find_first_not_of('0') != std::string::npos) ++figures.nonZeroCount;
    }
    // The map's order goes into the vector here, which is what breaks ties between equal counts
    // later.
    for (const auto& [text, count] : counts) figures.frequency.push_back({text, count});
    // The map has put equal counts in text order already; a stable sort keeps it.
    std::stable_sort(figures.frequency.begin(), figures.frequency.end(),
                     [](const WordCount& a, const WordCount& b) { return a.count > b.count; });
    return figures;
}

}  // namespace

ImageFigures ComputeFigures(const std::vector<std::string>& lines) {
    ImageFigures figures;
    std::set<std::string> texts;
    ImageChecker checker;
    for (const std::string& line : lines) {
        ++figures.lineCount;
        figures.totalBytes += static_cast<int64_t>(line.size());
        ++figures.linesByLength[line.size()];
        texts.insert(line);
        checker.Feed(line);
    }
    checker.EndOfUpload();
    figures.distinctTexts = static_cast<int32_t>(texts.size());
    for (const ImageSection& section : checker.Sections()) figures.sections.push_back(FiguresOf(section));
    return figures;
}

}  // namespace kl58
