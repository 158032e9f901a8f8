// The header of a LAS 2.0 file (the Canadian Well Logging Society's Log ASCII Standard, WRAP NO):
// what a log says about itself, and its text up to the rows.
//
// What the header holds, in this order: ~Version (VERS 2.0, WRAP NO); ~Well (STRT, STOP, STEP,
// NULL and the well's names); ~Curve (DEPT.M first, then the channels); ~Parameter; ~Other; ~ASCII.
// Depths are whole counts of a fixed fraction of a metre (10^-decimals m), so STRT, STOP and STEP
// are exact decimals with no rounding noise. Lines end in CR LF, and every character is printable
// ASCII: Russian is transliterated (see transliteration.h), unless code page 1251 is asked for.
//
// Mnemonics: made LAS-safe (Latin letters; a blank, period or colon becomes '_') and unique. The
// first use of a name keeps it. A later use of a name that ends in a number takes the next number
// that no name of the list has ("PROF1", "PROF1" become "PROF1", "PROF2"; "P09" goes on as "P10");
// a later use of any other name takes "_2", "_3", ... ("CALI", "CALI_2"). A name given in the list
// is never taken by a renamed one: "PROF1", "PROF1", "PROF2" become "PROF1", "PROF3", "PROF2".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hostio/transliteration.h"

namespace kl58::host {

struct LasChannel {
    std::string mnemonic;     // as the channel names it; see above for what the file gets
    std::string unitCode;     // "MM", "UE"
    std::string description;  // UTF-8
    int32_t decimals = 3;     // digits after the point in the ~ASCII section
};

struct LasParameter {
    std::string mnemonic;  // "SERN"
    std::string unit;
    std::string value;        // UTF-8
    std::string description;  // UTF-8
};

// The ~Well names; all UTF-8, any of them may be empty.
struct LasWell {
    std::string company;
    std::string well;
    std::string field;
    std::string location;
    std::string country;
    std::string serviceCompany;
    std::string date;
    std::string uwi;  // unique well identifier
    bool operator==(const LasWell&) const = default;
};

// Depths of rows are whole counts of 10^-decimals metres: decimals 3 counts millimetres.
struct LasDepthAxis {
    int32_t decimals = 3;  // 0..9
    int64_t step = 100;    // counts from one row to the next; negative when depth decreases
};

struct LasHeader {
    LasWell well;
    LasDepthAxis depth;
    std::vector<LasChannel> channels;
    std::vector<LasParameter> parameters;  // ~Parameter: the instrument number and the like
    // ~Other, UTF-8: one line per line, empty lines left out (LAS allows no blank line). The
    // driver's calibration text arrives in code page 1251: platform::Utf8() converts it.
    std::string otherText;
    TextEncoding encoding = TextEncoding::Ascii;
};

// The header of a LAS file, every section up to and including the ~A line, with CR LF line ends;
// no file is touched. STRT and STOP hold blanks of a fixed width at the offsets given, to be
// filled in with LasHeaderDepth once the first and last depths are known.
struct LasHeaderText {
    std::string text;
    std::vector<std::string> mnemonics;  // "DEPT", then one per channel, made unique
    size_t startOffset = 0;              // of the value field of STRT in `text`
    size_t stopOffset = 0;
};
LasHeaderText FormatLasHeader(const LasHeader& header);

// The value field of STRT or STOP for a depth of `counts`: as wide as the blanks it replaces.
std::string LasHeaderDepth(int64_t counts, int32_t decimals);

// LAS-safe, unique mnemonics for the names in order (see the header comment).
std::vector<std::string> UniqueMnemonics(const std::vector<std::string>& names);

// The depth curve's mnemonic, first of every file.
inline constexpr const char* LAS_DEPTH_MNEMONIC = "DEPT";
// A curve name that every LAS reader takes: Latin letters, digits, '_' and '-', at least one. The
// standard allows more, common readers do not.
bool IsPlainMnemonic(std::string_view name);
bool IsPlainMnemonicChar(char c);
// The name with its Latin letters in capitals, as many readers compare names (and a depth
// reference is compared): "cali" and "CALI" are one name. Other bytes stay as they are.
std::string FoldedName(std::string name);

}  // namespace kl58::host
