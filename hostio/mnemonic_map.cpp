/*
 * Turns a client's two-column text of curve names into renames and applies them to a log's
 * channels. ReadMnemonicMap loads the bytes and passes them to ParseMnemonicMap, which checks what
 * can be judged without a log; ApplyMnemonicMap then checks the renames against the actual curves.
 * Each rename carries its line number, so a conflict found only at that later step can still be
 * reported by line through Fail.
 */
#include "hostio/mnemonic_map.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <map>
#include <sstream>

#include "hostio/checked_writes.h"

namespace kl58::host {
namespace {

constexpr char COMMENT = '#';
// Does not return, so callers go on to use the value they have just tested, such as the iterator
// in ApplyMnemonicMap.
[[noreturn]] void Fail(const std::string& source, int line, OperatorText what)
{
    throw MnemonicMapError(
        OperatorText::Say("%1 line %2: %3; correct the map of curve names").Arg(source).Arg(line).Arg(std::move(what)));
}

// Starts at 1 because entry 0 is the depth, which is not a curve to rename: depth, GR, CAL1_ gives
// "GR CAL1_".
std::string Listed(const std::vector<std::string>& names)
{
    std::string out;
    for (size_t i = 1; i < names.size(); ++i) out += (i > 1 ? " " : "") + names[i];
    return out;
}

}  // namespace

MnemonicMap ParseMnemonicMap(std::string_view text, const std::string& source)
{
    MnemonicMap map{source, {}};
    std::map<std::string, int> renamed;  // curve -> line
    std::istringstream in{std::string(text)};
    std::string raw;
    for (int line = 1; std::getline(in, raw); ++line) {
        // Without a '#', find gives npos and substr keeps the whole line. The mark needs no blank
        // before it: "GR GAMMA#x" still yields GR and GAMMA.
        raw = raw.substr(0, raw.find(COMMENT));
        std::istringstream fields(raw);
        std::vector<std::string> names;
        // Extraction skips any run of whitespace, including the '\r' that a file with CRLF line
        // ends leaves here, since the file is read in binary mode.
        for (std::string name; fields >> name;) names.push_back(name);
        if (names.empty()) continue;
        if (names.size() != 2) {
            Fail(source, line, OperatorText::Say("expected two names, the curve's and the company's, and found %1").Arg(names.size()));
        }
        for (const std::string& name : names) {
            if (!IsPlainMnemonic(name)) {
                Fail(source, line,
                     OperatorText::Say("\"%1\" is not a LAS mnemonic a reader takes: use Latin letters, digits, '_' and '-'").Arg(name));
            }
        }
        // Only the first column is checked for repeats, by exact spelling. Two lines giving the
        // same new name pass here and are left to ApplyMnemonicMap.
        const auto [earlier, first] = renamed.emplace(names[0], line);
        if (!first) {
            Fail(source, line, OperatorText::Say("\"%1\" is renamed twice (first on line %2)").Arg(names[0]).Arg(earlier->second));
        }
        map.renames.push_back({names[0], names[1], line});
    }
    return map;
}

MnemonicMap ReadMnemonicMap(const std::filesystem::path& file)
{
    const auto cannot = [&file](OperatorText why) {
        throw MnemonicMapError(OperatorText::Say("%1: the map of curve names cannot be read: %2").Arg(file.string()).Arg(std::move(why)));
    };
    std::error_code error;
    // Tested first because opening a folder for reading can succeed on Linux. If the test itself
    // fails it yields false, and the open below reports the reason.
    if (std::filesystem::is_directory(file, error)) cannot(OperatorText::Say("it is a folder"));
    std::ifstream in(file, std::ios::binary);
    if (!in) cannot(SystemReason(errno));
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) cannot(SystemReason(errno));
    return ParseMnemonicMap(text.str(), file.string());
}

void ApplyMnemonicMap(const MnemonicMap& map, std::vector<LasChannel>& channels)
{
    // The depth takes slot 0 so that it takes part in the uniqueness and clash checks; channel i
    // is therefore at i + 1 in names, final and lineOf.
    std::vector<std::string> names{LAS_DEPTH_MNEMONIC};
    for (const LasChannel& c : channels) names.push_back(c.mnemonic);
    names = UniqueMnemonics(names);
    // Lookups use names and results go to final, so the order of the lines does not matter: "A B"
    // and "B A" together swap two curves.
    std::vector<std::string> final = names;
    std::vector<int> lineOf(names.size(), 0);  // the line that renamed each curve; 0: none
    for (const MnemonicRename& r : map.renames) {
        // The search skips slot 0, so the depth cannot be renamed.
        const auto curve = std::find(names.begin() + 1, names.end(), r.from);
        if (curve == names.end()) {
            Fail(map.source, r.line, OperatorText::Say("\"%1\" names no curve of the log (its curves: %2)").Arg(r.from).Arg(Listed(names)));
        }
        final[static_cast<size_t>(curve - names.begin())] = r.to;
        lineOf[static_cast<size_t>(curve - names.begin())] = r.line;
    }
    // Of the names two curves would share, the one the earliest line makes is reported.
    std::map<std::string, size_t> holder;  // folded name -> the first curve with it
    int clashLine = 0;
    OperatorText clash;
    for (size_t i = 0; i < final.size(); ++i) {
        const auto [other, fresh] = holder.emplace(FoldedName(final[i]), i);
        if (fresh) continue;
        const size_t j = other->second;
        const int line = std::max(lineOf[i], lineOf[j]);
        if (line == 0 || (clashLine != 0 && line >= clashLine)) continue;
        clashLine = line;
        const size_t renamed = lineOf[i] == line ? i : j;
        const size_t kept = renamed == i ? j : i;
        clash = OperatorText::Say("\"%1\" would be the name of two curves, %2 and %3: give each curve a name of its own")
                    .Arg(final[renamed])
                    .Arg(names[renamed])
                    .Arg(kept == 0 ? OperatorText::Say("the depth %1").Arg(LAS_DEPTH_MNEMONIC) : OperatorText::Verbatim(names[kept]));
    }
    if (clashLine != 0) Fail(map.source, clashLine, clash);
    // Channels change only here, after the last check that can throw.
    for (size_t i = 0; i < channels.size(); ++i) channels[i].mnemonic = final[i + 1];
}

}  // namespace kl58::host
