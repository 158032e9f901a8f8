#include "hostio/mnemonic_map.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace kl58::host {
namespace {

constexpr char COMMENT = '#';
constexpr const char* ADVICE = "; correct the map of curve names";

[[noreturn]] void Fail(const std::string& source, int line, const std::string& what)
{
    throw MnemonicMapError(source + " line " + std::to_string(line) + ": " + what + ADVICE);
}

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
        raw = raw.substr(0, raw.find(COMMENT));
        std::istringstream fields(raw);
        std::vector<std::string> names;
        for (std::string name; fields >> name;) names.push_back(name);
        if (names.empty()) continue;
        if (names.size() != 2) {
            Fail(source, line, "expected two names, the curve's and the company's, and found " + std::to_string(names.size()));
        }
        for (const std::string& name : names) {
            if (!IsPlainMnemonic(name)) {
                Fail(source, line, "\"" + name + "\" is not a LAS mnemonic a reader takes: use Latin letters, digits, '_' and '-'");
            }
        }
        const auto [earlier, first] = renamed.emplace(names[0], line);
        if (!first) {
            Fail(source, line, "\"" + names[0] + "\" is renamed twice (first on line " + std::to_string(earlier->second) + ")");
        }
        map.renames.push_back({names[0], names[1], line});
    }
    return map;
}

MnemonicMap ReadMnemonicMap(const std::filesystem::path& file)
{
    const std::string cannot = file.string() + ": the map of curve names cannot be read: ";
    std::error_code error;
    if (std::filesystem::is_directory(file, error)) throw MnemonicMapError(cannot + "it is a folder");
    std::ifstream in(file, std::ios::binary);
    if (!in) throw MnemonicMapError(cannot + std::strerror(errno));
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw MnemonicMapError(cannot + std::strerror(errno));
    return ParseMnemonicMap(text.str(), file.string());
}

void ApplyMnemonicMap(const MnemonicMap& map, std::vector<LasChannel>& channels)
{
    std::vector<std::string> names{LAS_DEPTH_MNEMONIC};
    for (const LasChannel& c : channels) names.push_back(c.mnemonic);
    names = UniqueMnemonics(names);
    std::vector<std::string> final = names;
    std::vector<int> lineOf(names.size(), 0);  // the line that renamed each curve; 0: none
    for (const MnemonicRename& r : map.renames) {
        const auto curve = std::find(names.begin() + 1, names.end(), r.from);
        if (curve == names.end()) {
            Fail(map.source, r.line, "\"" + r.from + "\" names no curve of the log (its curves: " + Listed(names) + ")");
        }
        final[static_cast<size_t>(curve - names.begin())] = r.to;
        lineOf[static_cast<size_t>(curve - names.begin())] = r.line;
    }
    // Of the names two curves would share, the one the earliest line makes is reported.
    std::map<std::string, size_t> holder;  // folded name -> the first curve with it
    int clashLine = 0;
    std::string clash;
    for (size_t i = 0; i < final.size(); ++i) {
        const auto [other, fresh] = holder.emplace(FoldedName(final[i]), i);
        if (fresh) continue;
        const size_t j = other->second;
        const int line = std::max(lineOf[i], lineOf[j]);
        if (line == 0 || (clashLine != 0 && line >= clashLine)) continue;
        clashLine = line;
        const size_t renamed = lineOf[i] == line ? i : j;
        const size_t kept = renamed == i ? j : i;
        clash = "\"" + final[renamed] + "\" would be the name of two curves, " + names[renamed] + " and " +
                (kept == 0 ? std::string("the depth ") + LAS_DEPTH_MNEMONIC : names[kept]) +
                ": give each curve a name of its own";
    }
    if (clashLine != 0) Fail(map.source, clashLine, clash);
    for (size_t i = 0; i < channels.size(); ++i) channels[i].mnemonic = final[i + 1];
}

}  // namespace kl58::host
