/*
 * Builds the ~Parameter lines of a LAS file from the facts of a job. JobLasParameters lays down
 * the lines up to the elevation, adds one more elevation line when the depth reference is in the
 * table, then appends the rest. An unknown value leaves its text empty but keeps its line.
 */
#include "hostio/job_parameters.h"

#include "kl58platform/c_numbers.h"

namespace kl58::host {
namespace {

constexpr const char* METRES = "M";
constexpr const char* MILLIMETRES = "MM";
constexpr const char* METRES_PER_HOUR = "M/H";
constexpr int DEPTH_DECIMALS = 3;     // elevations as exact as the depths
constexpr int DIAMETER_DECIMALS = 1;
constexpr int SPEED_DIGITS = 10;     // the speed as given: "1800", "1234.5"
constexpr int TOLERANCE_DIGITS = 6;  // the tolerance as given: "0.5", "0.25"

// The depth references that have an elevation mnemonic of their own besides EREF.
struct NamedReference {
    const char* reference;
    const char* mnemonic;
    const char* description;
};
// Each reference occurs once, so a job gets at most one extra line.
constexpr NamedReference NAMED_REFERENCES[] = {
    {"KB", "EKB", "Альтитуда стола ротора"},
    {"DF", "EDF", "Альтитуда пола буровой"},
    {"GL", "EGL", "Альтитуда земли"},
};

std::string Fixed(double value, int decimals) { return platform::NumberTextFixed(value, decimals); }

}  // namespace

const char* OutcomeName(CalibrationOutcome outcome) { return outcome == CalibrationOutcome::Pass ? "PASS" : "FAIL"; }

std::vector<LasParameter> JobLasParameters(const JobLasFacts& f)
{
    const JobFields& j = f.job;
    // Shared by EREF and the named line, so the two cannot differ.
    const std::string elevation = j.elevationM ? Fixed(*j.elevationM, DEPTH_DECIMALS) : "";
    std::vector<LasParameter> p = {
        {"SERN", "", f.instrumentNumber, "Номер прибора"},
        {"RUN", "", j.run ? std::to_string(*j.run) : "", "Номер рейса"},
        {"LMF", "", j.depthReference, "Глубины от"},
        {"EREF", METRES, elevation, "Альтитуда точки отсчёта глубин"},
    };
    for (const NamedReference& named : NAMED_REFERENCES) {
        // With "KB" the list gets EKB after EREF, even when the elevation is unknown and both are
        // empty. Other references add nothing.
        if (FoldedName(j.depthReference) == named.reference) p.push_back({named.mnemonic, METRES, elevation, named.description});
    }
    // Kept apart so that the named elevation comes directly after EREF. Sizes and speed count as
    // known only above 0: a casing of 0 gives an empty CSGD, not "0.0". CTOL has no such test, as
    // the tolerance is not optional.
    const std::vector<LasParameter> rest = {
        {"ENGI", "", j.engineer, "Инженер"},
        {"WITN", "", j.witness, "Представитель заказчика"},
        {"BS", MILLIMETRES, f.bitSizeMm > 0.0 ? Fixed(f.bitSizeMm, DIAMETER_DECIMALS) : "", "Диаметр долота"},
        {"CSGD", MILLIMETRES, f.casingMm > 0.0 ? Fixed(f.casingMm, DIAMETER_DECIMALS) : "", "Наружный диаметр обсадной колонны"},
        {"LSPD", METRES_PER_HOUR, f.speedMPerH > 0.0 ? platform::NumberTextG(f.speedMPerH, SPEED_DIGITS) : "", "Скорость каротажа"},
        {"CDAT", "", f.calibrationDate, "Дата калибровки"},
        {"CKIN", "", f.calibrationKind, "Вид калибровки"},
        {"CTOL", MILLIMETRES, platform::NumberTextG(j.toleranceMm, TOLERANCE_DIGITS), "Допуск калибровки"},
        {"CVRD", "", f.verdict ? OutcomeName(*f.verdict) : "", "Заключение по калибровке"},
    };
    p.insert(p.end(), rest.begin(), rest.end());
    return p;
}

}  // namespace kl58::host
