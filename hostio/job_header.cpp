/*
 * Turns a job header into JSON text and back, and moves that text to and from a file. Writing
 * builds one JSON object from the header and passes its text through an OutputDevice that is
 * opened, written and committed in that order. Reading parses the bytes, checks the format name
 * and then the version, and only after that hands each key of the object to a text field or to a
 * reader of its own. HeaderReader carries the source name through the checks, so a value that
 * fails one ends as a JobHeaderError naming it. Both directions take the text keys from
 * TextFields, which keeps them the same.
 */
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

#include "hostio/checked_writes.h"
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
// At the largest depth, 100000000 mm, neighbouring doubles lie about 1.5e-8 apart, so the error of
// a conversion stays well below this slack, while a fourth decimal is off by at least 0.1 mm.
constexpr double DECIMAL_SLACK_MM = 1e-6;  // what the conversion of a three-decimal number leaves
constexpr double MAX_DEPTH_M = 100000.0;   // depths lie within 100 km of 0, as the options allow

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

// What Qt's JSON reader says of a text it cannot read, by its code, in the words Qt's English gives.
struct JsonProblem {
    QJsonParseError::ParseError code;
    const char* words;
};
constexpr JsonProblem JSON_REASONS[] = {
    {QJsonParseError::UnterminatedObject, OperatorText::Form("unterminated object")},
    {QJsonParseError::MissingNameSeparator, OperatorText::Form("missing name separator")},
    {QJsonParseError::UnterminatedArray, OperatorText::Form("unterminated array")},
    {QJsonParseError::MissingValueSeparator, OperatorText::Form("missing value separator")},
    {QJsonParseError::IllegalValue, OperatorText::Form("illegal value")},
    {QJsonParseError::TerminationByNumber, OperatorText::Form("invalid termination by number")},
    {QJsonParseError::IllegalNumber, OperatorText::Form("illegal number")},
    {QJsonParseError::IllegalEscapeSequence, OperatorText::Form("invalid escape sequence")},
    {QJsonParseError::IllegalUTF8String, OperatorText::Form("invalid UTF8 string")},
    {QJsonParseError::UnterminatedString, OperatorText::Form("unterminated string")},
    {QJsonParseError::MissingObject, OperatorText::Form("object is missing after a comma")},
    {QJsonParseError::DeepNesting, OperatorText::Form("too deeply nested document")},
    {QJsonParseError::DocumentTooLarge, OperatorText::Form("too large document")},
    {QJsonParseError::GarbageAtEnd, OperatorText::Form("garbage at the end of the document")},
};

// Exact enough to come back: 1234567 mm is written as 1234.567, which Millimetres rounds to
// 1234567 again.
QJsonValue Metres(int64_t mm) { return static_cast<double>(mm) / MM_PER_M; }

// The text fields, by key, in the header.
std::map<std::string, std::string*> TextFields(JobHeader& h)
{
    // The pointers lead into `h` itself, so the map must not outlive it. They are not const
    // because the parser stores through them.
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
OperatorText OrNull(const char* form);

// Every check that fails ends in Fail, which throws, so the code after a check may rely on the
// value being good.
class HeaderReader {
public:
    explicit HeaderReader(const std::string& source) : m_source(source) {}

    // Never returns, and callers count on it: Millimetres dereferences its optional straight after
    // the check that calls Bad.
    [[noreturn]] void Fail(OperatorText what) const
    {
        throw JobHeaderError(
            OperatorText::Say("%1: %2; correct the job header or write it again with %3").Arg(m_source).Arg(std::move(what)).Arg("loghost"));
    }
    // The key may be a dotted path, as Interval passes "repeat.from_m", so that the message points
    // at the inner value.
    [[noreturn]] void Bad(const QString& key, const OperatorText& expected) const
    {
        Fail(OperatorText::Say("\"%1\" must be %2").Arg(key.toStdString()).Arg(expected));
    }

    std::string Text(const QString& key, const QJsonValue& v) const
    {
        if (!v.isString()) Bad(key, OperatorText::Say("a text"));
        return v.toString().toStdString();
    }
    // A number within [lo, hi]; null reads as unset.
    std::optional<double> Number(const QString& key, const QJsonValue& v, double lo, double hi, const OperatorText& expected) const
    {
        // Null has to be tested first: it is not a double, and the next line would refuse it.
        if (v.isNull()) return std::nullopt;
        // Both bounds are inclusive. A caller that needs an open bound or a whole number tests for
        // it afterwards, as the readers of "tolerance_mm" and "run" do.
        if (!v.isDouble() || !std::isfinite(v.toDouble()) || v.toDouble() < lo || v.toDouble() > hi) Bad(key, expected);
        return v.toDouble();
    }
    // Metres with at most three decimals as whole millimetres.
    int64_t Millimetres(const QString& key, const QJsonValue& v) const
    {
        const std::optional<double> m = Number(key, v, -MAX_DEPTH_M, MAX_DEPTH_M, OperatorText::Say(DEPTH));
        // Number lets null through as unset, but a depth inside an interval has to be there.
        if (!m) Bad(key, OperatorText::Say(DEPTH));
        const double mm = *m * MM_PER_M;
        // 12.3456 m gives 12345.6 mm, 0.4 away from a whole number, and is refused; 1.001 m may
        // come out a hair below 1001 mm and passes.
        if (std::fabs(mm - std::round(mm)) > DECIMAL_SLACK_MM) Bad(key, OperatorText::Say(DEPTH));
        // Rounded, not cut off: a product just below 1001 would otherwise lose a whole millimetre.
        return static_cast<int64_t>(std::llround(mm));
    }
    DepthInterval Interval(const QString& key, const QJsonValue& v) const
    {
        // OrNull has already filled %1 with null, so the arguments here go on from %2.
        const OperatorText expected = OrNull(OperatorText::Form("%1 or {\"%2\": %4, \"%3\": %4} with two different depths")).Arg("from_m").Arg("to_m").Arg("M");
        if (!v.isObject()) Bad(key, expected);
        const QJsonObject o = v.toObject();
        // Two members with both names present leave no room for a third, so a misspelt or extra
        // key is refused here as well.
        if (o.size() != 2 || !o.contains("from_m") || !o.contains("to_m")) Bad(key, expected);
        const DepthInterval d{Millimetres(key + ".from_m", o["from_m"]), Millimetres(key + ".to_m", o["to_m"])};
        // Compared as whole millimetres, after rounding. Only equality is refused: from 1500 to
        // 1450 is a valid pass, and its order is kept.
        if (d.fromMm == d.toMm) Bad(key, expected);
        return d;
    }

private:
    static constexpr const char* DEPTH = OperatorText::Form("a depth in metres with at most three decimals");
    std::string m_source;
};

// A form (marked as OperatorText::Form) whose %1 is JSON's null.
OperatorText OrNull(const char* form) { return OperatorText::Say(form).Arg("null"); }

// The line of a byte offset in the text, from 1.
int LineOf(std::string_view text, int offset)
{
    const auto end = text.begin() + std::clamp(offset, 0, static_cast<int>(text.size()));
    return 1 + static_cast<int>(std::count(text.begin(), end, '\n'));
}

}  // namespace

// Qt's own words are not taken: with its translation loaded they would come in the crew's language
// to the terminal too.
OperatorText JsonReason(const QJsonParseError& error)
{
    for (const JsonProblem& known : JSON_REASONS) {
        if (known.code == error.error) return OperatorText::Say(known.words);
    }
    return OperatorText::Verbatim(error.errorString().toStdString());
}

std::string FormatJobHeader(const JobHeader& header)
{
    // TextFields wants a header it may change, so it gets a copy; the loop below only reads
    // through the pointers.
    JobHeader h = header;
    QJsonObject o;
    o[FORMAT_KEY] = FORMAT_NAME;
    o[VERSION_KEY] = FORMAT_VERSION;
    for (const auto& [key, field] : TextFields(h)) o[Q(key)] = Q(*field);
    const JobFields& j = header.job;
    // An unset number is written as null, not left out, and Number reads null back as unset. The
    // cast to double is exact for run numbers up to MAX_RUN_NUMBER.
    o["run"] = j.run ? QJsonValue(static_cast<double>(*j.run)) : QJsonValue();
    o["elevation_m"] = j.elevationM ? QJsonValue(*j.elevationM) : QJsonValue();
    o["repeat"] = j.repeat ? QJsonValue(QJsonObject{{"from_m", Metres(j.repeat->fromMm)}, {"to_m", Metres(j.repeat->toMm)}})
                           : QJsonValue();
    o["mnemonics"] = Q(j.mnemonics.string());
    // Has no null form: the parser refuses null here, as a tolerance always has a value.
    o["tolerance_mm"] = j.toleranceMm;
    o["paper"] = j.paper ? QJsonValue(PaperName(*j.paper)) : QJsonValue();
    return QJsonDocument(o).toJson(QJsonDocument::Indented).toStdString();
}

JobHeader ParseJobHeader(std::string_view text, const std::string& source)
{
    const HeaderReader r(source);
    QJsonParseError error{};
    // The QByteArray takes the length explicitly, so the view needs no terminating zero.
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(text.data(), static_cast<qsizetype>(text.size())), &error);
    if (error.error != QJsonParseError::NoError) {
        r.Fail(OperatorText::Say("line %1: not valid %3 (%2)")
                   .Arg(LineOf(text, error.offset))
                   .Arg(JsonReason(error))
                   .Arg("JSON"));
    }
    // Valid JSON may still be an array, for example, which has no fields to look up.
    if (!document.isObject()) r.Fail(OperatorText::Say("not a job header (no %1 object)").Arg("JSON"));
    const QJsonObject o = document.object();
    // A missing key reads as undefined, which differs from the name, so it is refused here too.
    if (o[FORMAT_KEY] != QJsonValue(FORMAT_NAME)) r.Fail(OperatorText::Say("not a job header (\"%1\" is not \"%2\")").Arg(FORMAT_KEY).Arg(FORMAT_NAME));
    const QJsonValue version = o[VERSION_KEY];
    if (!version.isDouble() || version.toDouble() != std::floor(version.toDouble()) || version.toDouble() < 1) {
        r.Bad(VERSION_KEY, OperatorText::Say("a whole number from 1"));
    }
    // Tested before any field is looked at, so that a file of a later version is reported as such
    // and not as one with an unknown field.
    if (version.toDouble() > FORMAT_VERSION) {
        r.Fail(OperatorText::Say("format version %1 is newer than this loghost reads (%2): use the loghost that wrote it")
                   .Arg(platform::NumberTextG(version.toDouble(), VERSION_DIGITS))
                   .Arg(FORMAT_VERSION));
    }

    const OperatorText runExpected = OrNull(OperatorText::Form("%1 or a whole number from 1"));
    const OperatorText toleranceExpected = OperatorText::Say("millimetres above 0 and at most 100");
    JobHeader h;
    JobFields& j = h.job;
    // Points into `h`, which therefore has to stay in place until the loop below is done.
    const std::map<std::string, std::string*> texts = TextFields(h);
    using FieldReader = std::function<void(const QString&, const QJsonValue&)>;
    // These readers hold references to locals of this function and must not be kept beyond it. The
    // format and version were checked above; their empty entries keep the loop from calling them
    // unknown.
    const std::map<QString, FieldReader> others = {
        {FORMAT_KEY, [](const QString&, const QJsonValue&) {}},
        {VERSION_KEY, [](const QString&, const QJsonValue&) {}},
        {"run", [&](const QString& k, const QJsonValue& v) {
             const std::optional<double> run = r.Number(k, v, 1, static_cast<double>(MAX_RUN_NUMBER), runExpected);
             // 2.5 lies within the range but is no run number; without this test the cast would
             // quietly make it 2.
             if (run && *run != std::floor(*run)) r.Bad(k, runExpected);
             if (run) j.run = static_cast<int64_t>(*run);
         }},
        {"elevation_m", [&](const QString& k, const QJsonValue& v) {
             j.elevationM = r.Number(k, v, -MAX_ELEVATION_M, MAX_ELEVATION_M, OrNull(OperatorText::Form("%1 or metres within 10000 of the datum")));
         }},
        {"repeat", [&](const QString& k, const QJsonValue& v) {
             // Null is handled here because Interval accepts nothing but an object.
             if (!v.isNull()) j.repeat = r.Interval(k, v);
         }},
        {"mnemonics", [&](const QString& k, const QJsonValue& v) { j.mnemonics = r.Text(k, v); }},
        {"tolerance_mm", [&](const QString& k, const QJsonValue& v) {
             const std::optional<double> t = r.Number(k, v, 0, MAX_TOLERANCE_MM, toleranceExpected);
             // Number's lower bound lets 0 through, so it is refused here, and null with it. A
             // file without the key keeps DEFAULT_TOLERANCE_MM.
             if (!t || *t <= 0.0) r.Bad(k, toleranceExpected);
             j.toleranceMm = *t;
         }},
        {"paper", [&](const QString& k, const QJsonValue& v) {
             if (v.isNull()) return;
             PaperSize paper{};
             // Names are matched exactly, so "A4" is refused. Bad throws, so `paper` is stored
             // only once it has been recognised.
             if (!v.isString() || !ParsePaperName(v.toString().toStdString(), paper)) r.Bad(k, OrNull(OperatorText::Form("%1, \"%2\" or \"%3\"")).Arg("strip").Arg("a4"));
             j.paper = paper;
         }},
    };
    // Goes by the keys the file has, not by those expected: a missing field keeps its default, and
    // an unknown one is noticed.
    for (auto it = o.begin(); it != o.end(); ++it) {
        const QString key = it.key();
        if (const auto text = texts.find(key.toStdString()); text != texts.end()) {
            *text->second = r.Text(key, it.value());
        } else if (const auto other = others.find(key); other != others.end()) {
            other->second(key, it.value());
        } else {
            r.Fail(OperatorText::Say("unknown field \"%1\"").Arg(key.toStdString()));
        }
    }
    return h;
}

void WriteJobHeader(const std::filesystem::path& file, const JobHeader& header)
{
    const std::string text = FormatJobHeader(header);
    OutputDevice out(file);
    // Every failed step below leaves through here, so the device is cancelled before the exception
    // goes out.
    const auto fail = [&](const QString& reason) {
        out.Cancel();
        throw JobHeaderError(OperatorText::Say("%1: cannot be written: %2").Arg(file.string()).Arg(SystemReasonText(reason.toStdString())));
    };
    if (!out.Open()) fail(out.ErrorString());
    // Any count but the full size is a failure, a short write as much as an error.
    if (out.Device()->write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
        fail(out.ErrorString());
    }
    // The new header is in place only after the commit, so its result counts as much as that of
    // the write.
    if (!out.Commit()) fail(out.ErrorString());
}

JobHeader ReadJobHeader(const std::filesystem::path& file)
{
    QFile in(Q(file.string()));
    if (!in.open(QIODevice::ReadOnly)) {
        throw JobHeaderError(OperatorText::Say("%1: cannot be read: %2").Arg(file.string()).Arg(ReadFailure(file.string(), in.errorString().toStdString())));
    }
    const QByteArray bytes = in.readAll();
    // readAll has no error result of its own; without this test a read that broke off would be
    // reported as bad JSON.
    if (in.error() != QFileDevice::NoError) {
        throw JobHeaderError(OperatorText::Say("%1: cannot be read: %2").Arg(file.string()).Arg(ReadFailure(file.string(), in.errorString().toStdString())));
    }
    // The view borrows `bytes`, which lives until the parser has copied what it needs.
    return ParseJobHeader(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), file.string());
}

}  // namespace kl58::host
