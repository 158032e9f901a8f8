// The exchange form of a store's calibrations: comma-separated values, one line per record under
// the header "type,number,probe,date,kind,c0,c1,...". A field holding a comma, a quote or a line
// break is quoted, its quotes doubled; an empty field is a value the record does not have.
// Dates are local wall-clock times to the second, values exact (shortest round trip).
#pragma once

#include <string>
#include <vector>

#include "calib_store.h"

namespace calibr {

// A value in its shortest form that reads back exactly ("0.1", "-13.333333333333334", "nan").
std::string FormatValue(double value);

std::string WriteCsv(const std::vector<CalibrationRecord>& records);
// False, with a message naming the record, when the text is not in that form.
bool ReadCsv(const std::string& text, std::vector<CalibrationRecord>& records, std::string& error);

}  // namespace calibr
