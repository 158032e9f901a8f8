// What a job keeps of each pass beside its LAS file (main.json, repeat.json): the instrument and
// the driver's calibration text in UTF-8, the pass's depths, step and speed, the hole and the
// scales it was drawn at, the software that made it. The log print is made from it and the LAS
// files, so that it can be made again later. Written whole with the pass's other files.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include "hostio/operator_text.h"

namespace kl58::host {

struct PassRecord {
    std::string pass;            // "main", "repeat"
    std::string lasFile;         // the LAS file's name in the folder
    std::string date;            // the log date
    std::string instrumentType;  // UTF-8
    std::string instrumentNumber;
    std::string calibrationText; // the driver's calibration text, lines separated by '\n'
    bool uncalibrated = false;
    double fromM = 0.0;
    double toM = 0.0;
    double stepM = 0.0;
    double speedMPerH = 0.0;
    double bitSizeMm = 0.0;
    double casingMm = 0.0;       // 0: none
    int scale = 200;
    double radiusMinMm = 0.0;
    double radiusMaxMm = 0.0;
    std::string softwareVersion; // loghost's
    std::string moduleVersion;   // the driver module's; empty: unknown
};

class PassRecordError : public OperatorError {
public:
    using OperatorError::OperatorError;
};

std::string FormatPassRecord(const PassRecord& record);
// Throws PassRecordError naming the file and the field.
PassRecord ReadPassRecord(const std::filesystem::path& file);

}  // namespace kl58::host
