// Reads back a LAS 2.0 file as loghost writes it (unwrapped, one line per depth): the ~Parameter
// values, the curves' mnemonics in order, the NULL value, and the rows of ~A, a NULL value read as NaN. What a job's
// later documents (the log print, the repeatability) are made from, so that they can be made
// again from the job folder's files.
#pragma once

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

#include "hostio/operator_text.h"
#include <string_view>
#include <vector>

namespace kl58::host {

struct LasTable {
    std::map<std::string, std::string> parameters;  // ~Parameter values by mnemonic
    std::vector<std::string> curves;         // the depth first
    std::vector<std::vector<double>> rows;   // one value per curve
    // The column of a curve; -1 when the file has none of that name.
    int Column(std::string_view mnemonic) const;
};

class LasReadError : public OperatorError {
public:
    using OperatorError::OperatorError;
};

// Throws LasReadError naming the file and the line when it is no LAS file of that kind.
LasTable ReadLasTable(const std::filesystem::path& file);
LasTable ParseLasTable(std::string_view text, const std::string& source);

}  // namespace kl58::host
