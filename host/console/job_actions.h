// The console's job: Start pass proposes a job folder per job beside the last one, named from the
// well and the run ("W-17_run2"), and the pass is run as the main pass of that job (its header,
// recording, LAS, plot, PDF and the console's journal in the folder); a console given a LAS file
// and no job keeps its files beside that file. Print… makes the job's log print; the rings' marks
// are remembered between consoles and go on the certificate.
#pragma once

#include <QCoreApplication>
#include <QFormLayout>
#include <QLineEdit>
#include <QString>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "host/calibration_run.h"
#include "host/host_options.h"

namespace kl58::host {

// The folder a new job of `well`, run `run`, takes beside `last` (the last job's folder; empty:
// the working folder): "W-17_run2". Characters a file name cannot hold become '_'.
std::filesystem::path JobFolderName(const std::string& well, int64_t run, const std::filesystem::path& last);

// What Start pass proposes for the pass about to be edited: the job folder given (while it holds
// no main pass yet), else a new job beside the last one, its run one more than the last job's of
// the same well; empty (no job) for a console given --las and no --job, and for a replay.
struct JobProposal {
    std::filesystem::path folder;
    int64_t run = 1;
};
JobProposal ProposeJob(const HostOptions& o);

// The pass dialog's rows of the job: the run and the folder, the folder following the well's
// name and the run until the operator types one of their own. Apply puts them in the options.
// The texts of the console's job.
class JobActions {
    Q_DECLARE_TR_FUNCTIONS(JobActions)
};

class JobRows {
public:
    JobRows(QFormLayout& form, const HostOptions& o, QLineEdit& well);
    // False, with the reason, when the run is not a number the command line takes.
    bool Apply(HostOptions& o, std::string& why) const;

private:
    QLineEdit* m_run;
    QLineEdit* m_folder;
};

// The pass of the console as the main pass of its job when the options name a job folder: the
// header's fields of a job already there kept, the day of the run, the job's LAS parameters and
// its files in the folder; the options as they are otherwise. Throws HostError, JobHeaderError,
// MnemonicMapError.
HostOptions ConsolePassOfJob(const HostOptions& pass, const std::string& moduleVersion);
// The job's folder made and its header written, and the job remembered for the next proposal,
// once the pass is to start. Throws HostError, JobHeaderError.
void BeginConsoleJob(const HostOptions& pass);

// Print…: the log print of the job of the last pass (DIR/log-print.pdf); the journal is told
// where it was written or why it was not. The path when written.
std::optional<std::filesystem::path> PrintJob(const HostOptions& lastPass, bool passRunning,
                                              const std::function<void(const QString&)>& journal);

// The console's options with what the header of the job folder given (when it has one) holds
// for every field the command line does not give, so that the pass dialog shows the job's names;
// as they are when the header cannot be read (the pass then says why).
void TakeJobHeader(HostOptions& o);
// The rings' marks: given on the command line, they are remembered for the next console; not
// given and not in the job's header, the remembered ones are taken.
void KeepRingIds(HostOptions& o);
// What the console's certificate states: the tolerance and the rings' marks of its options.
CertificateTerms CertificateTermsOf(const HostOptions& o);

}  // namespace kl58::host
