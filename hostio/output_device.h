// A file that is written whole or not at all (through a temporary file renamed over it at the
// end), or a device such as /dev/null, which is written directly: renaming a file over a device
// would replace the device.
#pragma once

#include <QFile>
#include <QSaveFile>
#include <QString>

#include <filesystem>
#include <memory>

#include "hostio/path_checks.h"

namespace kl58::host {

class OutputDevice {
public:
    explicit OutputDevice(const std::filesystem::path& path);

    bool Open();
    QIODevice* Device();
    // Completes the file (renames it into place); false when that fails.
    bool Commit();
    // Gives up: a file is left as it was.
    void Cancel();
    QString ErrorString() const;

private:
    std::unique_ptr<QSaveFile> m_whole;
    std::unique_ptr<QFile> m_direct;
};

}  // namespace kl58::host
