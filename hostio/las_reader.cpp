/*
 * Turns the text of a log back into a table in one pass over its lines, the letter of the current
 * section deciding how each line is read. ReadLasTable loads the whole file into memory and hands
 * it to ParseLasTable, which throws at the first line it cannot take. The curves and the NULL
 * value must stand before the rows, since each row is checked against them as it is read.
 */
#include "hostio/las_reader.h"

#include <QFile>

#include <charconv>
#include <cmath>
#include <limits>

#include "hostio/checked_writes.h"

namespace kl58::host {
namespace {

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The mnemonic of a header line: up to the first dot.
std::string_view Mnemonic(std::string_view line)
{
    const size_t dot = line.find('.');
    return Trim(dot == std::string_view::npos ? line : line.substr(0, dot));
}

// The value of a ~Well line: after the unit that follows the dot, up to the last colon.
std::string_view Value(std::string_view line)
{
    // In "STEP.M  0.100 : STEP" the unit ends at the first blank after the dot, which leaves
    // "0.100". Searching for the colon from the end lets a value hold colons itself, such as a
    // time. A line without these delimiters gives an empty value.
    const size_t dot = line.find('.');
    const size_t colon = line.rfind(':');
    if (dot == std::string_view::npos || colon == std::string_view::npos || colon < dot) return {};
    const size_t space = line.find(' ', dot);
    if (space == std::string_view::npos || space > colon) return {};
    return Trim(line.substr(space, colon - space));
}

bool Number(std::string_view text, double& out)
{
    // The whole text must be consumed, so "12.5x" and an empty text both fail.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

int LasTable::Column(std::string_view mnemonic) const
{
    for (size_t i = 0; i < curves.size(); ++i) {
        if (curves[i] == mnemonic) return static_cast<int>(i);
    }
    return -1;
}

LasTable ParseLasTable(std::string_view text, const std::string& source)
{
    LasTable t;
    char section = 0;
    // NaN equals nothing, so no value is replaced until a NULL line has been read.
    double null = std::numeric_limits<double>::quiet_NaN();
    int lineNumber = 0;
    auto fail = [&](OperatorText what) {
        throw LasReadError(OperatorText::Say("%1 line %2: %3").Arg(source).Arg(lineNumber).Arg(std::move(what)));
    };
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        // A last line without a line feed empties the text, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '~') {
            section = line.size() > 1 ? line[1] : 0;
            continue;
        }
        if (section == 'W' && Mnemonic(line) == "NULL" && !Number(Value(line), null)) fail(OperatorText::Say("the %1 value is no number").Arg("NULL"));
        if (section == 'C') t.curves.emplace_back(Mnemonic(line));
        // A repeated mnemonic keeps its last value.
        if (section == 'P') t.parameters[std::string(Mnemonic(line))] = std::string(Value(line));
        if (section != 'A') continue;
        std::vector<double> row;
        row.reserve(t.curves.size());
        // Trimming before each value makes a run of blanks between padded columns count as one
        // separator.
        for (std::string_view rest = line; !(rest = Trim(rest)).empty();) {
            const size_t gap = rest.find_first_of(" \t");
            double v = 0.0;
            if (!Number(rest.substr(0, gap), v)) fail(OperatorText::Say("a value is no number"));
            row.push_back(v == null ? std::numeric_limits<double>::quiet_NaN() : v);
            rest.remove_prefix(gap == std::string_view::npos ? rest.size() : gap);
        }
        if (row.size() != t.curves.size()) fail(OperatorText::Say("the row does not hold one value per curve"));
        t.rows.push_back(std::move(row));
    }
    // Empty text ends here too, while curves without rows are accepted.
    if (t.curves.empty()) throw LasReadError(OperatorText::Say("%1: no curves: it is no LAS file %2 wrote").Arg(source).Arg("loghost"));
    return t;
}

LasTable ReadLasTable(const std::filesystem::path& file)
{
    QFile f(QString::fromStdString(file.string()));
    if (!f.open(QIODevice::ReadOnly)) {
        throw LasReadError(
            OperatorText::Say("%1: cannot be read (%2)").Arg(file.string()).Arg(ReadFailure(file.string(), f.errorString().toStdString())));
    }
    const QByteArray bytes = f.readAll();
    return ParseLasTable(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), file.string());
}

}  // namespace kl58::host
