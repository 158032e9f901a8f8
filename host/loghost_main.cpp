// loghost: the reference acquisition host. Loads a driver module, gives it a channel table with a
// depth channel of the host's own, a status block and a send callback, and runs a logging pass,
// a field calibration or the replay of a recording (see HostUsage()).
#include <QApplication>
#include <QTimer>
#include <QtGlobal>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "host/calibration_run.h"
#include "host/check_run.h"
#include "host/print_run.h"

#include "host/console/console_window.h"
#include "host/log_job.h"
#include "host/pass_outputs.h"
#include "host/stop_signal.h"
#include "hostio/telemetry_file.h"
#include "hostio/translation.h"
#include "kl58platform/com_runtime.h"

namespace {

using namespace kl58::host;

// A run stopped by a signal exits as shells report one: 128 + the signal's number.
constexpr int EXIT_SIGNAL_BASE = 128;

// The toolkit's own diagnostics (the offscreen platform's "does not support propagateSizeHints()",
// the runtime folder it defaults) mean nothing to an operator and are not shown; a fatal one still
// ends the process with its text.
void QuietToolkit(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg) std::fprintf(stderr, "loghost: %s\n", message.toUtf8().constData());
}

// How often the console looks whether SIGINT or SIGTERM arrived.
constexpr int STOP_SIGNAL_POLL_MS = 100;

// The operator's console: open until the operator quits it. SIGINT or SIGTERM (a session that
// logs out, a supervisor) stops it as it stops a run on the terminal: a running pass is abandoned
// with its files cleaned up (a recording holding frames is kept), earlier files stay as they were;
// the files of the passes that ended before stay in place.
int RunConsoleWindow(const HostOptions& options, const DriverModule& module)
{
    ConsoleWindow window(options, module);
    bool passCut = false;
    QTimer stopWatch;
    QObject::connect(&stopWatch, &QTimer::timeout, [&window, &passCut] {
        if (StopSignalArrived() == 0) return;
        passCut = window.PassRunning();
        // exit, not quit: it also ends a dialog's loop, and works before the main loop runs.
        QCoreApplication::exit(EXIT_SIGNAL_BASE + StopSignalArrived());
    });
    stopWatch.start(STOP_SIGNAL_POLL_MS);
    window.show();
    if (options.passAtStart) window.StartPass(options, WriteOver::AsGiven);
    QApplication::exec();
    if (StopSignalArrived() != 0) {
        // The window, its pass and their files are cleaned up on the way out.
        if (passCut) {
            if (const std::optional<std::filesystem::path> kept = window.GiveUpPass()) {
                std::fprintf(stderr, "loghost: the recording %s of the pass is kept (%lld frames): %s\n", kept->c_str(),
                             static_cast<long long>(FramesOnDisk(*kept)), ReplayAdvice(*kept).English().c_str());
            }
            throw RunStopped(StopSignalArrived());
        }
        std::fprintf(stderr, "loghost: stopped by %s with no pass running: the files of the passes that ended are in place\n",
                     StopSignalName(StopSignalArrived()));
        return EXIT_SIGNAL_BASE + StopSignalArrived();
    }
    return window.State() == ConsoleState::Failed ? EXIT_FAILED : EXIT_OK;
}

int Run(const HostOptions& options)
{
    const RunConsole console;
    const DriverModule module(options.module.empty() ? DefaultModulePath() : options.module);
    const std::string version = module.Version();
    std::fprintf(stderr, "loghost: driver module %s, version %s\n", module.Path().c_str(),
                 version.empty() ? "unknown" : version.c_str());
    switch (options.command) {
    case HostCommand::Log:
        if (options.gui) return RunConsoleWindow(options, module);
        RunLog(options, module, console);
        break;
    case HostCommand::Calibrate: RunFieldCalibration(options, module, console); break;
    case HostCommand::Replay: RunReplay(options, module, console); break;
    case HostCommand::Check: RunAfterSurveyCheck(options, module, console); break;
    case HostCommand::Print: RunLogPrint(options, console); break;
    case HostCommand::Help: break;
    }
    return EXIT_OK;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    const std::optional<HostOptions> options = ParseHostOptions(args, error);
    if (!options) {
        std::fprintf(stderr, "loghost: %s; see loghost --help\n", error.c_str());
        return EXIT_USAGE;
    }
    if (options->command == HostCommand::Help) {
        std::fputs(HostUsage(), stdout);
        return EXIT_OK;
    }
    // Unattended runs need no display.
    if (!options->gui && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietToolkit);
    QApplication app(argc, argv);
    // The documents and the console in the language asked for; the terminal's messages stay English.
    if (!UseHostLanguage(options->language.value_or(LanguageOfEnvironment()))) {
        std::fprintf(stderr, "loghost: the Russian translation cannot be loaded; the documents are in English\n");
    }
    InstallStopSignals();
    // The driver and the calibration library it reaches rely on the host's initialisation of
    // the UI thread for the component runtime.
    kl58::platform::OleInitialize(nullptr);
    int code = EXIT_FAILED;
    try {
        code = Run(*options);
    } catch (const RunStopped& e) {
        std::fprintf(stderr, "loghost: %s\n", e.what());
        code = EXIT_SIGNAL_BASE + e.Signal();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "loghost: %s\n", e.what());
    }
    kl58::platform::OleUninitialize();
    return code;
}
