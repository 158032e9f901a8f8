/*
 * Collects the bytes of Qt writers behind a QIODevice and puts them in place as one checked file.
 * The calls run Open, writes through Device, then Commit or Cancel; destruction without a Commit
 * discards the work. Open chooses between a temporary file and direct writing, and an empty
 * m_temporary carries that choice to Commit. The first failure stays in m_failure, which stops
 * later writes and makes Commit fail.
 */
#include "hostio/output_device.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace kl58::host {
namespace {

constexpr mode_t FILE_MODE = 0644;
// Bytes gathered before they are written: the PDF and PNG writers hand over small pieces.
constexpr size_t WRITE_CHUNK_BYTES = size_t{64} << 10;

}  // namespace

// The file's bytes on their way: gathered, written with every write checked, the first failure kept.
class OutputDevice::FileBytes : public QIODevice {
public:
    explicit FileBytes(std::filesystem::path target) : m_target(std::move(target)) {}
    // After a successful Commit the descriptor is -1 and the temporary name empty, so this removes
    // nothing.
    ~FileBytes() override { Discard(); }

    bool isSequential() const override { return true; }

    bool Open()
    {
        if (WrittenDirectly(m_target)) {
            // Without O_CREAT the target must exist already. m_temporary stays empty, which later
            // makes Commit skip the sync and the rename.
            m_fd = ::open(m_target.c_str(), O_WRONLY | O_CLOEXEC);
        } else {
            // mkostemp replaces the X's in place, so the pattern must be a writable string;
            // afterwards it holds the real name. Staying in the target's folder lets the rename
            // work within one file system.
            std::string pattern = m_target.string() + ".tmp-XXXXXX";
            m_fd = ::mkostemp(pattern.data(), O_CLOEXEC);
            if (m_fd >= 0) {
                // Stored only once the file exists, so Discard has no name to unlink after a
                // failed creation. mkostemp makes the file private to its owner, hence the mode
                // set next.
                m_temporary = pattern;
                ::fchmod(m_fd, FILE_MODE);
            }
        }
        if (m_fd < 0) return Failed(errno, OperatorText::Form("the file cannot be created: %1"));
        m_buffer.reserve(WRITE_CHUNK_BYTES);
        // Unbuffered keeps Qt from holding bytes of its own; m_buffer is the one place where they
        // wait.
        return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

    bool Commit()
    {
        // Reached when Open failed, whose reason is kept, or when Commit comes before Open, after
        // Cancel or a second time.
        if (m_fd < 0) {
            if (m_failure.Empty()) m_failure = OperatorText::Say("the file is not open");
            return false;
        }
        // Closes only the Qt side, so no more bytes come in; m_fd stays open for the buffered
        // tail.
        QIODevice::close();
        const bool written = WriteOut();
        if (written && !m_temporary.empty()) {
            // A failed sync does not return here, because the descriptor still has to be closed.
            if (const int e = SyncData(m_fd)) Failed(e, OperatorText::Form("the sync to the disk failed: %1"));
        }
        const int fd = m_fd;
        // Cleared before the close, so that Discard cannot close the same number again, even when
        // the close reports an error.
        m_fd = -1;
        if (::close(fd) != 0 && m_failure.Empty()) Failed(errno, OperatorText::Form("the close failed: %1"));
        if (!m_failure.Empty()) {
            Discard();
            return false;
        }
        if (m_temporary.empty()) return true;
        if (::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
            Failed(errno, OperatorText::Form("the rename into place failed: %1"));
            Discard();
            return false;
        }
        // The temporary name no longer exists. From here on the target is the new file, and a
        // failed folder sync returns false without undoing that.
        m_temporary.clear();
        // The rename itself reaches the disk with the folder.
        const std::filesystem::path folder = m_target.has_parent_path() ? m_target.parent_path() : ".";
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // A folder that cannot be opened is passed over and the commit still counts as done.
        if (dir >= 0) {
            const int e = SyncData(dir);
            ::close(dir);
            if (e) return Failed(e, OperatorText::Form("the file is in place, but its folder cannot be synced to the disk: %1"));
        }
        return true;
    }

    // Closes and removes the temporary file, if any is left.
    void Discard()
    {
        // Can be called repeatedly. m_failure is left alone, so the reason can still be read
        // afterwards.
        if (isOpen()) QIODevice::close();
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
        if (!m_temporary.empty()) ::unlink(m_temporary.c_str());
        m_temporary.clear();
        m_buffer.clear();
    }

    const OperatorText& Failure() const { return m_failure; }

protected:
    qint64 readData(char*, qint64) override { return -1; }

    qint64 writeData(const char* data, qint64 length) override
    {
        if (!m_failure.Empty() || m_fd < 0) return -1;
        m_buffer.append(data, static_cast<size_t>(length));
        // The buffer goes out whole once it reaches 65536 bytes: after two pieces of 40000, all
        // 80000 are written. Returning length means accepted, not yet written, so an error may
        // show only at a later write or in Commit.
        if (m_buffer.size() >= WRITE_CHUNK_BYTES && !WriteOut()) return -1;
        return length;
    }

private:
    bool WriteOut()
    {
        if (!m_failure.Empty()) return false;
        const int e = WriteAll(m_fd, m_buffer.data(), m_buffer.size());
        // Emptied on failure too: part of it may already be written, and nothing is retried.
        m_buffer.clear();
        return e == 0 || Failed(e, nullptr);
    }

    // Keeps the first failure: the system's reason after the step that failed (`step`, its place
    // %1 the reason), or alone for a write; always false.
    bool Failed(int error, const char* step)
    {
        if (m_failure.Empty()) m_failure = step ? OperatorText::Say(step).Arg(SystemReason(error)) : SystemReason(error);
        // Lets a writer that holds only the QIODevice see the reason through errorString().
        setErrorString(QString::fromStdString(m_failure.English()));
        return false;
    }

    std::filesystem::path m_target;
    std::filesystem::path m_temporary;  // empty: written directly, or nothing left behind
    int m_fd = -1;
    std::string m_buffer;
    OperatorText m_failure;
};

OutputDevice::OutputDevice(const std::filesystem::path& path) : m_device(std::make_unique<FileBytes>(path)) {}

OutputDevice::~OutputDevice() = default;

bool OutputDevice::Open() { return m_device->Open(); }

QIODevice* OutputDevice::Device() { return m_device.get(); }

bool OutputDevice::Commit() { return m_device->Commit(); }

void OutputDevice::Cancel() { m_device->Discard(); }

QString OutputDevice::ErrorString() const { return QString::fromStdString(m_device->Failure().English()); }

const OperatorText& OutputDevice::Failure() const { return m_device->Failure(); }

OperatorText FailureOf(const OutputDevice& file, const char* otherwise)
{
    return file.Failure().Empty() ? OperatorText::Say(otherwise) : file.Failure();
}

void WriteWholeFile(const std::filesystem::path& path, std::string_view bytes)
{
    OutputDevice file(path);
    // Each step runs only if the one before it succeeded. After a failure, the destructor of file
    // removes the temporary file as the exception leaves.
    const bool ok = file.Open() &&
                    file.Device()->write(bytes.data(), static_cast<qint64>(bytes.size())) ==
                        static_cast<qint64>(bytes.size()) &&
                    file.Commit();
    if (!ok) throw OperatorError(OperatorText::Say("%1: cannot write the file: %2").Arg(path.string()).Arg(file.Failure()));
}

}  // namespace kl58::host
