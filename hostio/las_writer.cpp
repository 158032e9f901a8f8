#include "hostio/las_writer.h"
#include "hostio/checked_writes.h"

#include "hostio/background_sync.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kl58::host {
namespace {

constexpr mode_t FILE_MODE = 0644;
// Rows go to the file in blocks of this size: one write call per MiB, not one per row.
constexpr size_t BLOCK_BYTES = size_t{1} << 20;
// Blocks between the formatting and the disk: each is made on its first use, so a slow log (a few
// rows a second) makes two; a replay may queue more while the disk is slower than the formatting.
constexpr size_t DISK_BLOCKS = 8;
// A sync is asked for after this much is written, so that the sync at the end has little left to
// wait for.
constexpr size_t SYNC_BYTES = 2 * BLOCK_BYTES;

OperatorText ErrnoText() { return SystemReason(errno); }

// "FILE: what: why"
LasError Failure(const std::filesystem::path& target, const char* what, const OperatorText& why)
{
    return LasError(OperatorText::Say("%1: %2: %3").Arg(target.string()).Arg(OperatorText::Say(what)).Arg(why));
}

// "FILE: what"
LasError Failure(const std::filesystem::path& target, const char* what)
{
    return LasError(OperatorText::Say("%1: %2").Arg(target.string()).Arg(OperatorText::Say(what)));
}

}  // namespace

LasWriter::LasWriter(std::filesystem::path target, const LasHeader& header, LasFile file)
    : m_target(std::move(target)), m_axis(header.depth)
{
    if (m_axis.step == 0) throw std::invalid_argument("LAS depth step must not be 0");
    if (m_axis.decimals < 0 || m_axis.decimals > LAS_MAX_DECIMALS) {
        throw std::invalid_argument("LAS depth decimals must lie in 0..9");
    }
    for (const LasChannel& c : header.channels) m_decimals.push_back(std::clamp(c.decimals, 0, LAS_MAX_DECIMALS));
    LasHeaderText text = FormatLasHeader(header);
    m_mnemonics = std::move(text.mnemonics);
    m_startOffset = static_cast<off_t>(text.startOffset);
    m_stopOffset = static_cast<off_t>(text.stopOffset);
    m_widestRow = LasRowBytesAtMost(m_decimals.size());
    m_blockSize = std::max(BLOCK_BYTES, m_widestRow);

    struct stat existing {};
    const bool exists = ::stat(m_target.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode) && !S_ISDIR(existing.st_mode)) {
        // A device such as /dev/null takes the file as it is written: renaming a temporary
        // file over it would replace the device.
        m_fd = ::open(m_target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (m_fd < 0) throw Failure(m_target, OperatorText::Form("cannot be opened"), ErrnoText());
    } else if (file == LasFile::InPlace) {
        m_fd = ::open(m_target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (m_fd < 0) throw Failure(m_target, OperatorText::Form("cannot be opened"), ErrnoText());
        m_sync = true;
    } else {
        std::string pattern = m_target.string() + ".tmp-XXXXXX";
        m_fd = mkostemp(pattern.data(), O_CLOEXEC);
        if (m_fd < 0) throw Failure(m_target, OperatorText::Form("cannot create a temporary file"), ErrnoText());
        m_temporary = pattern;
        m_sync = true;
        fchmod(m_fd, FILE_MODE);
    }

    m_blocks.resize(DISK_BLOCKS);
    m_lengths.resize(DISK_BLOCKS);
    if (m_sync) m_backgroundSync = std::make_unique<BackgroundSync>(m_fd);
    m_pipe = std::make_unique<BlockPipe>(DISK_BLOCKS, [this](size_t block) { WriteBlock(block); });
    TakeBlock();
    Write(text.text);
}

LasWriter::~LasWriter()
{
    if (!m_done) Abandon();
}

void LasWriter::Abandon()
{
    m_pipe.reset();
    m_backgroundSync.reset();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.empty()) {
        std::error_code ignored;
        std::filesystem::remove(m_temporary, ignored);
    }
    m_done = true;
}

void LasWriter::Fail(const char* what) { Fail(what, ErrnoText()); }

void LasWriter::Fail(const char* what, const OperatorText& reason)
{
    Abandon();
    throw Failure(m_target, what, reason);
}

void LasWriter::Write(std::string_view text)
{
    if (m_done) throw Failure(m_target, OperatorText::Form("the writer has been closed"));
    // A text longer than a block (a long ~Other section) goes through in pieces.
    while (!text.empty()) {
        if (m_blockUsed == m_blockSize) FlushBlock();
        const size_t piece = std::min(text.size(), m_blockSize - m_blockUsed);
        std::memcpy(m_block + m_blockUsed, text.data(), piece);
        m_blockUsed += piece;
        text.remove_prefix(piece);
    }
}

void LasWriter::TakeBlock()
{
    std::vector<char>& block = m_blocks[m_pipe->Filling()];
    if (block.empty()) block.resize(m_blockSize);
    m_block = block.data();
    m_blockUsed = 0;
}

void LasWriter::FlushBlock()
{
    if (m_blockUsed == 0) return;
    m_lengths[m_pipe->Filling()] = m_blockUsed;
    try {
        m_pipe->HandOver();
    } catch (const DiskFailure& e) {
        Fail(e.what, e.reason);
    }
    TakeBlock();
}

void LasWriter::WriteBlock(size_t block)
{
    const char* data = m_blocks[block].data();
    size_t left = m_lengths[block];
    while (left > 0) {
        const ssize_t written = ::write(m_fd, data, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            throw DiskFailure{OperatorText::Form("write failed"), written < 0 ? ErrnoText() : OperatorText::Say("nothing written")};
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    // The file goes to the disk every few blocks while the next ones are formatted, so that the
    // sync of Finish waits for the last blocks only, not for the whole log.
    if (!m_backgroundSync) return;
    if (std::optional<OperatorText> failure = m_backgroundSync->Failure()) throw DiskFailure{OperatorText::Form("flush to disk failed"), *failure};
    m_unsynced += m_lengths[block];
    if (m_unsynced >= SYNC_BYTES) {
        m_backgroundSync->Request();
        m_unsynced = 0;
    }
}

void LasWriter::WriteDepthRow(int64_t depth, std::span<const double> values)
{
    if (m_done) throw Failure(m_target, OperatorText::Form("the writer has been closed"));
    // Rows are the bulk of a log: each is formatted in place at the end of the block, which goes
    // to the file in one call when it is full.
    if (m_blockSize - m_blockUsed < m_widestRow) FlushBlock();
    char* const start = m_block + m_blockUsed;
    char* const end = FormatLasRow(start, depth, m_axis.decimals, values, m_decimals);
    m_blockUsed += static_cast<size_t>(end - start);
    if (m_rows == 0) m_firstDepth = depth;
    m_lastDepth = depth;
    ++m_rows;
}

void LasWriter::AddRow(int64_t depth, std::span<const double> values)
{
    if (values.size() != m_decimals.size()) {
        throw std::invalid_argument("LAS row with " + std::to_string(values.size()) + " values for " +
                                    std::to_string(m_decimals.size()) + " channels");
    }
    // The next step is the common case: it needs none of the 64-bit divisions (library calls on i386).
    int64_t next = 0;
    if (m_rows > 0 && (__builtin_add_overflow(m_lastDepth, m_axis.step, &next) || depth != next)) {
        const int64_t delta = depth - m_lastDepth;
        if (delta % m_axis.step != 0 || delta / m_axis.step < 1) {
            throw std::invalid_argument("LAS row at " + FormatDepth(depth, m_axis.decimals) +
                                        " m is not the next step after " +
                                        FormatDepth(m_lastDepth, m_axis.decimals) + " m");
        }
        for (int64_t gap = m_lastDepth + m_axis.step; gap != depth; gap += m_axis.step) {
            WriteDepthRow(gap, {});
        }
    }
    WriteDepthRow(depth, values);
}

void LasWriter::Finish()
{
    if (m_done) throw Failure(m_target, OperatorText::Form("the writer has been closed"));
    if (m_rows == 0) {
        Abandon();
        throw Failure(m_target, OperatorText::Form("no rows: a LAS file needs at least one depth"));
    }
    m_lengths[m_pipe->Filling()] = m_blockUsed;
    try {
        m_pipe->Drain(m_blockUsed > 0);
    } catch (const DiskFailure& e) {
        Fail(e.what, e.reason);
    }
    m_pipe.reset();
    if (m_backgroundSync) {
        // After the last sync on the way has returned: one still running may yet fail.
        const std::optional<OperatorText> failure = m_backgroundSync->Finish();
        m_backgroundSync.reset();
        if (failure) Fail(OperatorText::Form("flush to disk failed"), *failure);
    }
    const std::pair<off_t, int64_t> patches[] = {{m_startOffset, m_firstDepth}, {m_stopOffset, m_lastDepth}};
    for (const auto& [offset, depth] : patches) {
        const std::string field = LasHeaderDepth(depth, m_axis.decimals);
        if (::pwrite(m_fd, field.data(), field.size(), offset) != static_cast<ssize_t>(field.size())) {
            Fail(errno == ESPIPE ? OperatorText::Form("seek failed") : OperatorText::Form("write failed"));
        }
    }
    const auto syncStart = std::chrono::steady_clock::now();
    if (m_sync && fsync(m_fd) != 0) Fail(OperatorText::Form("flush to disk failed"));
    m_syncTime = std::chrono::steady_clock::now() - syncStart;
    const int closed = ::close(m_fd);
    m_fd = -1;
    if (closed != 0) Fail(OperatorText::Form("close failed"));
    if (m_temporary.empty()) {
        m_done = true;
        return;
    }
    std::error_code error;
    std::filesystem::rename(m_temporary, m_target, error);
    if (error) {
        Abandon();
        throw Failure(m_target, OperatorText::Form("cannot rename the finished file"), SystemReason(error));
    }
    m_done = true;
}

}  // namespace kl58::host
