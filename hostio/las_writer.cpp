#include "hostio/las_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>

namespace kl58::host {
namespace {

constexpr const char* CRLF = "\r\n";
constexpr const char* NULL_TEXT = "-999.25";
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
constexpr double HALF = 0.5;

// Two digits at a time: "00", "01", ... "99".
constexpr auto DIGIT_PAIRS = [] {
    std::array<char, 2 * DECIMAL_BASE * DECIMAL_BASE> pairs{};
    for (int n = 0; n < DECIMAL_BASE * DECIMAL_BASE; ++n) {
        pairs[2 * n] = static_cast<char>('0' + n / DECIMAL_BASE);
        pairs[2 * n + 1] = static_cast<char>('0' + n % DECIMAL_BASE);
    }
    return pairs;
}();

// `negative`, the digits of `magnitude` with a point before the last `decimals` of them (zeros
// added in front as needed), into `buffer`; returns the length. 32-bit arithmetic only: on i386
// 64-bit division is a library call, and every value of every row of a log goes through here.
size_t FixedPoint(char* buffer, bool negative, uint32_t magnitude, int32_t decimals)
{
    constexpr uint32_t PAIR = DECIMAL_BASE * DECIMAL_BASE;
    char digits[2 * (MAX_DECIMALS + 1)];
    char* const end = digits + sizeof digits;
    char* first = end;
    while (magnitude >= PAIR) {
        const uint32_t rest = magnitude / PAIR;
        const uint32_t pair = magnitude - rest * PAIR;
        first -= 2;
        first[0] = DIGIT_PAIRS[2 * pair];
        first[1] = DIGIT_PAIRS[2 * pair + 1];
        magnitude = rest;
    }
    if (magnitude >= static_cast<uint32_t>(DECIMAL_BASE)) {
        first -= 2;
        first[0] = DIGIT_PAIRS[2 * magnitude];
        first[1] = DIGIT_PAIRS[2 * magnitude + 1];
    } else {
        *--first = static_cast<char>('0' + magnitude);
    }
    while (end - first <= decimals) *--first = '0';
    char* out = buffer;
    if (negative) *out++ = '-';
    const char* point = end - decimals;
    while (first < point) *out++ = *first++;
    if (decimals > 0) {
        *out++ = '.';
        while (first < end) *out++ = *first++;
    }
    return static_cast<size_t>(out - buffer);
}

// FormatValue into `buffer` (VALUE_BUFFER_BYTES); returns the length. The result is the one
// printf's "%.*f" gives (the exact value rounded half to even), at a fraction of its cost: a log
// of a million rows formats twelve million numbers.
size_t FormatValueInto(char* buffer, double value, int32_t decimals)
{
    const size_t nullLength = std::strlen(NULL_TEXT);
    if (!std::isfinite(value) || value == LAS_NULL) {
        std::memcpy(buffer, NULL_TEXT, nullLength);
        return nullLength;
    }
    // A float (24-bit mantissa) times 10^decimals (a power of two and 5^decimals, at most 21
    // bits) is exact in a double, so rounding the product rounds the exact value: channel values
    // are floats, so this is the path they take.
    const bool tabled = decimals >= 0 && decimals <= MAX_DECIMALS;
    const double scaled = tabled ? value * POWERS_OF_TEN[decimals] : WORD_LIMIT;
    const double absolute = std::fabs(scaled);
    if (absolute < WORD_LIMIT && static_cast<double>(static_cast<float>(value)) == value) {
        // Half to even, as printf; by hand, since the library's rounding saves and restores the
        // floating-point environment on every call. Below 2^31 the fraction is exact, and the
        // signed conversions are single instructions.
        int32_t magnitude = static_cast<int32_t>(absolute);
        const double fraction = absolute - magnitude;
        if (fraction > HALF || (fraction == HALF && (magnitude & 1) != 0)) ++magnitude;
        // A value that rounds to zero is written without a sign.
        return FixedPoint(buffer, value < 0.0 && magnitude != 0, static_cast<uint32_t>(magnitude), decimals);
    }
    const auto [end, error] = std::to_chars(buffer, buffer + VALUE_BUFFER_BYTES, value, std::chars_format::fixed, decimals);
    if (error != std::errc()) {
        std::memcpy(buffer, NULL_TEXT, nullLength);
        return nullLength;
    }
    size_t length = static_cast<size_t>(end - buffer);
    if (buffer[0] == '-' && std::all_of(buffer + 1, end, [](char c) { return c == '0' || c == '.'; })) {
        std::memmove(buffer, buffer + 1, --length);
    }
    return length;
}

}  // namespace

namespace {

// FormatDepth into `buffer` (VALUE_BUFFER_BYTES); returns the length.
size_t FormatDepthInto(char* buffer, int64_t counts, int32_t decimals)
{
    // Digits of the magnitude, kept as unsigned so that the most negative count works too.
    const bool negative = counts < 0;
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(counts) : static_cast<uint64_t>(counts);
    if (magnitude < static_cast<uint64_t>(WORD_LIMIT) && decimals >= 0 && decimals <= MAX_DECIMALS) {
        const auto small = static_cast<uint32_t>(magnitude);
        return FixedPoint(buffer, negative && small != 0, small, decimals);
    }
    std::string digits = std::to_string(magnitude);
    if (decimals > 0) {
        if (digits.size() <= static_cast<size_t>(decimals)) {
            digits.insert(0, static_cast<size_t>(decimals) + 1 - digits.size(), '0');
        }
        digits.insert(digits.size() - static_cast<size_t>(decimals), ".");
    }
    if (negative && magnitude != 0) digits.insert(0, "-");
    const size_t length = std::min(digits.size(), VALUE_BUFFER_BYTES);
    std::memcpy(buffer, digits.data(), length);
    return length;
}

}  // namespace

std::string FormatDepth(int64_t counts, int32_t decimals)
{
    char buffer[VALUE_BUFFER_BYTES];
    return std::string(buffer, FormatDepthInto(buffer, counts, decimals));
}

std::string FormatValue(double value, int32_t decimals)
{
    char buffer[VALUE_BUFFER_BYTES];
    return std::string(buffer, FormatValueInto(buffer, value, decimals));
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

LasWriter::LasWriter(std::filesystem::path target, const LasHeader& header)
    : m_target(std::move(target)), m_axis(header.depth)
{
    if (m_axis.step == 0) throw std::invalid_argument("LAS depth step must not be 0");
    if (m_axis.decimals < 0 || m_axis.decimals > MAX_DECIMALS) {
        throw std::invalid_argument("LAS depth decimals must lie in 0..9");
    }
    for (const LasChannel& c : header.channels) m_decimals.push_back(std::clamp(c.decimals, 0, MAX_DECIMALS));
    LasHeaderText text = FormatLasHeader(header);
    m_mnemonics = std::move(text.mnemonics);
    m_startOffset = static_cast<long>(text.startOffset);
    m_stopOffset = static_cast<long>(text.stopOffset);
    m_widestRow = (m_decimals.size() + 1) * (VALUE_BUFFER_BYTES + DATA_COLUMN_WIDTH) + std::strlen(CRLF);
    m_block.resize(std::max(BLOCK_BYTES, m_widestRow));

    struct stat existing {};
    if (::stat(m_target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode) && !S_ISDIR(existing.st_mode)) {
        // A device such as /dev/null takes the file as it is written: renaming a temporary
        // file over it would replace the device.
        m_file = std::fopen(m_target.c_str(), "wb");
        if (!m_file) throw LasError(m_target.string() + ": cannot be opened: " + ErrnoText());
    } else {
        std::string pattern = m_target.string() + ".tmp-XXXXXX";
        const int fd = mkstemp(pattern.data());
        if (fd < 0) throw LasError(m_target.string() + ": cannot create a temporary file: " + ErrnoText());
        m_temporary = pattern;
        fchmod(fd, FILE_MODE);
        m_file = fdopen(fd, "wb");
        if (!m_file) {
            ::close(fd);
            Fail("cannot open the temporary file");
        }
    }

    Write(text.text);
}

LasWriter::~LasWriter()
{
    if (!m_done) Abandon();
}

void LasWriter::Abandon()
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (!m_temporary.empty()) {
        std::error_code ignored;
        std::filesystem::remove(m_temporary, ignored);
    }
    m_done = true;
}

void LasWriter::Fail(const std::string& what)
{
    const std::string reason = ErrnoText();
    Abandon();
    throw LasError(m_target.string() + ": " + what + ": " + reason);
}

void LasWriter::Write(const std::string& text)
{
    if (m_done) throw LasError(m_target.string() + ": the writer has been closed");
    if (m_block.size() - m_blockUsed < text.size()) FlushBlock();
    if (text.size() > m_block.size()) {
        if (std::fwrite(text.data(), 1, text.size(), m_file) != text.size()) Fail("write failed");
        return;
    }
    std::memcpy(m_block.data() + m_blockUsed, text.data(), text.size());
    m_blockUsed += text.size();
}

void LasWriter::FlushBlock()
{
    if (m_blockUsed == 0) return;
    if (std::fwrite(m_block.data(), 1, m_blockUsed, m_file) != m_blockUsed) Fail("write failed");
    m_blockUsed = 0;
}

void LasWriter::WriteDepthRow(int64_t depth, std::span<const double> values)
{
    if (m_done) throw LasError(m_target.string() + ": the writer has been closed");
    // Rows are the bulk of a log: each is formatted in place at the end of the block, which goes
    // to the file in one call when it is full.
    if (m_block.size() - m_blockUsed < m_widestRow) FlushBlock();
    char* const start = m_block.data() + m_blockUsed;
    char* out = start;
    // Fields are a dozen bytes: plain loops beat the library's calls for sizes not known ahead.
    auto field = [&out](const char* text, size_t length, size_t width) {
        for (size_t pad = length; pad < width; ++pad) *out++ = ' ';
        for (size_t i = 0; i < length; ++i) *out++ = text[i];
    };
    char text[VALUE_BUFFER_BYTES];
    field(text, FormatDepthInto(text, depth, m_axis.decimals), DATA_COLUMN_WIDTH);
    for (size_t i = 0; i < m_decimals.size(); ++i) {
        const double v = values.empty() ? std::numeric_limits<double>::quiet_NaN() : values[i];
        *out++ = ' ';
        field(text, FormatValueInto(text, v, m_decimals[i]), DATA_COLUMN_WIDTH - 1);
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
    if (m_rows > 0) {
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
    FlushBlock();
    const std::pair<long, int64_t> patches[] = {{m_startOffset, m_firstDepth}, {m_stopOffset, m_lastDepth}};
    for (const auto& [offset, depth] : patches) {
        if (std::fseek(m_file, offset, SEEK_SET) != 0) Fail("seek failed");
        Write(Pad(FormatDepth(depth, m_axis.decimals), DEPTH_FIELD_WIDTH, true));
        FlushBlock();
    }
    if (std::fflush(m_file) != 0) Fail("write failed");
    if (!m_temporary.empty() && fsync(fileno(m_file)) != 0) Fail("flush to disk failed");
    const int closed = std::fclose(m_file);
    m_file = nullptr;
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
