// A client's names for the curves of a log: a text file of two columns, the curve's name as the
// LAS file gives it without a map (the driver's mnemonic made LAS-safe and unique, "CAL1_",
// "PROF2"; see las_header.h) and the company's name for it. Blanks or tabs separate the columns;
// '#' starts a comment up to the end of its line; blank lines are allowed; a curve left out keeps
// its name. Described in docs/job-folder.md.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include "hostio/operator_text.h"
#include <string_view>
#include <vector>

#include "hostio/las_header.h"

namespace kl58::host {

// A map that cannot be used: the message names the file and the line ("curves.map line 4: ...").
class MnemonicMapError : public OperatorError {
public:
    using OperatorError::OperatorError;
};

struct MnemonicRename {
    std::string from;  // the curve's name without a map
    std::string to;    // the company's
    int line = 0;      // from 1
};

struct MnemonicMap {
    std::string source;  // the file, for messages
    std::vector<MnemonicRename> renames;
};

// Reads the map's text. Throws MnemonicMapError for a line that does not hold two names, for a
// name that is not a plain LAS mnemonic (see IsPlainMnemonic), and for a curve renamed twice.
MnemonicMap ParseMnemonicMap(std::string_view text, const std::string& source);
// The same from a file; also throws MnemonicMapError when the file cannot be read.
MnemonicMap ReadMnemonicMap(const std::filesystem::path& file);

// Gives the channels the names the map asks for; every other channel gets the name the LAS file
// would give it, so the header writes the names as they stand. Throws MnemonicMapError (the
// channels left as they were) for a line that names no curve of the log, and for a line after
// which two curves (the depth among them) would share a name, letters of either case counted the
// same, as many readers count them.
void ApplyMnemonicMap(const MnemonicMap& map, std::vector<LasChannel>& channels);

}  // namespace kl58::host
