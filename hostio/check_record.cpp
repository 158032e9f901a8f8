/*
 * Stores a ring check as a JSON file, reads it back, and compares one check with another.
 * WriteCheckRecord builds the whole document in memory and hands it to WriteWholeFile in one go.
 * ReadCheckRecord first makes sure that the file is of this format and version, then takes each
 * field through RecordReader, which throws a CheckRecordError naming the file at the first field
 * that does not fit. A value that is not finite travels as JSON null and comes back as NaN, so a
 * median that is no number still fails the verdict after a reload.
 */
#include "hostio/check_record.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>

#include "hostio/checked_writes.h"
#include "hostio/job_header.h"
#include "hostio/output_device.h"

namespace kl58::host {
namespace {

constexpr const char* FORMAT_NAME = "loghost-ring-check";
// The reader accepts this number alone, so raising it makes the records already in job folders
// unreadable unless ReadCheckRecord learns to take both.
constexpr int FORMAT_VERSION = 1;
// Rings of the same radius, as typed: closer than this is the same ring.
constexpr double SAME_RING_MM = 1e-6;

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

QJsonArray Numbers(const std::array<double, ARM_COUNT>& values)
{
    QJsonArray out;
    // JSON has no NaN or infinity. A null keeps the arm's place in the array, so the values after
    // it do not move to another arm; an infinity comes back as NaN too.
    for (double v : values) out.append(std::isfinite(v) ? QJsonValue(v) : QJsonValue());
    return out;
}

// Typed access to the fields of one record. A getter either returns a value of the right kind or
// throws, so the caller needs no checks of its own; the source name is kept for the messages.
class RecordReader {
public:
    explicit RecordReader(std::string source) : m_source(std::move(source)) {}
    [[noreturn]] void Fail(OperatorText what) const
    {
        throw CheckRecordError(OperatorText::Say("%1: %2; make the check again with %3").Arg(m_source).Arg(std::move(what)).Arg("loghost"));
    }
    // `what` is a source as OperatorText::Say takes it.
    [[noreturn]] void Must(const char* key, const char* what) const
    {
        Fail(OperatorText::Say("\"%1\" must be %2").Arg(key).Arg(OperatorText::Say(what)));
    }
    QJsonValue Field(const QJsonObject& o, const char* key) const
    {
        // Only an absent key fails here. A key holding null passes, and the getter decides: Number
        // turns it into NaN, Text refuses it.
        if (!o.contains(QLatin1String(key))) Fail(OperatorText::Say("\"%1\" is missing").Arg(key));
        return o.value(QLatin1String(key));
    }
    std::string Text(const QJsonObject& o, const char* key) const
    {
        const QJsonValue v = Field(o, key);
        if (!v.isString()) Must(key, OperatorText::Form("a text"));
        return v.toString().toStdString();
    }
    double Number(const QJsonObject& o, const char* key) const
    {
        const QJsonValue v = Field(o, key);
        if (v.isNull()) return std::nan("");
        if (!v.isDouble()) Must(key, OperatorText::Form("a number"));
        return v.toDouble();
    }
    std::array<double, ARM_COUNT> Arms(const QJsonObject& o, const char* key) const
    {
        const QJsonValue v = Field(o, key);
        // The exact length is required, so a short array cannot leave arms at zero that would look
        // like measured values.
        if (!v.isArray() || v.toArray().size() != ARM_COUNT) Fail(OperatorText::Say("\"%1\" must hold one number per arm").Arg(key));
        std::array<double, ARM_COUNT> out{};
        for (int i = 0; i < ARM_COUNT; ++i) {
            const QJsonValue n = v.toArray().at(i);
            if (!n.isDouble() && !n.isNull()) Fail(OperatorText::Say("\"%1\" must hold one number per arm").Arg(key));
            out[i] = n.isNull() ? std::nan("") : n.toDouble();
        }
        return out;
    }

private:
    std::string m_source;
};

}  // namespace

CalibrationOutcome JudgeCheck(const std::array<RingCheck, 2>& rings, double toleranceMm)
{
    return CheckPasses(rings, toleranceMm) ? CalibrationOutcome::Pass : CalibrationOutcome::Fail;
}

std::optional<std::array<std::array<double, ARM_COUNT>, 2>> DriftOf(const CheckRecord& check, const CheckRecord& reference)
{
    std::array<std::array<double, ARM_COUNT>, 2> drift{};
    for (int ring = 0; ring < 2; ++ring) {
        // Rings are compared by position, so the same two rings taken in the other order also give
        // no drift.
        if (std::fabs(check.rings[ring].ringRadiusMm - reference.rings[ring].ringRadiusMm) > SAME_RING_MM) return std::nullopt;
        for (int arm = 0; arm < ARM_COUNT; ++arm) {
            // A positive drift means the arm now reads larger: 100.12 mm against 100.05 mm in the
            // reference gives +0.07. A NaN median on either side makes that arm's drift NaN.
            drift[ring][arm] = check.rings[ring].calibratedMedianMm[arm] - reference.rings[ring].calibratedMedianMm[arm];
        }
    }
    return drift;
}

void WriteCheckRecord(const std::filesystem::path& file, const CheckRecord& r)
{
    QJsonObject o;
    o["format"] = QLatin1String(FORMAT_NAME);
    o["version"] = FORMAT_VERSION;
    o["instrument_number"] = Q(r.instrumentNumber);
    o["calibrated"] = Q(r.calibrated);
    o["checked"] = Q(r.checked);
    o["a"] = Numbers(r.coefficients.a);
    o["b"] = Numbers(r.coefficients.b);
    o["tolerance_mm"] = r.toleranceMm;
    // Written for whoever reads the file; ReadCheckRecord does not load it, and the verdict can be
    // had again from the rings and the tolerance through JudgeCheck.
    o["verdict"] = QLatin1String(OutcomeName(JudgeCheck(r.rings, r.toleranceMm)));
    QJsonArray rings;
    for (int i = 0; i < 2; ++i) {
        QJsonObject ring;
        ring["radius_mm"] = r.rings[i].ringRadiusMm;
        ring["id"] = Q(r.ringIds[i]);
        // int64_t can be long where qint64 is long long, and without the cast the choice among
        // QJsonValue's number constructors would then be ambiguous.
        ring["frames"] = static_cast<qint64>(r.rings[i].frames);
        ring["raw_median"] = Numbers(r.rings[i].rawMedian);
        ring["calibrated_median_mm"] = Numbers(r.rings[i].calibratedMedianMm);
        rings.append(ring);
    }
    o["rings"] = rings;
    WriteWholeFile(file, QJsonDocument(o).toJson(QJsonDocument::Indented).toStdString());
}

CheckRecord ReadCheckRecord(const std::filesystem::path& file)
{
    const RecordReader in(file.string());
    QFile f(QString::fromStdString(file.string()));
    if (!f.open(QIODevice::ReadOnly)) in.Fail(OperatorText::Say("cannot be read (%1)").Arg(ReadFailure(file.string(), f.errorString().toStdString())));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
    // A text that does not parse gives a null document, so this one test catches broken JSON as
    // well as valid JSON whose top level is an array.
    if (!doc.isObject()) in.Fail(OperatorText::Say("is no check record (%1)").Arg(JsonReason(error)));
    const QJsonObject o = doc.object();
    // Missing keys read as an empty text and 0 here, so a foreign JSON file is refused as such and
    // not for the first field it lacks.
    if (o.value("format").toString() != QLatin1String(FORMAT_NAME) || o.value("version").toInt() != FORMAT_VERSION) {
        in.Fail(OperatorText::Say("is no check record of this loghost's format"));
    }
    CheckRecord r;
    r.instrumentNumber = in.Text(o, "instrument_number");
    r.calibrated = in.Text(o, "calibrated");
    r.checked = in.Text(o, "checked");
    r.coefficients.a = in.Arms(o, "a");
    r.coefficients.b = in.Arms(o, "b");
    r.toleranceMm = in.Number(o, "tolerance_mm");
    const QJsonValue rings = in.Field(o, "rings");
    if (!rings.isArray() || rings.toArray().size() != 2) in.Fail(OperatorText::Say("\"%1\" must hold the two rings").Arg("rings"));
    for (int i = 0; i < 2; ++i) {
        // An entry that is no object becomes an empty one, and the next line then reports
        // "radius_mm" as missing.
        const QJsonObject ring = rings.toArray().at(i).toObject();
        r.rings[i].ringRadiusMm = in.Number(ring, "radius_mm");
        r.ringIds[i] = in.Text(ring, "id");
        r.rings[i].frames = static_cast<int64_t>(in.Number(ring, "frames"));
        r.rings[i].rawMedian = in.Arms(ring, "raw_median");
        r.rings[i].calibratedMedianMm = in.Arms(ring, "calibrated_median_mm");
    }
    return r;
}

}  // namespace kl58::host
