// A log written as a LAS 2.0 file (see las_header.h for what the header holds and las_format.h
// for the numbers of its rows), row by row as the values come, so that memory does not grow with
// the log. STRT and STOP are the first and the last depth written.
//
// Nothing half-written is left behind: the file is written under a temporary name beside the
// target and renamed to it only by a successful Finish. A writer destroyed before that, or one
// whose writing failed, removes its temporary file. A target that is a device (/dev/null) is
// written directly; it must allow seeking, for STRT and STOP are filled in at the end. A target
// that is itself the temporary file of a caller that renames it into place (LasFile::InPlace) is
// written and synced where it stands, and neither renamed nor removed by the writer.
//
// The rows collect in blocks of 1 MiB, which a thread of the writer's own writes to the file in
// order; a file that goes to the disk is synced every few MiB on the way, on one more thread, so
// that Finish waits for the last blocks only. A failure on either thread is thrown by the next
// AddRow that hands a block over, or by Finish.
#pragma once

#include <chrono>
#include <cstdint>
#include <sys/types.h>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "hostio/block_pipe.h"
#include "hostio/las_format.h"
#include "hostio/las_header.h"
#include "hostio/operator_text.h"

namespace kl58::host {

class BackgroundSync;

// Writing failed: the message names the file and the reason. The writer has removed its
// temporary file and takes no more rows.
class LasError : public OperatorError {
public:
    using OperatorError::OperatorError;
};

// How the writer treats its target.
enum class LasFile {
    ViaTemporary,  // written beside it under a temporary name, renamed over it by Finish
    InPlace,       // already a temporary file of the caller's: written there, synced, left in place
};

class LasWriter {
public:
    // Creates the temporary file and writes the header. Throws LasError when it cannot, and
    // std::invalid_argument for a header that cannot be written (a step of 0, decimals out of range).
    LasWriter(std::filesystem::path target, const LasHeader& header, LasFile file = LasFile::ViaTemporary);
    ~LasWriter();
    LasWriter(const LasWriter&) = delete;
    LasWriter& operator=(const LasWriter&) = delete;

    // One row: `depth` in counts, one value per channel in the header's order. Each row must lie
    // on the step grid after the one before; rows skipped on the way are written with NULL in
    // every channel. Throws std::invalid_argument for a row off the grid, against the direction
    // of the step or with the wrong number of values (nothing is written), LasError when writing
    // fails.
    void AddRow(int64_t depth, std::span<const double> values);

    // Completes the file: STRT and STOP get the first and last depth, the file is flushed to disk
    // and renamed to the target. Throws LasError (no file is left) when that fails or when no row
    // was written.
    void Finish();
    // Gives up: removes the temporary file. Called by the destructor when Finish has not run.
    void Abandon();

    // The mnemonics as the file has them: "DEPT", then one per channel.
    const std::vector<std::string>& Mnemonics() const { return m_mnemonics; }
    int64_t RowsWritten() const { return m_rows; }
    const std::filesystem::path& Target() const { return m_target; }
    // How long Finish waited for the file to reach the disk (zero for a device).
    std::chrono::steady_clock::duration SyncTime() const { return m_syncTime; }
    // Empty when the target is a device or is written in place.
    const std::filesystem::path& TemporaryPath() const { return m_temporary; }

private:
    // What the disk thread failed to do, and why (the system's text).
    struct DiskFailure {
        const char* what;  // a source marked with OperatorText::Form
        OperatorText reason;
    };

    // Header texts and rows collect in the block being filled; FlushBlock hands it to the disk
    // thread, which writes the blocks to the file in order (WriteBlock).
    void Write(std::string_view text);
    void TakeBlock();
    void FlushBlock();
    void WriteBlock(size_t block);
    // `what`: a source marked with OperatorText::Form; the reason errno's unless given.
    [[noreturn]] void Fail(const char* what);
    [[noreturn]] void Fail(const char* what, const OperatorText& reason);
    void WriteDepthRow(int64_t depth, std::span<const double> values);

    std::filesystem::path m_target;
    std::filesystem::path m_temporary;
    bool m_sync = false;  // a regular file: synced to disk on the way and by Finish
    int m_fd = -1;
    LasDepthAxis m_axis;
    std::vector<int32_t> m_decimals;
    std::vector<std::string> m_mnemonics;
    off_t m_startOffset = 0;  // where the value of STRT stands, patched by Finish
    off_t m_stopOffset = 0;
    int64_t m_rows = 0;
    int64_t m_firstDepth = 0;
    int64_t m_lastDepth = 0;
    bool m_done = false;
    size_t m_blockSize = 0;
    size_t m_widestRow = 0;  // room a row needs at most in a block
    std::vector<std::vector<char>> m_blocks;  // the pipe's, each made on its first use
    std::vector<size_t> m_lengths;            // bytes filled in each block handed over
    char* m_block = nullptr;                  // the block being filled
    size_t m_blockUsed = 0;
    size_t m_unsynced = 0;  // written since a sync was last asked for: the disk thread's alone
    std::chrono::steady_clock::duration m_syncTime{};
    std::unique_ptr<BackgroundSync> m_backgroundSync;  // for a file that goes to the disk
    std::unique_ptr<BlockPipe> m_pipe;  // last: its thread ends before what it uses goes
};

}  // namespace kl58::host
