/*
 * Turns calibration records into comma-separated text and back. Writing makes the header as wide
 * as the highest coefficient index in the records. Reading first splits the text into rows of
 * strings, knowing only quotes, commas and line ends; then it maps the header's coefficient
 * columns to indices and converts the later rows by that map. It stops at the first fault with a
 * message, and the records converted before the fault stay in the output.
 */
#include "calib_csv.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <system_error>

#include "calibr_date.h"

namespace calibr {
namespace {

constexpr const char* kFixedColumns[] = {"type", "number", "probe", "date", "kind"};
constexpr size_t kFixedCount = std::size(kFixedColumns);
constexpr char kCoefficientPrefix = 'c';

using Row = std::vector<std::string>;

std::string Quoted(const std::string& field)
{
    // A field without special characters is written bare; otherwise a"b becomes "a""b".
    if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
    std::string out = "\"";
    for (char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

void AppendRow(const Row& row, std::string& out)
{
    for (size_t i = 0; i < row.size(); ++i) {
        if (i) out += ',';
        out += Quoted(row[i]);
    }
    out += '\n';
}

// The number must fill the whole text: "1.5x" fails on what is left over, and an empty text or "
// 1" fails because from_chars skips no blanks. The locale plays no part, so the decimal separator
// is a point.
template <typename Number>
bool ParseNumber(const std::string& text, Number& value)
{
    const char* end = text.data() + text.size();
    auto result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end;
}

// Splits the text into rows of fields; false when a quoted field is never closed.
bool SplitRows(const std::string& text, std::vector<Row>& rows)
{
    rows.clear();
    Row row;
    std::string field;
    bool quoted = false;
    // Tells a blank line, which is skipped, from a row of empty fields: a line holding just a
    // comma is a row of two.
    bool rowStarted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Inside quotes, commas and line breaks are part of the field.
        if (quoted) {
            if (c != '"') {
                field += c;
            } else if (i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                // Steps over the second quote of the pair, which would otherwise close the field.
                ++i;
            } else {
                quoted = false;
            }
            continue;
        }
        switch (c) {
        case '"': quoted = true; rowStarted = true; break;
        case ',': row.push_back(std::move(field)); field.clear(); rowStarted = true; break;
        // Dropped outside quotes, so lines may end in CR LF or in LF alone.
        case '\r': break;
        case '\n':
            if (rowStarted || !field.empty()) {
                row.push_back(std::move(field));
                rows.push_back(std::move(row));
            }
            // A moved-from string or vector holds an unspecified value; clearing makes both fit
            // for the next row.
            field.clear();
            row.clear();
            rowStarted = false;
            break;
        default: field += c; rowStarted = true; break;
        }
    }
    if (quoted) return false;
    // The last row may end with the text, without a line break.
    if (rowStarted || !field.empty()) {
        row.push_back(std::move(field));
        rows.push_back(std::move(row));
    }
    return true;
}

// The caller must have matched the row's width to the header's: the first five fields are read
// without a bounds check, and `indices` has one entry for each column after them. An empty number
// is accepted, an empty type or probe is not.
bool ReadRecord(const Row& row, const std::vector<int32_t>& indices, CalibrationRecord& record,
                std::string& problem)
{
    record = CalibrationRecord{};
    record.key = {row[0], row[1], row[2]};
    if (record.key.type.empty() || record.key.probe.empty()) {
        problem = "type and probe must not be empty";
        return false;
    }
    if (!row[3].empty()) {
        DATE date = 0;
        if (!ParseDate(row[3], date)) {
            problem = "the date \"" + row[3] + "\" is not yyyy-MM-dd HH:mm:ss";
            return false;
        }
        record.calibration.date = date;
    }
    if (!row[4].empty()) {
        int kind = -1;
        if (!ParseNumber(row[4], kind) || (kind != KIND_TYPED && kind != KIND_MEASURED)) {
            problem = "the kind \"" + row[4] + "\" is neither 0 nor 1";
            return false;
        }
        record.calibration.kind = static_cast<uint8_t>(kind);
    }
    for (size_t column = kFixedCount; column < row.size(); ++column) {
        // The coefficient stays out of the map, so it counts as missing and not as 0.
        if (row[column].empty()) continue;
        double value = 0;
        if (!ParseNumber(row[column], value)) {
            problem = "\"" + row[column] + "\" is not a number";
            return false;
        }
        // Column 5 uses indices[0]. Columns may stand in any order; if two name the same index,
        // the later non-empty field wins.
        record.calibration.coefficients[indices[column - kFixedCount]] = value;
    }
    return true;
}

}  // namespace

std::string FormatValue(double value)
{
    // The shortest form of a double takes at most 24 characters, so the conversion cannot run out
    // of room and its error code needs no test.
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string WriteCsv(const std::vector<CalibrationRecord>& records)
{
    int32_t columns = 0;
    for (const CalibrationRecord& record : records) {
        if (!record.calibration.coefficients.empty()) {
            // The map is ordered, so its last key is the highest index: a record with only c0 and
            // c7 asks for 8 columns, and c1 to c6 stay empty in its row.
            columns = std::max(columns, record.calibration.coefficients.rbegin()->first + 1);
        }
    }
    Row header(std::begin(kFixedColumns), std::end(kFixedColumns));
    for (int32_t index = 0; index < columns; ++index) {
        header.push_back(kCoefficientPrefix + std::to_string(index));
    }
    std::string out;
    AppendRow(header, out);
    for (const CalibrationRecord& record : records) {
        const Calibration& calibration = record.calibration;
        Row row{record.key.type, record.key.number, record.key.probe,
                calibration.date ? FormatDate(*calibration.date) : "",
                calibration.kind ? std::to_string(*calibration.kind) : ""};
        for (int32_t index = 0; index < columns; ++index) {
            auto found = calibration.coefficients.find(index);
            const bool present = found != calibration.coefficients.end();
            row.push_back(present ? FormatValue(found->second) : "");
        }
        AppendRow(row, out);
    }
    return out;
}

bool ReadCsv(const std::string& text, std::vector<CalibrationRecord>& records, std::string& error)
{
    records.clear();
    std::vector<Row> rows;
    if (!SplitRows(text, rows)) {
        error = "a quoted field is not closed";
        return false;
    }
    // The size is tested first because std::equal reads five fields of the header without checking
    // that they exist.
    if (rows.empty() || rows[0].size() < kFixedCount ||
        !std::equal(std::begin(kFixedColumns), std::end(kFixedColumns), rows[0].begin())) {
        error = "line 1: the header must begin with type,number,probe,date,kind";
        return false;
    }
    std::vector<int32_t> indices;
    for (size_t column = kFixedCount; column < rows[0].size(); ++column) {
        const std::string& name = rows[0][column];
        int32_t index = -1;
        // A bare "c" fails on its length; "c-1" parses as a number and is caught by the range
        // test.
        if (name.size() < 2 || name[0] != kCoefficientPrefix ||
            !ParseNumber(name.substr(1), index) || index < 0 || index >= COEFFICIENT_LIMIT) {
            error = "line 1: \"" + name + "\" is not a coefficient column c0 to c" +
                    std::to_string(COEFFICIENT_LIMIT - 1);
            return false;
        }
        indices.push_back(index);
    }
    // Row 0 is the header, so the first record is number 1. Blank lines are not counted and a
    // quoted field may span lines, so this number can differ from the line in the text.
    for (size_t line = 1; line < rows.size(); ++line) {
        std::string problem;
        CalibrationRecord record;
        // A wrong width and a failed conversion both leave the chain with `problem` filled; only a
        // converted row goes on to the next.
        if (rows[line].size() != rows[0].size()) {
            problem = std::to_string(rows[line].size()) + " fields where the header has " +
                      std::to_string(rows[0].size());
        } else if (ReadRecord(rows[line], indices, record, problem)) {
            records.push_back(std::move(record));
            continue;
        }
        error = "record " + std::to_string(line) + ": " + problem;
        return false;
    }
    return true;
}

}  // namespace calibr
