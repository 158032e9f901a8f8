/*
 * Finds the console's settings file, keeps the last well names and folders in it, and reads and
 * writes whole files for the console. RememberWell and AskForFile each open the settings afresh
 * through ConsoleSettingsPath, so they share values only through that file. CopyWhole goes through
 * WriteWhole, which turns exceptions into a false result.
 */
#include "host/console/console_files.h"

#include "hostio/output_device.h"
#include "hostio/path_checks.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>

#include <cstdlib>

namespace kl58::host {

std::filesystem::path ConsoleSettingsPath()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path base;
    // An XDG_CONFIG_HOME that is set but empty counts as unset. Without HOME as well, the path
    // becomes ./.config/loghost/console.ini, relative to the working directory.
    if (xdg && *xdg) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home ? home : ".") / ".config";
    }
    return base / "loghost" / "console.ini";
}

void RememberWell(const HostOptions& pass)
{
    const LasWell& well = pass.well;
    QSettings settings(QString::fromStdString(ConsoleSettingsPath().string()), QSettings::IniFormat);
    settings.setValue(QStringLiteral("company"), QString::fromStdString(well.company));
    settings.setValue(QStringLiteral("well"), QString::fromStdString(well.well));
    settings.setValue(QStringLiteral("field"), QString::fromStdString(well.field));
    // Made absolute before the parent is taken: a bare "a.las" has an empty parent path, but run
    // from /data/job it gives /data/job.
    settings.setValue(QStringLiteral("folder"),
                      QString::fromStdString(std::filesystem::absolute(pass.las).parent_path().string()));
}

std::filesystem::path PassRecording(const HostOptions& pass)
{
    // For a replay or a directly written LAS with no recording named, recordTo is empty, and that
    // empty path means no recording.
    if (!pass.recordTo.empty() || pass.command == HostCommand::Replay || WrittenDirectly(pass.las)) return pass.recordTo;
    // Only the last extension is replaced: run.2.las gives run.2.tlm.
    return std::filesystem::path(pass.las).replace_extension(".tlm");
}

QString AskForFile(QWidget* parent, FileChoice choice, const char* folderKey, const QString& title, const QString& filter)
{
    QSettings settings(QString::fromStdString(ConsoleSettingsPath().string()), QSettings::IniFormat);
    const QString key = QString::fromLatin1(folderKey);
    // A key never stored reads as an empty string, so the dialog is then given no starting folder.
    const QString start = settings.value(key).toString();
    const QString file = choice == FileChoice::Open ? QFileDialog::getOpenFileName(parent, title, start, filter)
                                                    : QFileDialog::getSaveFileName(parent, title, start, filter);
    // The next choice of the same kind opens where the operator went this time.
    if (!file.isEmpty()) settings.setValue(key, QFileInfo(file).absolutePath());
    return file;
}

bool WriteWhole(const std::filesystem::path& path, const QByteArray& bytes, QString* reason)
{
    try {
        // The view borrows the array's bytes without a copy and carries their length, so zero
        // bytes inside the data do not cut it short.
        WriteWholeFile(path, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
        return true;
    } catch (const std::exception& e) {
        if (reason) *reason = TextOf(e).Shown();
        return false;
    }
}

bool CopyWhole(const std::filesystem::path& from, const std::filesystem::path& to)
{
    QFile in(QString::fromStdString(from.string()));
    // If the source cannot be opened, && stops before WriteWhole and the target is not touched.
    return in.open(QIODevice::ReadOnly) && WriteWhole(to, in.readAll());
}

}  // namespace kl58::host
