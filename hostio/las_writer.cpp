#include "hostio/las_writer.h"

#include "hostio/background_sync.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <limits>
#include <set>

namespace kl58::host {
namespace {

constexpr const char* CRLF = "\r\n";
constexpr char NULL_TEXT[] = "-999.25";
constexpr size_t NULL_LENGTH = sizeof NULL_TEXT - 1;
constexpr int32_t MAX_DECIMALS = 9;
constexpr int HEADER_NAME_WIDTH = 10;   // "MNEM.UNIT" padded to line up the values
constexpr int HEADER_VALUE_WIDTH = 22;  // holds any int64 depth count with its sign and point
constexpr int DEPTH_FIELD_WIDTH = HEADER_VALUE_WIDTH;  // STRT and STOP are patched in place
constexpr int DATA_COLUMN_WIDTH = 12;
constexpr const char* DEPTH_MNEMONIC = "DEPT";
constexpr const char* DEPTH_UNIT = "M";
constexpr const char* UNNAMED = "CURVE";
constexpr char SAFE = '_';
constexpr mode_t FILE_MODE = 0644;
// Rows go to the file in blocks of this size: one write call per MiB, not one per row.
constexpr size_t BLOCK_BYTES = size_t{1} << 20;
// Blocks between the formatting and the disk: each is made on its first use, so a slow log (a few
// rows a second) makes two; a replay may queue more while the disk is slower than the formatting.
constexpr size_t DISK_BLOCKS = 8;
// A sync is asked for after this much is written, so that the sync at the end has little left to
// wait for.
constexpr size_t SYNC_BYTES = 2 * BLOCK_BYTES;

std::string Pad(std::string text, size_t width, bool right)
{
    if (text.size() >= width) return text;
    const std::string fill(width - text.size(), ' ');
    return right ? fill + text : text + fill;
}

// Mnemonics and units: printable ASCII without the characters that delimit the fields.
std::string FieldSafe(std::string_view utf8)
{
    std::string out = TransliterateToAscii(utf8);
    for (char& c : out) {
        if (c == ' ' || c == '.' || c == ':') c = SAFE;
    }
    return out;
}

// The description ends the line after the last colon, so it holds none itself.
std::string Description(std::string_view utf8, TextEncoding encoding)
{
    std::string out = EncodeText(utf8, encoding);
    std::replace(out.begin(), out.end(), ':', ' ');
    return out;
}

std::string HeaderLine(std::string_view mnemonic, std::string_view unit, const std::string& value,
                       const std::string& description)
{
    std::string name = std::string(mnemonic) + "." + std::string(unit);
    return Pad(name, HEADER_NAME_WIDTH, false) + " " + Pad(value, HEADER_VALUE_WIDTH, true) + " : " +
           description;
}

std::string ErrnoText() { return std::strerror(errno); }

// Room for the longest fixed-point double (309 integer digits, 9 decimals, sign and point).
constexpr size_t VALUE_BUFFER_BYTES = 512;
constexpr double POWERS_OF_TEN[MAX_DECIMALS + 1] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
constexpr double WORD_LIMIT = 2147483647.0;  // 2^31 - 1: scaled values below it are formatted in 32 bits
constexpr int DECIMAL_BASE = 10;
constexpr uint32_t PAIR_BASE = DECIMAL_BASE * DECIMAL_BASE;
// Every field is written over blanks of this many bytes laid down first: one store, where a
// loop would pad it byte by byte. Rows have room for them (see m_widestRow).
constexpr size_t BLANK_RUN = 16;
constexpr char BLANKS[BLANK_RUN + 1] = "                ";
static_assert(DATA_COLUMN_WIDTH <= static_cast<int>(BLANK_RUN), "a field is padded by one run of blanks");

// Two digits at a time: "00", "01", ... "99".
constexpr auto DIGIT_PAIRS = [] {
    std::array<char, 2 * PAIR_BASE> pairs{};
    for (uint32_t n = 0; n < PAIR_BASE; ++n) {
        pairs[2 * n] = static_cast<char>('0' + n / DECIMAL_BASE);
        pairs[2 * n + 1] = static_cast<char>('0' + n % DECIMAL_BASE);
    }
    return pairs;
}();

// 10^n for n digits and more, but 0 in place of 1, so that 0 counts as one digit.
constexpr uint32_t DIGIT_BOUNDS[MAX_DECIMALS + 1] = {0,         10,         100,         1000,         10000,
                                                     100000,    1000000,    10000000,    100000000,    1000000000};
// log10(2) as 1233 / 4096: the digits of a number from its bits, corrected by one comparison.
constexpr uint32_t LOG10_2_NUMERATOR = 1233;
constexpr int LOG10_2_SHIFT = 12;
constexpr int WORD_BITS = 32;

// Decimal digits of `n`, 1 for 0.
int DigitCount(uint32_t n)
{
    const auto bits = static_cast<uint32_t>(WORD_BITS - __builtin_clz(n | 1));
    const auto guess = (bits * LOG10_2_NUMERATOR) >> LOG10_2_SHIFT;
    return static_cast<int>(guess) + 1 - (n < DIGIT_BOUNDS[guess] ? 1 : 0);
}

// Where a field of text `length` bytes long ends: right-aligned in `width` bytes after at least
// `minBlanks` blanks, which are laid down here (the text is then written backwards from the end).
char* FieldEnd(char* out, size_t length, size_t width, size_t minBlanks)
{
    std::memcpy(out, BLANKS, BLANK_RUN);
    const size_t blanks = length + minBlanks < width ? width - length : minBlanks;
    return out + blanks + length;
}

// Magnitudes below this have at most 8 digits: with a sign and a point they fit any field of a
// row, which can then be written backwards from its end with no count of digits first.
constexpr uint32_t SHORT_LIMIT = 100000000;

// `negative` and the digits of `magnitude` with a point before the last `Decimals` of them and
// zeros in front as needed, written backwards so that the text ends just before `end`; returns
// where it begins. Two digits at a time, with 32-bit arithmetic only: on i386 64-bit division is
// a library call, and every value of every row of a log goes through here. Decimals are a
// parameter of the template so that the divisions are by constants and the loops unrolled.
template <int32_t Decimals>
[[gnu::always_inline]] inline char* DigitsBackwards(char* end, bool negative, uint32_t magnitude)
{
    char* p = end;
    auto pair = [&p](uint32_t n) {
        p -= 2;
        std::memcpy(p, &DIGIT_PAIRS[2 * n], 2);
    };
    for (int32_t i = 0; i + 2 <= Decimals; i += 2) {
        const uint32_t rest = magnitude / PAIR_BASE;
        pair(magnitude - rest * PAIR_BASE);
        magnitude = rest;
    }
    if constexpr (Decimals % 2 == 1) {
        const uint32_t rest = magnitude / DECIMAL_BASE;
        *--p = static_cast<char>('0' + (magnitude - rest * DECIMAL_BASE));
        magnitude = rest;
    }
    if constexpr (Decimals > 0) *--p = '.';
    while (magnitude >= PAIR_BASE) {
        const uint32_t rest = magnitude / PAIR_BASE;
        pair(magnitude - rest * PAIR_BASE);
        magnitude = rest;
    }
    if (magnitude >= static_cast<uint32_t>(DECIMAL_BASE)) {
        pair(magnitude);
    } else {
        *--p = static_cast<char>('0' + magnitude);
    }
    if (negative) *--p = '-';
    return p;
}

template <int32_t Decimals>
[[gnu::always_inline]] inline char* FixedPointFieldOf(char* out, bool negative, uint32_t magnitude, size_t width, size_t minBlanks)
{
    if (magnitude < SHORT_LIMIT && width >= minBlanks + BLANK_RUN / 2 + 2) {
        // At most 8 digits, the sign and the point: right-aligned in the field whatever they are.
        std::memcpy(out, BLANKS, BLANK_RUN);
        DigitsBackwards<Decimals>(out + width, negative, magnitude);
        return out + width;
    }
    const int digits = std::max(DigitCount(magnitude), Decimals + 1);
    const size_t length = static_cast<size_t>(digits + (negative ? 1 : 0) + (Decimals > 0 ? 1 : 0));
    char* const end = FieldEnd(out, length, width, minBlanks);
    DigitsBackwards<Decimals>(end, negative, magnitude);
    return end;
}

// `negative`, the digits of `magnitude` with a point before the last `decimals` (0..9) of them
// and zeros in front as needed, as a field (see FieldEnd); returns the end.
char* FixedPointField(char* out, bool negative, uint32_t magnitude, int32_t decimals, size_t width, size_t minBlanks)
{
    switch (decimals) {
    case 0: return FixedPointFieldOf<0>(out, negative, magnitude, width, minBlanks);
    case 1: return FixedPointFieldOf<1>(out, negative, magnitude, width, minBlanks);
    case 2: return FixedPointFieldOf<2>(out, negative, magnitude, width, minBlanks);
    case 3: return FixedPointFieldOf<3>(out, negative, magnitude, width, minBlanks);
    case 4: return FixedPointFieldOf<4>(out, negative, magnitude, width, minBlanks);
    case 5: return FixedPointFieldOf<5>(out, negative, magnitude, width, minBlanks);
    case 6: return FixedPointFieldOf<6>(out, negative, magnitude, width, minBlanks);
    case 7: return FixedPointFieldOf<7>(out, negative, magnitude, width, minBlanks);
    case 8: return FixedPointFieldOf<8>(out, negative, magnitude, width, minBlanks);
    default: return FixedPointFieldOf<MAX_DECIMALS>(out, negative, magnitude, width, minBlanks);
    }
}

// Text made elsewhere, as a field.
char* TextField(char* out, const char* text, size_t length, size_t width, size_t minBlanks)
{
    char* const end = FieldEnd(out, length, width, minBlanks);
    std::memcpy(end - length, text, length);
    return end;
}

// A value that is no float or too large for 32 bits, as a field: the library's exact
// conversion, kept out of the rows' loop.
[[gnu::noinline]] char* WideValueField(char* out, double value, int32_t decimals, size_t width, size_t minBlanks)
{
    char text[VALUE_BUFFER_BYTES];
    const auto [end, error] = std::to_chars(text, text + VALUE_BUFFER_BYTES, value, std::chars_format::fixed, decimals);
    if (error != std::errc()) return TextField(out, NULL_TEXT, NULL_LENGTH, width, minBlanks);
    const char* first = text;
    // A value that rounds to zero is written without a sign.
    if (text[0] == '-' && std::all_of(text + 1, end, [](char c) { return c == '0' || c == '.'; })) ++first;
    return TextField(out, first, static_cast<size_t>(end - first), width, minBlanks);
}

// FormatValue as a field (see FieldEnd); returns its end. The text is the one printf's "%.*f"
// gives (the exact value rounded half to even), at a fraction of its cost: a log of a million
// rows formats twelve million numbers. `out` has room for VALUE_BUFFER_BYTES and the blanks.
[[gnu::always_inline]] inline char* ValueField(char* out, double value, int32_t decimals, size_t width, size_t minBlanks)
{
    if (!std::isfinite(value) || value == LAS_NULL) return TextField(out, NULL_TEXT, NULL_LENGTH, width, minBlanks);
    // A float (24-bit mantissa) times 10^decimals (a power of two and 5^decimals, at most 21
    // bits) is exact in a double, so rounding the product rounds the exact value: channel values
    // are floats, so this is the path they take.
    const bool tabled = decimals >= 0 && decimals <= MAX_DECIMALS;
    const double scaled = tabled ? value * POWERS_OF_TEN[decimals] : WORD_LIMIT;
    if (std::fabs(scaled) >= WORD_LIMIT || static_cast<double>(static_cast<float>(value)) != value) {
        return WideValueField(out, value, decimals, width, minBlanks);
    }
    // One conversion in the current rounding mode, half to even unless a program changed it, as
    // printf rounds; the library's rounding functions save and restore the floating-point
    // environment on every call.
    const int32_t rounded = _mm_cvtsd_si32(_mm_set_sd(scaled));
    // A value that rounds to zero is written without a sign.
    const bool negative = rounded < 0;
    const uint32_t magnitude = negative ? 0u - static_cast<uint32_t>(rounded) : static_cast<uint32_t>(rounded);
    return FixedPointField(out, negative, magnitude, decimals, width, minBlanks);
}

// FormatDepth as a field (see FieldEnd); returns its end.
char* DepthField(char* out, int64_t counts, int32_t decimals, size_t width, size_t minBlanks)
{
    // Digits of the magnitude, kept as unsigned so that the most negative count works too.
    const bool negative = counts < 0;
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(counts) : static_cast<uint64_t>(counts);
    if (magnitude < static_cast<uint64_t>(WORD_LIMIT) && decimals >= 0 && decimals <= MAX_DECIMALS) {
        return FixedPointField(out, negative, static_cast<uint32_t>(magnitude), decimals, width, minBlanks);
    }
    std::string digits = std::to_string(magnitude);
    if (decimals > 0) {
        if (digits.size() <= static_cast<size_t>(decimals)) {
            digits.insert(0, static_cast<size_t>(decimals) + 1 - digits.size(), '0');
        }
        digits.insert(digits.size() - static_cast<size_t>(decimals), ".");
    }
    if (negative) digits.insert(0, "-");
    return TextField(out, digits.data(), std::min(digits.size(), VALUE_BUFFER_BYTES), width, minBlanks);
}

}  // namespace

std::string FormatDepth(int64_t counts, int32_t decimals)
{
    char buffer[VALUE_BUFFER_BYTES + BLANK_RUN];
    return std::string(buffer, DepthField(buffer, counts, decimals, 0, 0));
}

std::string FormatValue(double value, int32_t decimals)
{
    char buffer[VALUE_BUFFER_BYTES + BLANK_RUN];
    return std::string(buffer, ValueField(buffer, value, decimals, 0, 0));
}

std::vector<std::string> UniqueMnemonics(const std::vector<std::string>& names)
{
    std::vector<std::string> out;
    std::set<std::string> taken;
    for (const std::string& name : names) {
        std::string base = FieldSafe(name);
        if (base.empty()) base = UNNAMED;
        std::string candidate = base;
        for (int n = 2; taken.count(candidate); ++n) candidate = base + SAFE + std::to_string(n);
        taken.insert(candidate);
        out.push_back(candidate);
    }
    return out;
}

namespace {

// The header as it is built, line by line, each ended by CR LF.
class HeaderText {
public:
    explicit HeaderText(LasHeaderText& out) : m_out(out) {}
    void Line(const std::string& line) { m_out.text += line + CRLF; }
    // STRT or STOP with a blank value; returns the offset of the value field.
    size_t DepthPlaceholder(const char* mnemonic, const char* description)
    {
        const size_t lineStart = m_out.text.size();
        const std::string line = HeaderLine(mnemonic, DEPTH_UNIT, std::string(DEPTH_FIELD_WIDTH, ' '), description);
        Line(line);
        return lineStart + line.find(" : ") - DEPTH_FIELD_WIDTH;
    }

private:
    LasHeaderText& m_out;
};

void VersionSection(HeaderText& out, TextEncoding enc)
{
    out.Line("~Version information");
    out.Line(HeaderLine("VERS", "", "2.0", "CWLS LOG ASCII STANDARD - VERSION 2.0"));
    out.Line(HeaderLine("WRAP", "", "NO", "ONE LINE PER DEPTH STEP"));
    if (enc == TextEncoding::Cp1251) out.Line("# Texts in this file are in code page 1251");
}

void WellSection(HeaderText& out, LasHeaderText& offsets, const LasHeader& header)
{
    out.Line("~Well information");
    // STRT and STOP are not known until the last row: fixed-width fields, filled in by Finish.
    offsets.startOffset = out.DepthPlaceholder("STRT", "START DEPTH");
    offsets.stopOffset = out.DepthPlaceholder("STOP", "STOP DEPTH");
    out.Line(HeaderLine("STEP", DEPTH_UNIT, FormatDepth(header.depth.step, header.depth.decimals), "STEP"));
    out.Line(HeaderLine("NULL", "", NULL_TEXT, "NULL VALUE"));
    const LasWell& w = header.well;
    const std::pair<const char*, std::pair<const std::string*, const char*>> wellLines[] = {
        {"COMP", {&w.company, "COMPANY"}},         {"WELL", {&w.well, "WELL"}},
        {"FLD", {&w.field, "FIELD"}},              {"LOC", {&w.location, "LOCATION"}},
        {"CTRY", {&w.country, "COUNTRY"}},         {"SRVC", {&w.serviceCompany, "SERVICE COMPANY"}},
        {"DATE", {&w.date, "LOG DATE"}},           {"UWI", {&w.uwi, "UNIQUE WELL ID"}},
    };
    for (const auto& [mnemonic, item] : wellLines) {
        out.Line(HeaderLine(mnemonic, "", EncodeText(*item.first, header.encoding), item.second));
    }
}

void CurveSection(HeaderText& out, const std::vector<std::string>& mnemonics, const LasHeader& header)
{
    out.Line("~Curve information");
    out.Line(HeaderLine(mnemonics[0], DEPTH_UNIT, "", "DEPTH"));
    for (size_t i = 0; i < header.channels.size(); ++i) {
        const LasChannel& c = header.channels[i];
        out.Line(HeaderLine(mnemonics[i + 1], FieldSafe(c.unitCode), "", Description(c.description, header.encoding)));
    }
}

void ParameterSection(HeaderText& out, const std::vector<LasParameter>& parameters, TextEncoding enc)
{
    if (parameters.empty()) return;
    out.Line("~Parameter information");
    std::vector<std::string> names;
    for (const LasParameter& p : parameters) names.push_back(p.mnemonic);
    const std::vector<std::string> unique = UniqueMnemonics(names);
    for (size_t i = 0; i < parameters.size(); ++i) {
        const LasParameter& p = parameters[i];
        out.Line(HeaderLine(unique[i], FieldSafe(p.unit), EncodeText(p.value, enc), Description(p.description, enc)));
    }
}

void OtherSection(HeaderText& out, const std::string& otherText, TextEncoding enc)
{
    if (otherText.find_first_not_of(" \t\r\n") == std::string::npos) return;
    out.Line("~Other information");
    size_t begin = 0;
    while (begin <= otherText.size()) {
        size_t end = otherText.find('\n', begin);
        if (end == std::string::npos) end = otherText.size();
        std::string line = EncodeText(std::string_view(otherText).substr(begin, end - begin), enc);
        while (!line.empty() && line.back() == ' ') line.pop_back();  // a CR of CR LF reads as a blank
        // A text line must not be taken for a section or a comment.
        if (!line.empty() && (line[0] == '~' || line[0] == '#')) line.insert(0, " ");
        if (line.find_first_not_of(' ') != std::string::npos) out.Line(line);
        begin = end + 1;
    }
}

void AsciiLine(HeaderText& out, const std::vector<std::string>& mnemonics)
{
    std::string columns = "~A";
    for (const std::string& m : mnemonics) columns += " " + Pad(m, DATA_COLUMN_WIDTH - 1, true);
    out.Line(columns);
}

}  // namespace

LasHeaderText FormatLasHeader(const LasHeader& header)
{
    LasHeaderText result;
    std::vector<std::string> names{DEPTH_MNEMONIC};
    for (const LasChannel& c : header.channels) names.push_back(c.mnemonic);
    result.mnemonics = UniqueMnemonics(names);

    HeaderText out(result);
    VersionSection(out, header.encoding);
    WellSection(out, result, header);
    CurveSection(out, result.mnemonics, header);
    ParameterSection(out, header.parameters, header.encoding);
    OtherSection(out, header.otherText, header.encoding);
    AsciiLine(out, result.mnemonics);
    return result;
}

LasWriter::LasWriter(std::filesystem::path target, const LasHeader& header, LasFile file)
    : m_target(std::move(target)), m_axis(header.depth)
{
    if (m_axis.step == 0) throw std::invalid_argument("LAS depth step must not be 0");
    if (m_axis.decimals < 0 || m_axis.decimals > MAX_DECIMALS) {
        throw std::invalid_argument("LAS depth decimals must lie in 0..9");
    }
    for (const LasChannel& c : header.channels) m_decimals.push_back(std::clamp(c.decimals, 0, MAX_DECIMALS));
    LasHeaderText text = FormatLasHeader(header);
    m_mnemonics = std::move(text.mnemonics);
    m_startOffset = static_cast<off_t>(text.startOffset);
    m_stopOffset = static_cast<off_t>(text.stopOffset);
    m_widestRow = (m_decimals.size() + 1) * (VALUE_BUFFER_BYTES + BLANK_RUN) + std::strlen(CRLF);
    m_blockSize = std::max(BLOCK_BYTES, m_widestRow);

    struct stat existing {};
    const bool exists = ::stat(m_target.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode) && !S_ISDIR(existing.st_mode)) {
        // A device such as /dev/null takes the file as it is written: renaming a temporary
        // file over it would replace the device.
        m_fd = ::open(m_target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (m_fd < 0) throw LasError(m_target.string() + ": cannot be opened: " + ErrnoText());
    } else if (file == LasFile::InPlace) {
        m_fd = ::open(m_target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (m_fd < 0) throw LasError(m_target.string() + ": cannot be opened: " + ErrnoText());
        m_sync = true;
    } else {
        std::string pattern = m_target.string() + ".tmp-XXXXXX";
        m_fd = mkostemp(pattern.data(), O_CLOEXEC);
        if (m_fd < 0) throw LasError(m_target.string() + ": cannot create a temporary file: " + ErrnoText());
        m_temporary = pattern;
        m_sync = true;
        fchmod(m_fd, FILE_MODE);
    }

    m_blocks.resize(DISK_BLOCKS);
    m_lengths.resize(DISK_BLOCKS);
    if (m_sync) m_backgroundSync = std::make_unique<BackgroundSync>(m_fd);
    m_pipe = std::make_unique<BlockPipe>(DISK_BLOCKS, [this](size_t block) { WriteBlock(block); });
    TakeBlock();
    Write(text.text);
}

LasWriter::~LasWriter()
{
    if (!m_done) Abandon();
}

void LasWriter::Abandon()
{
    m_pipe.reset();
    m_backgroundSync.reset();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.empty()) {
        std::error_code ignored;
        std::filesystem::remove(m_temporary, ignored);
    }
    m_done = true;
}

void LasWriter::Fail(const std::string& what) { Fail(what, ErrnoText()); }

void LasWriter::Fail(const std::string& what, const std::string& reason)
{
    Abandon();
    throw LasError(m_target.string() + ": " + what + ": " + reason);
}

void LasWriter::Write(std::string_view text)
{
    if (m_done) throw LasError(m_target.string() + ": the writer has been closed");
    // A text longer than a block (a long ~Other section) goes through in pieces.
    while (!text.empty()) {
        if (m_blockUsed == m_blockSize) FlushBlock();
        const size_t piece = std::min(text.size(), m_blockSize - m_blockUsed);
        std::memcpy(m_block + m_blockUsed, text.data(), piece);
        m_blockUsed += piece;
        text.remove_prefix(piece);
    }
}

void LasWriter::TakeBlock()
{
    std::vector<char>& block = m_blocks[m_pipe->Filling()];
    if (block.empty()) block.resize(m_blockSize);
    m_block = block.data();
    m_blockUsed = 0;
}

void LasWriter::FlushBlock()
{
    if (m_blockUsed == 0) return;
    m_lengths[m_pipe->Filling()] = m_blockUsed;
    try {
        m_pipe->HandOver();
    } catch (const DiskFailure& e) {
        Fail(e.what, e.reason);
    }
    TakeBlock();
}

void LasWriter::WriteBlock(size_t block)
{
    const char* data = m_blocks[block].data();
    size_t left = m_lengths[block];
    while (left > 0) {
        const ssize_t written = ::write(m_fd, data, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) throw DiskFailure{"write failed", written < 0 ? ErrnoText() : "nothing written"};
        data += written;
        left -= static_cast<size_t>(written);
    }
    // The file goes to the disk every few blocks while the next ones are formatted, so that the
    // sync of Finish waits for the last blocks only, not for the whole log.
    if (!m_backgroundSync) return;
    if (std::optional<std::string> failure = m_backgroundSync->Failure()) throw DiskFailure{"flush to disk failed", *failure};
    m_unsynced += m_lengths[block];
    if (m_unsynced >= SYNC_BYTES) {
        m_backgroundSync->Request();
        m_unsynced = 0;
    }
}

void LasWriter::WriteDepthRow(int64_t depth, std::span<const double> values)
{
    if (m_done) throw LasError(m_target.string() + ": the writer has been closed");
    // Rows are the bulk of a log: each is formatted in place at the end of the block, which goes
    // to the file in one call when it is full.
    if (m_blockSize - m_blockUsed < m_widestRow) FlushBlock();
    char* const start = m_block + m_blockUsed;
    // The depth fills its column; each value has a blank before it, so the columns of the ~A line
    // stand over their values.
    char* out = DepthField(start, depth, m_axis.decimals, DATA_COLUMN_WIDTH, 0);
    if (values.empty()) {
        for (size_t i = 0; i < m_decimals.size(); ++i) out = TextField(out, NULL_TEXT, NULL_LENGTH, DATA_COLUMN_WIDTH, 1);
    } else {
        for (size_t i = 0; i < m_decimals.size(); ++i) out = ValueField(out, values[i], m_decimals[i], DATA_COLUMN_WIDTH, 1);
    }
    *out++ = '\r';
    *out++ = '\n';
    m_blockUsed += static_cast<size_t>(out - start);
    if (m_rows == 0) m_firstDepth = depth;
    m_lastDepth = depth;
    ++m_rows;
}

void LasWriter::AddRow(int64_t depth, std::span<const double> values)
{
    if (values.size() != m_decimals.size()) {
        throw std::invalid_argument("LAS row with " + std::to_string(values.size()) + " values for " +
                                    std::to_string(m_decimals.size()) + " channels");
    }
    // The next step is the common case: it needs none of the 64-bit divisions (library calls on i386).
    int64_t next = 0;
    if (m_rows > 0 && (__builtin_add_overflow(m_lastDepth, m_axis.step, &next) || depth != next)) {
        const int64_t delta = depth - m_lastDepth;
        if (delta % m_axis.step != 0 || delta / m_axis.step < 1) {
            throw std::invalid_argument("LAS row at " + FormatDepth(depth, m_axis.decimals) +
                                        " m is not the next step after " +
                                        FormatDepth(m_lastDepth, m_axis.decimals) + " m");
        }
        for (int64_t gap = m_lastDepth + m_axis.step; gap != depth; gap += m_axis.step) {
            WriteDepthRow(gap, {});
        }
    }
    WriteDepthRow(depth, values);
}

void LasWriter::Finish()
{
    if (m_done) throw LasError(m_target.string() + ": the writer has been closed");
    if (m_rows == 0) {
        Abandon();
        throw LasError(m_target.string() + ": no rows: a LAS file needs at least one depth");
    }
    m_lengths[m_pipe->Filling()] = m_blockUsed;
    try {
        m_pipe->Drain(m_blockUsed > 0);
    } catch (const DiskFailure& e) {
        Fail(e.what, e.reason);
    }
    m_pipe.reset();
    if (m_backgroundSync) {
        const std::optional<std::string> failure = m_backgroundSync->Failure();
        m_backgroundSync.reset();
        if (failure) Fail("flush to disk failed", *failure);
    }
    const std::pair<off_t, int64_t> patches[] = {{m_startOffset, m_firstDepth}, {m_stopOffset, m_lastDepth}};
    for (const auto& [offset, depth] : patches) {
        const std::string field = Pad(FormatDepth(depth, m_axis.decimals), DEPTH_FIELD_WIDTH, true);
        if (::pwrite(m_fd, field.data(), field.size(), offset) != static_cast<ssize_t>(field.size())) {
            Fail(errno == ESPIPE ? "seek failed" : "write failed");
        }
    }
    const auto syncStart = std::chrono::steady_clock::now();
    if (m_sync && fsync(m_fd) != 0) Fail("flush to disk failed");
    m_syncTime = std::chrono::steady_clock::now() - syncStart;
    const int closed = ::close(m_fd);
    m_fd = -1;
    if (closed != 0) Fail("close failed");
    if (m_temporary.empty()) {
        m_done = true;
        return;
    }
    std::error_code error;
    std::filesystem::rename(m_temporary, m_target, error);
    if (error) {
        Abandon();
        throw LasError(m_target.string() + ": cannot rename the finished file: " + error.message());
    }
    m_done = true;
}

}  // namespace kl58::host
