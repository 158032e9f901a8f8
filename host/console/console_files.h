// The console's own files: its settings (window geometry, last well names, last folders), apart
// from the driver's store, at ${XDG_CONFIG_HOME:-$HOME/.config}/loghost/console.ini; the files an
// operator picks, each kind starting in the folder picked last time; and copies written whole.
#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <filesystem>

#include "host/host_options.h"

namespace kl58::host {

std::filesystem::path ConsoleSettingsPath();
// The well's names and the folder of the LAS file of a pass, for the next pass and console.
void RememberWell(const HostOptions& pass);

// The recording a pass of the console makes: the one named, else for a live pass beside its LAS
// file (X.las: X.tlm), so that a pass ended by a gap, a fault or a stop can be replayed; none for
// a replay or a LAS written directly (a pipe, /dev/null).
std::filesystem::path PassRecording(const HostOptions& pass);

enum class FileChoice { Open, Save };
// A file the operator picks, starting in the folder remembered under `folderKey`, whose folder
// is then remembered there; empty when cancelled.
QString AskForFile(QWidget* parent, FileChoice choice, const char* folderKey, const QString& title, const QString& filter);

// A file written under a temporary name beside its target, every write and the sync checked, and
// renamed when complete; false, with what failed in `reason` (in the crew's language), when it
// could not be (the target then stays as it was).
bool WriteWhole(const std::filesystem::path& path, const QByteArray& bytes, QString* reason = nullptr);
bool CopyWhole(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace kl58::host
