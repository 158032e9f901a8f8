/*
 * Turns UTF-8 text into printable single-byte text, either spelled in Latin letters or in code
 * page 1251. Both conversions first cut the text into characters, pass ASCII through the same
 * filter and write '?' for what they cannot convert. They differ in the remaining characters: one
 * looks them up in a spelling table and picks the case from the neighbouring characters, the other
 * asks the platform's converter about one character at a time. The spelling table is the only
 * shared state, built on first use and only read afterwards.
 */
#include "hostio/transliteration.h"

#include <cctype>
#include <unordered_map>
#include <vector>

#include "kl58platform/code_page.h"

namespace kl58::host {
namespace {

constexpr char UNKNOWN = '?';
constexpr char BLANK = ' ';
constexpr unsigned char FIRST_PRINTABLE = 0x20;
constexpr unsigned char DELETE = 0x7F;
constexpr unsigned char FIRST_HIGH = 0x80;

// Only the capitalised spelling is stored, since the small and all-capital forms are derived from
// it. An empty spelling makes the letter vanish from the output, yet it still counts as a letter
// when its neighbours choose their case.
struct Letter {
    std::string_view capital;
    std::string_view small;
    std::string_view latin;  // as written after a capital: "Zh"
};

// Russian after the ICAO table; the other letters of code page 1251 by the same rules.
constexpr Letter LETTERS[] = {
    {"А", "а", "A"},  {"Б", "б", "B"},   {"В", "в", "V"},  {"Г", "г", "G"},   {"Д", "д", "D"},
    {"Е", "е", "E"},  {"Ё", "ё", "E"},   {"Ж", "ж", "Zh"}, {"З", "з", "Z"},   {"И", "и", "I"},
    {"Й", "й", "I"},  {"К", "к", "K"},   {"Л", "л", "L"},  {"М", "м", "M"},   {"Н", "н", "N"},
    {"О", "о", "O"},  {"П", "п", "P"},   {"Р", "р", "R"},  {"С", "с", "S"},   {"Т", "т", "T"},
    {"У", "у", "U"},  {"Ф", "ф", "F"},   {"Х", "х", "Kh"}, {"Ц", "ц", "Ts"},  {"Ч", "ч", "Ch"},
    {"Ш", "ш", "Sh"}, {"Щ", "щ", "Shch"}, {"Ъ", "ъ", "Ie"}, {"Ы", "ы", "Y"},  {"Ь", "ь", ""},
    {"Э", "э", "E"},  {"Ю", "ю", "Iu"},  {"Я", "я", "Ia"}, {"Є", "є", "Ie"},  {"І", "і", "I"},
    {"Ї", "ї", "I"},  {"Ґ", "ґ", "G"},   {"Ў", "ў", "U"},
};

// Signs of code page 1251 that have a plain ASCII spelling.
constexpr std::pair<std::string_view, std::string_view> SIGNS[] = {
    {"№", "N"},  {"«", "\""}, {"»", "\""}, {"„", "\""}, {"“", "\""}, {"”", "\""}, {"‘", "'"},
    {"’", "'"},  {"–", "-"},  {"—", "-"},  {"…", "..."}, {"\u00A0", " "}, {"°", "deg"},
    {"±", "+/-"}, {"·", "."}, {"•", "*"},
};

// A sign has both flags false, so its spelling is written as it stands and it never makes a
// neighbour count as capital.
struct Spelling {
    std::string_view latin;
    bool letter;
    bool capital;
};

const std::unordered_map<std::string_view, Spelling>& Spellings()
{
    // Keys and spellings are views of string literals, which live as long as the program, so the
    // map needs no copies. Initialisation of a local static runs once, even when threads make the
    // first call together.
    static const auto table = [] {
        std::unordered_map<std::string_view, Spelling> t;
        for (const Letter& l : LETTERS) {
            t.emplace(l.capital, Spelling{l.latin, true, true});
            t.emplace(l.small, Spelling{l.latin, true, false});
        }
        for (const auto& [sign, latin] : SIGNS) t.emplace(sign, Spelling{latin, false, false});
        return t;
    }();
    return table;
}

// The text cut into characters, each its UTF-8 bytes; a byte that begins no valid sequence stands
// alone and converts to '?'.
std::vector<std::string_view> Characters(std::string_view utf8)
{
    // The views point into the caller's text, which must outlive them.
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte's top bits give the length: 0xD0 >> 5 is 6, so two bytes; 0xE2 >> 4 is
        // 0xE, so three. A stray continuation byte such as 0x84 matches nothing and gives 0.
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        // The bounds test comes first, so the loop below never reads past the end when the last
        // sequence is cut off.
        bool valid = length > 0 && i + length <= utf8.size();
        for (size_t k = 1; valid && k < length; ++k) {
            valid = (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80;
        }
        // Stepping a single byte keeps the loop moving and loses no good text after a broken
        // sequence: E2 84 41 yields two lone bytes and then "A".
        if (!valid) length = 1;
        out.push_back(utf8.substr(i, length));
        i += length;
    }
    return out;
}

// The size alone is not enough: a stray byte of a broken sequence is also one byte long, but has
// its high bit set.
bool IsAsciiByte(std::string_view c) { return c.size() == 1 && static_cast<unsigned char>(c[0]) < FIRST_HIGH; }

// Control characters, and anything not printable, read as a blank.
void AppendAscii(std::string& out, char c)
{
    const auto byte = static_cast<unsigned char>(c);
    out += byte >= FIRST_PRINTABLE && byte < DELETE ? c : BLANK;
}

bool IsCapital(std::string_view c)
{
    if (IsAsciiByte(c)) return std::isupper(static_cast<unsigned char>(c[0])) != 0;
    const auto& table = Spellings();
    const auto found = table.find(c);
    return found != table.end() && found->second.capital;
}

bool IsLetter(std::string_view c)
{
    if (IsAsciiByte(c)) return std::isalpha(static_cast<unsigned char>(c[0])) != 0;
    const auto& table = Spellings();
    const auto found = table.find(c);
    return found != table.end() && found->second.letter;
}

// Working byte by byte is enough here because the spellings are plain ASCII.
std::string Upper(std::string_view text)
{
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string Lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

std::string TransliterateToAscii(std::string_view utf8)
{
    const std::vector<std::string_view> chars = Characters(utf8);
    const auto& table = Spellings();
    std::string out;
    for (size_t i = 0; i < chars.size(); ++i) {
        const std::string_view c = chars[i];
        if (IsAsciiByte(c)) {
            AppendAscii(out, c[0]);
            continue;
        }
        const auto found = table.find(c);
        if (found == table.end()) {
            out += UNKNOWN;
            continue;
        }
        const Spelling& s = found->second;
        if (!s.capital) {
            // A small letter needs no look at its neighbours: "ж" always gives "zh".
            out += s.letter ? Lower(s.latin) : std::string(s.latin);
            continue;
        }
        // A word in capitals stays in capitals: look at the next letter, or the one before it at
        // the end of a word.
        const bool nextIsLetter = i + 1 < chars.size() && IsLetter(chars[i + 1]);
        // In "УЖ" the last letter has no letter after it, so the capital before it decides and it
        // gives "ZH"; in "Жук" the small letter after it gives "Zh". A capital standing alone has
        // neither neighbour and keeps the "Zh" form.
        const bool allCaps = nextIsLetter ? IsCapital(chars[i + 1]) : (i > 0 && IsCapital(chars[i - 1]));
        out += allCaps ? Upper(s.latin) : std::string(s.latin);
    }
    return out;
}

// Each character, or stray byte, gives exactly one output byte, unlike the Latin spelling, where
// "Щ" takes four.
std::string ToPrintableCp1251(std::string_view utf8)
{
    std::string out;
    std::string converted;
    for (std::string_view c : Characters(utf8)) {
        if (IsAsciiByte(c)) {
            AppendAscii(out, c[0]);
        } else if (platform::Utf8ToCp1251(c, converted) && converted.size() == 1 &&
                   static_cast<unsigned char>(converted[0]) >= FIRST_HIGH) {
            // The upper half of the code page holds no control characters but the unused 0x98,
            // which no valid text converts to.
            out += converted;
        } else {
            out += UNKNOWN;
        }
    }
    return out;
}

std::string EncodeText(std::string_view utf8, TextEncoding encoding)
{
    // Any value other than Cp1251 falls back to ASCII.
    return encoding == TextEncoding::Cp1251 ? ToPrintableCp1251(utf8) : TransliterateToAscii(utf8);
}

}  // namespace kl58::host
