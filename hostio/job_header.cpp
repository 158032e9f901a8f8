#include "hostio/job_header.h"

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "hostio/output_device.h"
#include "kl58platform/c_numbers.h"

namespace kl58::host {
namespace {

constexpr const char* FORMAT_KEY = "format";
constexpr const char* FORMAT_NAME = "loghost-job";
constexpr const char* VERSION_KEY = "version";
constexpr int FORMAT_VERSION = 1;
constexpr int VERSION_DIGITS = 17;  // a version as written, however large
constexpr double MM_PER_M = 1000.0;
constexpr double DECIMAL_SLACK_MM = 1e-6;  // what the conversion of a three-decimal number leaves
constexpr double MAX_DEPTH_M = 100000.0;   // depths lie within 100 km of 0, as the options allow

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

QJsonValue Metres(int64_t mm) { return static_cast<double>(mm) / MM_PER_M; }

// The text fields, by key, in the header.
std::map<std::string, std::string*> TextFields(JobHeader& h)
{
    return {
        {"company", &h.well.company},   {"well", &h.well.well},
        {"field", &h.well.field},       {"location", &h.well.location},
        {"country", &h.well.country},   {"service_company", &h.well.serviceCompany},
        {"date", &h.well.date},         {"uwi", &h.well.uwi},
        {"engineer", &h.job.engineer},  {"witness", &h.job.witness},
        {"depth_reference", &h.job.depthReference},
        {"ring1_id", &h.job.ring1Id},   {"ring2_id", &h.job.ring2Id},
    };
}

// Reading one file: every complaint names it and the field.
class HeaderReader {
public:
    explicit HeaderReader(const std::string& source) : m_source(source) {}

    [[noreturn]] void Fail(const std::string& what) const
    {
        throw JobHeaderError(m_source + ": " + what + "; correct the job header or write it again with loghost");
    }
    [[noreturn]] void Bad(const QString& key, const char* expected) const
    {
        Fail("\"" + key.toStdString() + "\" must be " + expected);
    }

    std::string Text(const QString& key, const QJsonValue& v) const
    {
        if (!v.isString()) Bad(key, "a text");
        return v.toString().toStdString();
    }
    // A number within [lo, hi]; null reads as unset.
    std::optional<double> Number(const QString& key, const QJsonValue& v, double lo, double hi, const char* expected) const
    {
        if (v.isNull()) return std::nullopt;
        if (!v.isDouble() || !std::isfinite(v.toDouble()) || v.toDouble() < lo || v.toDouble() > hi) Bad(key, expected);
        return v.toDouble();
    }
    // Metres with at most three decimals as whole millimetres.
    int64_t Millimetres(const QString& key, const QJsonValue& v) const
    {
        const std::optional<double> m = Number(key, v, -MAX_DEPTH_M, MAX_DEPTH_M, "a depth in metres with at most three decimals");
        if (!m) Bad(key, "a depth in metres with at most three decimals");
        const double mm = *m * MM_PER_M;
        if (std::fabs(mm - std::round(mm)) > DECIMAL_SLACK_MM) Bad(key, "a depth in metres with at most three decimals");
        return static_cast<int64_t>(std::llround(mm));
    }
    DepthInterval Interval(const QString& key, const QJsonValue& v) const
    {
        const char* expected = "null or {\"from_m\": M, \"to_m\": M} with two different depths";
        if (!v.isObject()) Bad(key, expected);
        const QJsonObject o = v.toObject();
        if (o.size() != 2 || !o.contains("from_m") || !o.contains("to_m")) Bad(key, expected);
        const DepthInterval d{Millimetres(key + ".from_m", o["from_m"]), Millimetres(key + ".to_m", o["to_m"])};
        if (d.fromMm == d.toMm) Bad(key, expected);
        return d;
    }

private:
    std::string m_source;
};

// The line of a byte offset in the text, from 1.
int LineOf(std::string_view text, int offset)
{
    const auto end = text.begin() + std::clamp(offset, 0, static_cast<int>(text.size()));
    return 1 + static_cast<int>(std::count(text.begin(), end, '\n'));
}

}  // namespace

std::string FormatJobHeader(const JobHeader& header)
{
    JobHeader h = header;
    QJsonObject o;
    o[FORMAT_KEY] = FORMAT_NAME;
    o[VERSION_KEY] = FORMAT_VERSION;
    for (const auto& [key, field] : TextFields(h)) o[Q(key)] = Q(*field);
    const JobFields& j = header.job;
    o["run"] = j.run ? QJsonValue(static_cast<double>(*j.run)) : QJsonValue();
    o["elevation_m"] = j.elevationM ? QJsonValue(*j.elevationM) : QJsonValue();
    o["repeat"] = j.repeat ? QJsonValue(QJsonObject{{"from_m", Metres(j.repeat->fromMm)}, {"to_m", Metres(j.repeat->toMm)}})
                           : QJsonValue();
    o["mnemonics"] = Q(j.mnemonics.string());
    o["tolerance_mm"] = j.toleranceMm;
    o["paper"] = j.paper ? QJsonValue(PaperName(*j.paper)) : QJsonValue();
    return QJsonDocument(o).toJson(QJsonDocument::Indented).toStdString();
}

JobHeader ParseJobHeader(std::string_view text, const std::string& source)
{
    const HeaderReader r(source);
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(text.data(), static_cast<qsizetype>(text.size())), &error);
    if (error.error != QJsonParseError::NoError) {
        r.Fail("line " + std::to_string(LineOf(text, error.offset)) + ": not valid JSON (" +
               error.errorString().toStdString() + ")");
    }
    if (!document.isObject()) r.Fail("not a job header (no JSON object)");
    const QJsonObject o = document.object();
    if (o[FORMAT_KEY] != QJsonValue(FORMAT_NAME)) r.Fail("not a job header (\"format\" is not \"loghost-job\")");
    const QJsonValue version = o[VERSION_KEY];
    if (!version.isDouble() || version.toDouble() != std::floor(version.toDouble()) || version.toDouble() < 1) {
        r.Bad(VERSION_KEY, "a whole number from 1");
    }
    if (version.toDouble() > FORMAT_VERSION) {
        r.Fail("format version " + platform::NumberTextG(version.toDouble(), VERSION_DIGITS) + " is newer than this loghost reads (" +
               std::to_string(FORMAT_VERSION) + "): use the loghost that wrote it");
    }

    JobHeader h;
    JobFields& j = h.job;
    const std::map<std::string, std::string*> texts = TextFields(h);
    using FieldReader = std::function<void(const QString&, const QJsonValue&)>;
    const std::map<QString, FieldReader> others = {
        {FORMAT_KEY, [](const QString&, const QJsonValue&) {}},
        {VERSION_KEY, [](const QString&, const QJsonValue&) {}},
        {"run", [&](const QString& k, const QJsonValue& v) {
             const std::optional<double> run = r.Number(k, v, 1, static_cast<double>(MAX_RUN_NUMBER), "null or a whole number from 1");
             if (run && *run != std::floor(*run)) r.Bad(k, "null or a whole number from 1");
             if (run) j.run = static_cast<int64_t>(*run);
         }},
        {"elevation_m", [&](const QString& k, const QJsonValue& v) {
             j.elevationM = r.Number(k, v, -MAX_ELEVATION_M, MAX_ELEVATION_M, "null or metres within 10000 of the datum");
         }},
        {"repeat", [&](const QString& k, const QJsonValue& v) {
             if (!v.isNull()) j.repeat = r.Interval(k, v);
         }},
        {"mnemonics", [&](const QString& k, const QJsonValue& v) { j.mnemonics = r.Text(k, v); }},
        {"tolerance_mm", [&](const QString& k, const QJsonValue& v) {
             const std::optional<double> t = r.Number(k, v, 0, MAX_TOLERANCE_MM, "millimetres above 0 and at most 100");
             if (!t || *t <= 0.0) r.Bad(k, "millimetres above 0 and at most 100");
             j.toleranceMm = *t;
         }},
        {"paper", [&](const QString& k, const QJsonValue& v) {
             if (v.isNull()) return;
             PaperSize paper{};
             if (!v.isString() || !ParsePaperName(v.toString().toStdString(), paper)) r.Bad(k, "null, \"strip\" or \"a4\"");
             j.paper = paper;
         }},
    };
    for (auto it = o.begin(); it != o.end(); ++it) {
        const QString key = it.key();
        if (const auto text = texts.find(key.toStdString()); text != texts.end()) {
            *text->second = r.Text(key, it.value());
        } else if (const auto other = others.find(key); other != others.end()) {
            other->second(key, it.value());
        } else {
            r.Fail("unknown field \"" + key.toStdString() + "\"");
        }
    }
    return h;
}

void WriteJobHeader(const std::filesystem::path& file, const JobHeader& header)
{
    const std::string text = FormatJobHeader(header);
    OutputDevice out(file);
    const auto fail = [&](const QString& reason) {
        out.Cancel();
        throw JobHeaderError(file.string() + ": cannot be written: " + reason.toStdString());
    };
    if (!out.Open()) fail(out.ErrorString());
    if (out.Device()->write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
        fail(out.ErrorString());
    }
    if (!out.Commit()) fail(out.ErrorString());
}

JobHeader ReadJobHeader(const std::filesystem::path& file)
{
    QFile in(Q(file.string()));
    if (!in.open(QIODevice::ReadOnly)) {
        throw JobHeaderError(file.string() + ": cannot be read: " + in.errorString().toStdString());
    }
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        throw JobHeaderError(file.string() + ": cannot be read: " + in.errorString().toStdString());
    }
    return ParseJobHeader(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), file.string());
}

}  // namespace kl58::host
