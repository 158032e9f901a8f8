/*
 * Writes the record of a logging pass as JSON and reads it back. Both directions walk the same two
 * tables of keys and member pointers, so a key is spelled once for writer and reader; scale and
 * uncalibrated are handled apart. Reading throws at the first entry that does not fit, so a record
 * that is returned had every expected key with the right type.
 */
#include "hostio/pass_record.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "hostio/checked_writes.h"

namespace kl58::host {
namespace {

constexpr const char* FORMAT_NAME = "loghost-pass";
// The reader accepts exactly this number, so raising it makes it refuse the records written
// before.
constexpr int FORMAT_VERSION = 1;

// Pairs a JSON key with the string member it fills. A new row is written and also required at
// once: records lacking its key are then refused.
struct Texts {
    const char* key;
    std::string PassRecord::*field;
};
constexpr Texts TEXTS[] = {
    {"pass", &PassRecord::pass},
    {"las_file", &PassRecord::lasFile},
    {"date", &PassRecord::date},
    {"instrument_type", &PassRecord::instrumentType},
    {"instrument_number", &PassRecord::instrumentNumber},
    {"calibration_text", &PassRecord::calibrationText},
    {"software_version", &PassRecord::softwareVersion},
    {"module_version", &PassRecord::moduleVersion},
};
struct Numbers {
    const char* key;
    double PassRecord::*field;
};
constexpr Numbers NUMBERS[] = {
    {"from_m", &PassRecord::fromM},
    {"to_m", &PassRecord::toM},
    {"step_m", &PassRecord::stepM},
    {"speed_m_per_h", &PassRecord::speedMPerH},
    {"bit_size_mm", &PassRecord::bitSizeMm},
    {"casing_mm", &PassRecord::casingMm},
    {"radius_min_mm", &PassRecord::radiusMinMm},
    {"radius_max_mm", &PassRecord::radiusMaxMm},
};

}  // namespace

// QJsonObject keeps its keys sorted, so the order of the table rows does not show in the output.
// Numbers should be finite: Qt writes NaN or infinity as null, which ReadPassRecord refuses.
std::string FormatPassRecord(const PassRecord& r)
{
    QJsonObject o;
    o["format"] = QLatin1String(FORMAT_NAME);
    o["version"] = FORMAT_VERSION;
    for (const Texts& t : TEXTS) o[QLatin1String(t.key)] = QString::fromStdString(r.*t.field);
    for (const Numbers& n : NUMBERS) o[QLatin1String(n.key)] = r.*n.field;
    o["scale"] = r.scale;
    o["uncalibrated"] = r.uncalibrated;
    return QJsonDocument(o).toJson(QJsonDocument::Indented).toStdString();
}

PassRecord ReadPassRecord(const std::filesystem::path& file)
{
    // Throws, so the code after each check relies on the check having held.
    const auto fail = [&file](OperatorText what) {
        throw PassRecordError(OperatorText::Say("%1: %2; log the pass again with %3").Arg(file.string()).Arg(std::move(what)).Arg("loghost"));
    };
    // The second argument is a source marked with Form; passing it through Say keeps it
    // translatable inside the larger sentence.
    const auto must = [&fail](const char* key, const char* what) {
        fail(OperatorText::Say("\"%1\" must be %2").Arg(key).Arg(OperatorText::Say(what)));
    };
    QFile f(QString::fromStdString(file.string()));
    if (!f.open(QIODevice::ReadOnly)) fail(OperatorText::Say("cannot be read (%1)").Arg(ReadFailure(file.string(), f.errorString().toStdString())));
    // Parse errors need no check of their own: broken JSON gives an empty object, which fails the
    // format test below.
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    const QJsonObject o = doc.object();
    if (o.value("format").toString() != QLatin1String(FORMAT_NAME) || o.value("version").toInt() != FORMAT_VERSION) {
        fail(OperatorText::Say("is no pass record of this loghost's format"));
    }
    PassRecord r;
    for (const Texts& t : TEXTS) {
        const QJsonValue v = o.value(QLatin1String(t.key));
        // A missing key gives an undefined value, which is no string either, so absence and wrong
        // type end in the same message. An empty text passes.
        if (!v.isString()) must(t.key, OperatorText::Form("a text"));
        r.*t.field = v.toString().toStdString();
    }
    for (const Numbers& n : NUMBERS) {
        const QJsonValue v = o.value(QLatin1String(n.key));
        // JSON has a single number type, so 5 and 5.0 are both accepted.
        if (!v.isDouble()) must(n.key, OperatorText::Form("a number"));
        r.*n.field = v.toDouble();
    }
    // The scale is tested as a double for the same reason, though it is stored as a whole number.
    if (!o.value("scale").isDouble() || !o.value("uncalibrated").isBool()) fail(OperatorText::Say("\"%1\" and \"%2\" are missing").Arg("scale").Arg("uncalibrated"));
    r.scale = o.value("scale").toInt();
    r.uncalibrated = o.value("uncalibrated").toBool();
    return r;
}

}  // namespace kl58::host
