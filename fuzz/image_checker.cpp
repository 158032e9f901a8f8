// The program image checker, two ways. Any bytes as lines: every finding points at a line that
// was fed (or the end of the upload) and a byte inside it, a section it verifies really sums to
// its check record, and Feed's answer tells whether it found something. A well-formed image made
// from the input: it passes with exactly the sections it was made of, and one byte changed or one
// line dropped from it is always found.
#include <cstdint>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/fuzz_support.h"
#include "simulator/image_checker.h"

using kl58::ImageChecker;
using kl58::ImageError;
using kl58::ImageSection;
using kl58::SectionKind;

namespace {

constexpr size_t MAX_SECTIONS = 8;
constexpr size_t MAX_WORDS = 16;
const std::string OPEN_ESCAPE = "\x1B\x1B" "i";
const std::string CLOSE_ESCAPE = "\x1B\x1B" "o";

std::string Hex(uint32_t value, int digits)
{
    static const char DIGITS[] = "0123456789ABCDEF";
    std::string out(static_cast<size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4) out[static_cast<size_t>(i)] = DIGITS[value & 0xF];
    return out;
}

void CheckFindings(const ImageChecker& checker, const std::vector<std::string>& lines)
{
    for (const ImageError& e : checker.Errors()) {
        FUZZ_CHECK(e.line >= 0 && e.line <= checker.LinesFed());
        if (e.column != -1) {
            FUZZ_CHECK(e.line < checker.LinesFed());
            FUZZ_CHECK(e.column >= 0 && static_cast<size_t>(e.column) < lines[static_cast<size_t>(e.line)].size());
        }
        FUZZ_CHECK(!e.detail.empty());
        FUZZ_CHECK(!kl58::Describe(e).empty());
    }
    for (const ImageSection& s : checker.Sections()) {
        if (!s.verified) continue;
        FUZZ_CHECK(s.addressLine >= 0 && s.checkLine > s.addressLine && !s.words.empty());
        uint32_t sum = s.address;
        for (const kl58::SectionWord& w : s.words) {
            FUZZ_CHECK(w.readable);
            sum += w.value;
        }
        FUZZ_CHECK(sum == s.checkValue && sum == s.sum);
    }
}

ImageChecker Check(const std::vector<std::string>& lines, int32_t expected)
{
    ImageChecker checker(expected);
    for (const std::string& line : lines) {
        const size_t before = checker.Errors().size();
        const bool clean = checker.Feed(line);
        FUZZ_CHECK(clean == (checker.Errors().size() == before));
    }
    checker.EndOfUpload();
    FUZZ_CHECK(checker.Ended() && checker.LinesFed() == static_cast<int32_t>(lines.size()));
    CheckFindings(checker, lines);
    return checker;
}

struct MadeSection {
    SectionKind kind;
    uint32_t address;
    std::vector<uint32_t> words;
};

std::vector<std::string> Lines(const std::vector<MadeSection>& sections)
{
    std::vector<std::string> lines{OPEN_ESCAPE};
    for (const MadeSection& s : sections) {
        const bool data = s.kind == SectionKind::Data;
        lines.push_back(data ? "@DA" : "@PA");
        lines.push_back(Hex(s.address, 4));
        uint32_t sum = s.address;
        for (uint32_t w : s.words) {
            lines.push_back(Hex(w, data ? 4 : 6));
            sum += w;
        }
        lines.push_back("#123" + Hex(sum, 8));
    }
    lines.push_back(CLOSE_ESCAPE);
    return lines;
}

void CheckWellFormed(FuzzedDataProvider& input)
{
    std::vector<MadeSection> made(input.ConsumeIntegralInRange<size_t>(0, MAX_SECTIONS));
    for (MadeSection& s : made) {
        s.kind = input.ConsumeBool() ? SectionKind::Data : SectionKind::Program;
        s.address = input.ConsumeIntegral<uint16_t>();
        s.words.resize(input.ConsumeIntegralInRange<size_t>(1, MAX_WORDS));
        for (uint32_t& w : s.words) {
            w = s.kind == SectionKind::Data ? input.ConsumeIntegral<uint16_t>()
                                            : input.ConsumeIntegralInRange<uint32_t>(0, 0xFFFFFF);
        }
    }
    const std::vector<std::string> lines = Lines(made);
    const int32_t count = static_cast<int32_t>(lines.size());

    const ImageChecker clean = Check(lines, count);
    FUZZ_CHECK(clean.Ok());
    FUZZ_CHECK(clean.Sections().size() == made.size());
    for (size_t i = 0; i < made.size(); ++i) {
        const ImageSection& s = clean.Sections()[i];
        FUZZ_CHECK(s.verified && s.kind == made[i].kind && s.address == made[i].address);
        FUZZ_CHECK(s.words.size() == made[i].words.size());
        for (size_t j = 0; j < s.words.size(); ++j) FUZZ_CHECK(s.words[j].value == made[i].words[j]);
    }

    // One byte of one line changed, to anything else: never a clean upload.
    std::vector<std::string> altered = lines;
    std::string& line = altered[input.ConsumeIntegralInRange<size_t>(0, altered.size() - 1)];
    const size_t at = input.ConsumeIntegralInRange<size_t>(0, line.size() - 1);
    const char other = static_cast<char>(input.ConsumeIntegralInRange<int>(1, 255));
    line[at] = static_cast<char>(line[at] + other);
    FUZZ_CHECK(!Check(altered, count).Ok());
    FUZZ_CHECK(!Check(altered, ImageChecker::ANY_LINE_COUNT).Ok());

    // One line dropped: found with the line count even where the sums cannot see it.
    std::vector<std::string> shorter = lines;
    shorter.erase(shorter.begin() + static_cast<std::ptrdiff_t>(input.ConsumeIntegralInRange<size_t>(0, lines.size() - 1)));
    FUZZ_CHECK(!Check(shorter, count).Ok());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Raw: the lines split at LF, the first byte choosing whether a line count is expected.
    int32_t expected = ImageChecker::ANY_LINE_COUNT;
    std::vector<std::string> lines;
    if (size > 0) {
        expected = data[0] < 0x80 ? ImageChecker::ANY_LINE_COUNT : data[0] - 0x80;
        lines = kl58::fuzz::SplitLines(data + 1, size - 1);
    }
    Check(lines, expected);

    FuzzedDataProvider input(data, size);
    CheckWellFormed(input);
    return 0;
}
