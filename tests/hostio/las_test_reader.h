// A small LAS 2.0 reader of the tests' own, written from the standard rather than from the writer:
// it takes the file's bytes and reports every rule the file breaks, so a test can hold a file to
// the standard without trusting the code that wrote it.
#pragma once

#include <cctype>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace kl58::test {

struct LasItem {
    std::string mnemonic;
    std::string unit;
    std::string value;
    std::string description;
};

struct LasFile {
    std::vector<char> sections;                        // 'V', 'W', 'C', 'P', 'O', 'A' in file order
    std::map<char, std::vector<LasItem>> items;        // of V, W, C and P
    std::vector<std::string> other;                    // lines of ~O
    std::vector<std::vector<std::string>> rows;        // fields of ~A
    std::vector<std::string> problems;                 // rules broken, one sentence each

    const LasItem* Find(char section, const std::string& mnemonic) const
    {
        const auto s = items.find(section);
        if (s == items.end()) return nullptr;
        for (const LasItem& item : s->second) {
            if (item.mnemonic == mnemonic) return &item;
        }
        return nullptr;
    }
    std::string Value(char section, const std::string& mnemonic) const
    {
        const LasItem* item = Find(section, mnemonic);
        return item ? item->value : "<missing>";
    }
};

inline std::string Trim(const std::string& s)
{
    const size_t begin = s.find_first_not_of(' ');
    if (begin == std::string::npos) return "";
    return s.substr(begin, s.find_last_not_of(' ') - begin + 1);
}

// A number in fixed-point form: optional sign, digits, optional point and digits; no exponent.
inline bool IsFixedPoint(const std::string& s)
{
    size_t i = (s.size() > 0 && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
    bool digits = false, point = false;
    for (; i < s.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(s[i]))) {
            digits = true;
        } else if (s[i] == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digits;
}

// `highBytesAllowed`: the file is in code page 1251, whose upper half is text.
inline LasFile ParseLas(const std::string& bytes, bool highBytesAllowed = false)
{
    LasFile f;
    auto problem = [&f](size_t line, const std::string& what) {
        f.problems.push_back("line " + std::to_string(line + 1) + ": " + what);
    };

    // Lines: every one ends in CR LF, the last one included.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t lf = bytes.find('\n', start);
        if (lf == std::string::npos) {
            problem(lines.size(), "the file ends without CR LF");
            lines.push_back(bytes.substr(start));
            break;
        }
        if (lf == start || bytes[lf - 1] != '\r') problem(lines.size(), "line feed without carriage return");
        lines.push_back(bytes.substr(start, lf - start - (lf > start && bytes[lf - 1] == '\r' ? 1 : 0)));
        start = lf + 1;
    }

    char section = 0;
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        for (char c : line) {
            const auto b = static_cast<unsigned char>(c);
            if (b < 0x20 || b == 0x7F || (b >= 0x80 && !highBytesAllowed)) {
                std::ostringstream o;
                o << "byte 0x" << std::hex << static_cast<int>(b) << " is not printable ASCII";
                problem(n, o.str());
            }
        }
        if (Trim(line).empty()) {
            problem(n, "blank line");
            continue;
        }
        if (line[0] == '#') continue;
        if (line[0] == '~') {
            if (line.size() < 2) {
                problem(n, "section mark without a name");
                continue;
            }
            section = static_cast<char>(std::toupper(static_cast<unsigned char>(line[1])));
            if (f.sections.empty() && section != 'V') problem(n, "the first section is not ~V");
            if (!f.sections.empty() && f.sections.back() == 'A') problem(n, "a section after ~A");
            f.sections.push_back(section);
            continue;
        }
        if (section == 0) {
            problem(n, "text before the first section");
        } else if (section == 'O') {
            f.other.push_back(line);
        } else if (section == 'A') {
            std::istringstream in(line);
            std::vector<std::string> fields;
            for (std::string field; in >> field;) {
                if (!IsFixedPoint(field)) problem(n, "\"" + field + "\" is not a fixed-point number");
                fields.push_back(field);
            }
            f.rows.push_back(fields);
        } else {
            // MNEM.UNIT VALUE : DESCRIPTION - the mnemonic ends at the first period, the unit at
            // the first blank after it, the value at the last colon.
            const std::string body = line.substr(line.find_first_not_of(' '));
            const size_t dot = body.find('.');
            const size_t colon = body.rfind(':');
            if (dot == std::string::npos || colon == std::string::npos || colon < dot) {
                problem(n, "not of the form MNEM.UNIT VALUE : DESCRIPTION");
                continue;
            }
            LasItem item;
            item.mnemonic = Trim(body.substr(0, dot));
            const size_t blank = body.find(' ', dot);
            const size_t unitEnd = blank == std::string::npos || blank > colon ? colon : blank;
            item.unit = body.substr(dot + 1, unitEnd - dot - 1);
            item.value = Trim(body.substr(unitEnd, colon - unitEnd));
            item.description = Trim(body.substr(colon + 1));
            if (item.mnemonic.find(' ') != std::string::npos) problem(n, "blank inside the mnemonic");
            f.items[section].push_back(item);
        }
    }
    if (f.sections.empty() || f.sections.back() != 'A') f.problems.push_back("the last section is not ~A");
    return f;
}

}  // namespace kl58::test
