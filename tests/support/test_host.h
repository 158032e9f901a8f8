// A host for tests: loads the real driver module as loghost does, creates a driver, gives it a channel
// table with host-built strings, a status block and a send callback that records every command,
// and frees every array it receives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/driver_module.h"
#include "kl58r/tool_driver.h"

namespace kl58::test {

struct SentCommand {
    int32_t code;
    std::vector<uint8_t> payload;
    bool dataNull;
};

// The module under test (KL58_MODULE names another), loaded once per process by loghost's loader.
const host::DriverModule& Module();
std::string ModulePath();

inline constexpr uint8_t TABLE_PATTERN = 0xA5;  // fills the host's bytes before Attach

// Records the commands sent through the plain send callback and the waits asked of the platform
// sleep, for the log activated last.
class CommandLog {
public:
    CommandLog() = default;
    ~CommandLog();
    CommandLog(const CommandLog&) = delete;
    CommandLog& operator=(const CommandLog&) = delete;

    // Makes this log the one that Send and the sleep hook write to.
    void Activate();
    static int32_t Send(int32_t code, int32_t length, const void* data);

    std::vector<SentCommand> sent;
    std::vector<uint32_t> waits;  // sleeps the driver asked for, recorded instead of slept
};

class TestHost : public CommandLog {
public:
    // A table with `base` records of earlier drivers before this driver's twelve.
    explicit TestHost(int32_t base = 0);
    ~TestHost();
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    int32_t Attach(SendCommandFn send = &CommandLog::Send);
    // Calls ProcessFrame; returns the cells copied out (empty for null) and frees the array.
    std::vector<float> Frame(const TelemetryFrame& frame, int32_t code = FRAME_CODE);
    // Advance(1) until the driver sends nothing more or `limit` steps have passed.
    int RunSequence(int limit = 10000);

    HostChannelRecord& Record(int32_t index) { return table->records[index]; }
    const uint8_t* TableBytes() const { return m_storage.data(); }
    size_t TableSize() const { return m_storage.size(); }

    IToolDriver* driver = nullptr;
    HostChannelTable* table = nullptr;
    HostStatus status = {};
    std::vector<float> upstream;

private:
    int32_t m_base;
    std::vector<uint8_t> m_storage;
};

// Frees the six strings of each of the first `records` records.
void FreeRecordStrings(HostChannelTable* table, int32_t records);


}  // namespace kl58::test
