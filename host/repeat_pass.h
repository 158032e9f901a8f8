// The repeatability of a job's repeat pass, from the LAS files of the two passes read back: the
// figures as the terminal prints them and as the job keeps them (repeatability.json).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "hostio/job_header.h"
#include "hostio/las_reader.h"
#include "hostio/mnemonic_map.h"
#include "hostio/repeatability.h"

namespace kl58::host {

// A pass as the comparison takes it, from a LAS file of loghost's (depths in mm): the diameter
// and the radii found under their names, or under the names `names` gave them. Throws HostError
// when the file has no such curve.
std::vector<PassDepth> PassOfLas(const LasTable& las, const std::string& source, const MnemonicMap* names);

Repeatability RepeatabilityOfFiles(const std::filesystem::path& main, const std::filesystem::path& repeat,
                                   const MnemonicMap* names);

// Lines of "  diameter: mean |d| 0.12 mm, largest 0.61 mm at 1234.5 m (2001 depths)", under a
// heading; texts in the host's language.
std::string RepeatabilityText(const Repeatability& r);
// The heading and the lines of the figures, one per curve.
std::string RepeatabilityHeading(const Repeatability& r);
std::vector<std::string> RepeatabilityLines(const Repeatability& r);

// Written whole. Throws std::runtime_error naming the file.
void WriteRepeatability(const std::filesystem::path& file, const Repeatability& r, const DepthInterval& interval);

}  // namespace kl58::host
