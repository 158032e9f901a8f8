/*
 * Reads a main and a repeat pass out of LAS tables, has them compared, and puts the figures into
 * words or JSON. The curve columns are found by name once per table, before its rows are
 * converted, so a missing curve throws with no pass half built. The text and the JSON are both
 * made from a finished Repeatability and share no state. A figure that was not taken shows as "not
 * compared" in the text and as null in the JSON.
 */
#include "host/repeat_pass.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

#include "host/host_error.h"
#include "hostio/output_device.h"
#include "kl58platform/c_numbers.h"

namespace kl58::host {
namespace {

constexpr double MM_PER_M = 1000.0;
// The curves the comparison reads, by the names the LAS file gives them without a map.
constexpr const char* DIAMETER_CURVE = "CALI";
// The index is the arm: CALI1 fills radiiMm[0], and the text calls it radius 1.
constexpr const char* RADIUS_CURVES[ARM_COUNT] = {"CALI1", "CALI2", "CALI3", "CALI4"};

// Gives the free functions here a tr() with the context "RepeatText"; translations are looked up
// under that name.
struct RepeatText {
    Q_DECLARE_TR_FUNCTIONS(RepeatText)
};

// The first rename that matches wins. With CALI renamed to DIAM only DIAM is looked for, and a
// table that still says CALI counts as lacking the curve.
std::string NameOf(const char* curve, const MnemonicMap* names)
{
    if (names) {
        for (const MnemonicRename& r : names->renames) {
            if (r.from == curve) return r.to;
        }
    }
    return curve;
}

int ColumnOf(const LasTable& las, const std::string& source, const char* curve, const MnemonicMap* names)
{
    const std::string name = NameOf(curve, names);
    const int column = las.Column(name);
    if (column < 0) throw HostError(OperatorText::Say("%1 has no curve %2: the repeatability cannot be taken").Arg(source).Arg(name));
    return column;
}

// A default QJsonValue is null, so the key stays in the object when there is no figure.
QJsonValue Figure(const std::optional<double>& v) { return v ? QJsonValue(*v) : QJsonValue(); }

QJsonObject AgreementJson(const CurveAgreement& c)
{
    QJsonObject o;
    o["depths"] = static_cast<qint64>(c.depths);
    o["mean_abs_mm"] = Figure(c.meanAbsMm);
    o["largest_abs_mm"] = Figure(c.largestAbsMm);
    o["largest_at_m"] = c.largestAt ? QJsonValue(static_cast<double>(*c.largestAt) / MM_PER_M) : QJsonValue();
    return o;
}

std::string Line(const QString& curve, const CurveAgreement& c)
{
    // All three are needed, as each is dereferenced below.
    if (!c.meanAbsMm || !c.largestAbsMm || !c.largestAt) {
        return RepeatText::tr("%1: not compared at any depth").arg(curve).toStdString();
    }
    // The four texts go in with one call, which leaves %5 as the lowest marker for the count.
    return RepeatText::tr("%1: mean |difference| %2 mm, largest %3 mm at %4 m (%5 depths)")
        .arg(curve, QString::fromStdString(platform::NumberTextFixed(*c.meanAbsMm, 2)),
             QString::fromStdString(platform::NumberTextFixed(*c.largestAbsMm, 2)),
             QString::fromStdString(platform::NumberTextFixed(static_cast<double>(*c.largestAt) / MM_PER_M, 2)))
        .arg(static_cast<qlonglong>(c.depths))
        .toStdString();
}

}  // namespace

std::vector<PassDepth> PassOfLas(const LasTable& las, const std::string& source, const MnemonicMap* names)
{
    const int diameter = ColumnOf(las, source, DIAMETER_CURVE, names);
    int radii[ARM_COUNT];
    for (int arm = 0; arm < ARM_COUNT; ++arm) radii[arm] = ColumnOf(las, source, RADIUS_CURVES[arm], names);
    std::vector<PassDepth> pass;
    pass.reserve(las.rows.size());
    for (const std::vector<double>& row : las.rows) {
        PassDepth d;
        // Column 0 is the depth in metres. Rounding gives the nearest whole millimetre: 1000.9999
        // becomes 1001, where a plain cast would give 1000.
        d.depth = std::llround(row[0] * MM_PER_M);
        d.diameterMm = row[diameter];
        for (int arm = 0; arm < ARM_COUNT; ++arm) d.radiiMm[arm] = row[radii[arm]];
        pass.push_back(d);
    }
    return pass;
}

Repeatability RepeatabilityOfFiles(const std::filesystem::path& main, const std::filesystem::path& repeat,
                                   const MnemonicMap* names)
{
    return CompareRepeatPass(PassOfLas(ReadLasTable(main), main.string(), names),
                             PassOfLas(ReadLasTable(repeat), repeat.string(), names));
}

std::vector<std::string> RepeatabilityLines(const Repeatability& r)
{
    std::vector<std::string> lines{Line(RepeatText::tr("mean diameter"), r.diameter)};
    for (int arm = 0; arm < ARM_COUNT; ++arm) lines.push_back(Line(RepeatText::tr("radius %1").arg(arm + 1), r.radii[arm]));
    return lines;
}

std::string RepeatabilityHeading(const Repeatability& r)
{
    return RepeatText::tr("Repeatability, repeat pass minus main pass, on %1 common depths:")
        .arg(static_cast<qlonglong>(r.commonDepths))
        .toStdString();
}

std::string RepeatabilityText(const Repeatability& r)
{
    std::string out = RepeatabilityHeading(r) + "\n";
    for (const std::string& line : RepeatabilityLines(r)) out += "  " + line + "\n";
    return out;
}

void WriteRepeatability(const std::filesystem::path& file, const Repeatability& r, const DepthInterval& interval)
{
    QJsonObject o;
    o["format"] = QStringLiteral("loghost-repeatability");
    o["version"] = 1;
    o["from_m"] = static_cast<double>(interval.fromMm) / MM_PER_M;
    o["to_m"] = static_cast<double>(interval.toMm) / MM_PER_M;
    o["common_depths"] = static_cast<qint64>(r.commonDepths);
    o["diameter"] = AgreementJson(r.diameter);
    // The entries carry no arm number, so their order alone tells the arms apart: the first is arm
    // 1.
    QJsonArray radii;
    for (const CurveAgreement& c : r.radii) radii.append(AgreementJson(c));
    o["radii"] = radii;
    WriteWholeFile(file, QJsonDocument(o).toJson(QJsonDocument::Indented).toStdString());
}

}  // namespace kl58::host
