#include "hostio/las_header.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <utility>

#include "hostio/las_format.h"

namespace kl58::host {
namespace {

constexpr const char* CRLF = "\r\n";
constexpr int HEADER_NAME_WIDTH = 10;   // "MNEM.UNIT" padded to line up the values
constexpr int HEADER_VALUE_WIDTH = 22;  // holds any int64 depth count with its sign and point
constexpr int DEPTH_FIELD_WIDTH = HEADER_VALUE_WIDTH;  // STRT and STOP are patched in place
constexpr const char* DEPTH_UNIT = "M";
constexpr const char* UNNAMED = "CURVE";
constexpr char SAFE = '_';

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

}  // namespace

namespace {

// The longest run of trailing digits read as a number; longer ones are part of the name.
constexpr size_t MAX_NUMBER_DIGITS = 9;

// The name split before its trailing digits: "PROF1" into "PROF" and "1"; digits empty when it
// ends otherwise (or in more digits than a number here takes).
std::pair<std::string, std::string> SplitNumber(const std::string& name)
{
    size_t start = name.size();
    while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') --start;
    if (name.size() - start > MAX_NUMBER_DIGITS) start = name.size();
    return {name.substr(0, start), name.substr(start)};
}

// The name a later use of `name` takes: the first one not in `taken` (see the header comment).
std::string RenamedDuplicate(const std::string& name, const std::set<std::string>& taken)
{
    const auto [stem, digits] = SplitNumber(name);
    // A number goes on from itself, as wide as it was written; any other name from "_2".
    auto candidate = [&](int64_t n) {
        if (digits.empty()) return name + SAFE + std::to_string(n);
        std::string number = std::to_string(n);
        if (number.size() < digits.size()) number.insert(0, digits.size() - number.size(), '0');
        return stem + number;
    };
    for (int64_t n = digits.empty() ? 2 : std::stoll(digits) + 1;; ++n) {
        std::string c = candidate(n);
        if (!taken.count(c)) return c;
    }
}

}  // namespace

bool IsPlainMnemonicChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool IsPlainMnemonic(std::string_view name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(), IsPlainMnemonicChar);
}

std::string FoldedName(std::string name)
{
    std::transform(name.begin(), name.end(), name.begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; });
    return name;
}

std::vector<std::string> UniqueMnemonics(const std::vector<std::string>& names)
{
    std::vector<std::string> bases;
    for (const std::string& name : names) {
        std::string base = FieldSafe(name);
        bases.push_back(base.empty() ? UNNAMED : base);
    }
    // Every name as given is spoken for by its first use, so a renamed one never takes it.
    std::set<std::string> taken(bases.begin(), bases.end());
    std::set<std::string> used;
    std::vector<std::string> out;
    for (const std::string& base : bases) {
        std::string name = base;
        if (!used.insert(name).second) {
            name = RenamedDuplicate(base, taken);
            taken.insert(name);
            used.insert(name);
        }
        out.push_back(name);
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
    out.Line(HeaderLine("NULL", "", LAS_NULL_TEXT, "NULL VALUE"));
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
    for (const std::string& m : mnemonics) columns += " " + Pad(m, LAS_COLUMN_WIDTH - 1, true);
    out.Line(columns);
}

}  // namespace

LasHeaderText FormatLasHeader(const LasHeader& header)
{
    LasHeaderText result;
    std::vector<std::string> names{LAS_DEPTH_MNEMONIC};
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

std::string LasHeaderDepth(int64_t counts, int32_t decimals)
{
    return Pad(FormatDepth(counts, decimals), DEPTH_FIELD_WIDTH, true);
}

}  // namespace kl58::host
