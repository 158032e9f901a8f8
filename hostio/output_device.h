// A file that is written whole or not at all, or a device such as /dev/null, which is written
// directly: renaming a file over a device would replace the device.
//
// A file is written under a temporary name beside its target ("<target>.tmp-XXXXXX"); Commit
// writes out what is buffered, syncs the data to the disk (fdatasync), closes the file, renames
// it over the target and syncs the folder. Every one of these steps is checked: the first that
// fails is kept with the system's reason ("No space left on device"), no later byte is written,
// Commit fails and removes the temporary file, and the target stays as it was.
#pragma once

#include <QIODevice>
#include <QString>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "hostio/checked_writes.h"
#include "hostio/operator_text.h"
#include "hostio/path_checks.h"

namespace kl58::host {

class OutputDevice {
public:
    explicit OutputDevice(const std::filesystem::path& path);
    // Not committed: the temporary file goes.
    ~OutputDevice();
    OutputDevice(const OutputDevice&) = delete;
    OutputDevice& operator=(const OutputDevice&) = delete;

    // Creates the temporary file (or opens the device). False, with ErrorString set, when it cannot.
    bool Open();
    // Sequential and write-only; a write after a failure fails at once.
    QIODevice* Device();
    // Completes the file as the header says; false (ErrorString set, nothing in place) when a
    // write, the sync, the close or the rename failed.
    bool Commit();
    // Gives up: the target is left as it was.
    void Cancel();
    // The first failure: the system's reason ("No space left on device"), after the step that
    // failed when it was not a write ("the sync to the disk failed: ..."); empty while there is none.
    QString ErrorString() const;
    // The same for the operator (empty while there is none).
    const OperatorText& Failure() const;

private:
    class FileBytes;
    std::unique_ptr<FileBytes> m_device;
};

// The file's failure, or `otherwise` (a source marked with OperatorText::Form) when the file itself
// did not fail (what wrote into it did).
OperatorText FailureOf(const OutputDevice& file, const char* otherwise);

// `bytes` as the whole content of `path`, written as OutputDevice writes it. Throws
// OperatorError naming the file and the system's reason; the target is then as it was.
void WriteWholeFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace kl58::host
