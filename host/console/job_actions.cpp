/*
 * Turns a console pass into a job on disk and remembers it for the next one. ProposeJob picks a
 * folder and a run, JobRows shows them and Apply writes the edited values back; ConsolePassOfJob
 * then completes the options, and BeginConsoleJob makes the folder and stores the job in the
 * settings, where the next ProposeJob finds it. PrintJob works later from the last pass's options.
 * Whether a folder counts as a finished job depends on one thing throughout, the presence of its
 * main LAS file.
 */
#include "host/console/job_actions.h"

#include <QSettings>

#include <algorithm>
#include <memory>
#include <system_error>

#include "host/console/console_files.h"
#include "host/job_folder.h"
#include "host/pass_outputs.h"
#include "host/print_run.h"

namespace kl58::host {
namespace {

// The console's settings of its last job, for the next proposal.
constexpr const char* LAST_JOB_KEY = "lastJob";
constexpr const char* LAST_JOB_WELL_KEY = "lastJobWell";
constexpr const char* LAST_JOB_RUN_KEY = "lastJobRun";
constexpr const char* RING1_ID_KEY = "ring1Id";
constexpr const char* RING2_ID_KEY = "ring2Id";
// Stands in for a well name that is empty, "." or "..".
constexpr const char* NAMELESS_WELL = "job";
// HoldsMainPass looks for this file alone, so the name has to stay the one the main pass writes
// its LAS under.
constexpr const char* MAIN_LAS = "main.las";

// QSettings cannot be copied; returning it by value works because the object is built directly in
// the caller.
QSettings ConsoleSettings() { return QSettings(QString::fromStdString(ConsoleSettingsPath().string()), QSettings::IniFormat); }
QString Utf8(const std::string& text) { return QString::fromStdString(text); }

bool HoldsMainPass(const std::filesystem::path& folder)
{
    // The overload with an error code does not throw: a folder that cannot be examined counts as
    // holding no main pass.
    std::error_code unused;
    return std::filesystem::exists(folder / MAIN_LAS, unused);
}

// The folder the job's files go in when the operator gives the job a folder.
void OutputsInTheJob(HostOptions& o)
{
    // Only the names leave the list of given options; the paths themselves stay in o.
    std::erase_if(o.given, [](const std::string& option) {
        return option == "--las" || option == "--png" || option == "--pdf" || option == "--record";
    });
}

}  // namespace

// For example, well "A/B 3", run 2 and last "/jobs/W-17_run1" give "/jobs/A_B_3_run2": the slash
// and the space become '_', and the parent of last is kept.
std::filesystem::path JobFolderName(const std::string& well, int64_t run, const std::filesystem::path& last)
{
    std::string name = well.empty() ? NAMELESS_WELL : well;
    for (char& c : name) {
        // Where char is signed, the bytes of a UTF-8 letter outside ASCII are negative and would
        // pass for control characters below 0x20; as unsigned they are kept.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' ||
            c == '|' || c == ' ') {
            c = '_';
        }
    }
    if (name == "." || name == "..") name = NAMELESS_WELL;
    name += "_run" + std::to_string(run);
    // Made absolute first, because a relative path of a single name has an empty parent; this way
    // its parent is the working folder.
    const std::filesystem::path beside = last.empty() ? std::filesystem::current_path() : std::filesystem::absolute(last).parent_path();
    return beside / name;
}

JobProposal ProposeJob(const HostOptions& o)
{
    if (o.command == HostCommand::Replay) return {};
    // A given folder without a main pass is proposed as it stands. One that holds a main pass
    // falls through and serves as the last job itself, with its own well and run, and the settings
    // are not read.
    if (!o.jobFolder.empty() && !HoldsMainPass(o.jobFolder)) return {o.jobFolder, o.job.run.value_or(1)};
    if (o.jobFolder.empty() && o.Given("--las")) return {};
    std::filesystem::path last = o.jobFolder;
    std::string lastWell = o.well.well;
    int64_t lastRun = o.job.run.value_or(1);
    if (last.empty()) {
        const QSettings settings = ConsoleSettings();
        last = settings.value(QString::fromLatin1(LAST_JOB_KEY)).toString().toStdString();
        lastWell = settings.value(QString::fromLatin1(LAST_JOB_WELL_KEY)).toString().toStdString();
        lastRun = settings.value(QString::fromLatin1(LAST_JOB_RUN_KEY), 0).toLongLong();
    }
    // After run 2 of W-17 the same well starts at 3 and another well at 1. If the folder of run 3
    // already holds a main pass, the loop below goes on to 4.
    int64_t run = !last.empty() && lastWell == o.well.well ? lastRun + 1 : 1;
    // A job of that name done already: the next run that is free.
    while (HoldsMainPass(JobFolderName(o.well.well, run, last)) && run < MAX_RUN_NUMBER) ++run;
    return {JobFolderName(o.well.well, run, last), run};
}

JobRows::JobRows(QFormLayout& form, const HostOptions& o, QLineEdit& well)
{
    const JobProposal proposal = ProposeJob(o);
    const bool job = !proposal.folder.empty();
    // The inner choice dereferences o.job.run only when there is no job, and the outer condition
    // has then made sure that it holds a value.
    m_run = new QLineEdit(job || o.job.run ? QString::number(job ? proposal.run : *o.job.run) : QString());
    m_run->setObjectName(QStringLiteral("jobRun"));
    m_folder = new QLineEdit(Utf8(proposal.folder.string()));
    m_folder->setObjectName(QStringLiteral("jobFolder"));
    // Wide enough to read a folder's path whole.
    constexpr int FOLDER_CHARACTERS = 56;
    m_folder->setMinimumWidth(m_folder->fontMetrics().averageCharWidth() * FOLDER_CHARACTERS);
    m_folder->setPlaceholderText(JobActions::tr("none: the files beside the LAS file"));
    // addRow hands the fields to the form's widget, which deletes them; m_run and m_folder are
    // valid only while that widget lives.
    form.addRow(JobActions::tr("Run"), m_run);
    form.addRow(JobActions::tr("Job folder"), m_folder);
    // A proposed folder beside the last job follows the well and the run until one is typed.
    if (!job || proposal.folder == o.jobFolder) return;
    // The connections go with the dialog's fields, which may outlive these rows.
    auto typed = std::make_shared<bool>(false);
    // textEdited comes from the operator's typing and not from setText, so the folder text that
    // follow writes does not count as typed.
    QObject::connect(m_folder, &QLineEdit::textEdited, m_folder, [typed] { *typed = true; });
    // The proposed folder can serve as last, since JobFolderName uses only its parent. While the
    // run is blank or not a positive number, the folder keeps its previous text.
    auto follow = [typed, run = m_run, folder = m_folder, last = proposal.folder, well = &well] {
        if (*typed) return;
        bool ok = false;
        const int64_t number = run->text().trimmed().toLongLong(&ok);
        if (ok && number > 0) folder->setText(Utf8(JobFolderName(well->text().trimmed().toStdString(), number, last).string()));
    };
    QObject::connect(&well, &QLineEdit::textChanged, m_folder, follow);
    QObject::connect(m_run, &QLineEdit::textChanged, m_folder, follow);
}

bool JobRows::Apply(HostOptions& o, std::string& why) const
{
    const std::string run = m_run->text().trimmed().toStdString();
    const std::string folder = m_folder->text().trimmed().toStdString();
    // The run goes through the command line's own parser as "log --run N", so both accept the same
    // numbers. On a failure o has not been touched yet.
    std::vector<std::string> args{"log"};
    if (!run.empty()) args.insert(args.end(), {"--run", run});
    const std::optional<HostOptions> parsed = ParseHostOptions(args, why);
    if (!parsed) return false;
    o.job.run = parsed->job.run;
    // The dialog gives the run and the well's names: they go into the job's header.
    for (const char* option : {"--run", "--company", "--well", "--field"}) {
        // An option already listed is not added twice, and a blank run is not marked as given.
        if ((run.empty() && std::string(option) == "--run") || o.Given(option)) continue;
        o.given.push_back(option);
    }
    // Applies only when the dialog adds a folder to a pass that had none; with a folder there from
    // the start, output options given beside it stay.
    if (!folder.empty() && o.jobFolder.empty()) OutputsInTheJob(o);
    o.jobFolder = folder;
    return true;
}

HostOptions ConsolePassOfJob(const HostOptions& pass, const std::string& moduleVersion)
{
    if (pass.jobFolder.empty() || pass.command == HostCommand::Replay) return pass;
    HostOptions o = pass;
    // The day of this run, unless one was given or the job's header holds one.
    if (!o.Given("--date")) o.well.date.clear();
    // Has to stand between the clearing above and the test below: a date still empty here shows
    // that neither the command line nor the header gave one.
    o = JobOptions(o);
    if (o.well.date.empty()) o.well.date = Today();
    // The console logs the main pass.
    o.job.repeat.reset();
    o.moduleVersion = moduleVersion;
    return PassOfJob(o, MAIN_PASS);
}

void BeginConsoleJob(const HostOptions& pass)
{
    if (pass.jobFolder.empty() || pass.command == HostCommand::Replay) return;
    // Comes before the settings are written, so a job whose folder could not be made is not
    // remembered.
    MakeJobFolder(pass);
    QSettings settings = ConsoleSettings();
    // Stored absolute, because the next console may start in another working folder.
    settings.setValue(QString::fromLatin1(LAST_JOB_KEY), Utf8(std::filesystem::absolute(pass.jobFolder).string()));
    settings.setValue(QString::fromLatin1(LAST_JOB_WELL_KEY), Utf8(pass.well.well));
    settings.setValue(QString::fromLatin1(LAST_JOB_RUN_KEY), static_cast<qlonglong>(pass.job.run.value_or(1)));
}

std::optional<std::filesystem::path> PrintJob(const HostOptions& lastPass, bool passRunning,
                                              const std::function<void(const QString&)>& journal)
{
    if (passRunning) {
        journal(JobActions::tr("Print…: a pass is running; print when it has ended"));
        return std::nullopt;
    }
    if (lastPass.jobFolder.empty() || lastPass.command == HostCommand::Replay) {
        journal(JobActions::tr("Print…: the log print is made from a job folder, and the last pass had none: "
                            "start a pass with a job folder first"));
        return std::nullopt;
    }
    if (!HoldsMainPass(lastPass.jobFolder)) {
        journal(JobActions::tr("Print…: the job folder %1 holds no pass yet: start a pass first").arg(Utf8(lastPass.jobFolder.string())));
        return std::nullopt;
    }
    // Starts from fresh options and carries over only the folder and the paper, so no other
    // setting of the last pass reaches the print.
    HostOptions print;
    print.command = HostCommand::Print;
    print.jobFolder = lastPass.jobFolder;
    print.job.paper = lastPass.job.paper;
    const std::filesystem::path file = print.jobFolder / LOG_PRINT_FILE;
    // Set only after SaveLogPrint has returned, so it also tells success from failure below.
    std::optional<std::filesystem::path> written;
    QString failure;
    int pages = 0;
    try {
        // As loghost print makes it, said in the console's words.
        pages = SaveLogPrint(file, ReadLogPrintData(print));
        written = std::filesystem::absolute(file);
    } catch (const std::exception& e) {
        failure = TextOf(e).Shown();
    }
    if (written) {
        journal(JobActions::tr("written: %1 (pages: %2)").arg(Utf8(written->string())).arg(pages));
    } else {
        journal(JobActions::tr("error: Print…: the log print was not written: %1").arg(failure));
    }
    return written;
}

void TakeJobHeader(HostOptions& o)
{
    try {
        // The assignment happens only once WithJobHeader has returned, so an exception leaves o as
        // it was.
        o = WithJobHeader(o);
    } catch (const std::exception&) {
        // Start pass reads the header again and says what is wrong with it.
    }
}

void KeepRingIds(HostOptions& o)
{
    QSettings settings = ConsoleSettings();
    // Each entry points into o, so writing through it changes the options; keys below must keep
    // the same order.
    const std::pair<const char*, std::string*> marks[] = {{"--ring1-id", &o.job.ring1Id}, {"--ring2-id", &o.job.ring2Id}};
    const char* keys[] = {RING1_ID_KEY, RING2_ID_KEY};
    for (size_t i = 0; i < 2; ++i) {
        const QString key = QString::fromLatin1(keys[i]);
        // A given mark replaces the remembered one, even with an empty text. A mark that is not
        // given but already filled is left alone and not remembered.
        if (o.Given(marks[i].first)) {
            settings.setValue(key, Utf8(*marks[i].second));
        } else if (marks[i].second->empty()) {
            *marks[i].second = settings.value(key).toString().toStdString();
        }
    }
}

// The marks go in as ring 1, then ring 2, the order in which FieldCalibration saves the radii.
CertificateTerms CertificateTermsOf(const HostOptions& o) { return {o.job.toleranceMm, {o.job.ring1Id, o.job.ring2Id}}; }

}  // namespace kl58::host
