/*
 * Plays the host for the driver under test: builds a channel table, creates the driver from a
 * module loaded once, feeds it frames and steps, and records what it sends and how long it waits.
 * Commands and waits reach plain functions that are given no object, so both go to the log
 * activated last. Activation therefore has to come before the driver acts, and TestHost::Attach
 * sees to it.
 */
#include "support/test_host.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "kl58platform/sleep.h"

namespace kl58::test {

namespace {

CommandLog* g_activeLog = nullptr;

void RecordWait(uint32_t milliseconds, void*)
{
    if (g_activeLog) g_activeLog->waits.push_back(milliseconds);
}

}  // namespace

std::string ModulePath()
{
    const char* path = std::getenv("KL58_MODULE");
    return path && *path ? path : KL58_MODULE_PATH;
}

const host::DriverModule& Module()
{
    static const host::DriverModule module(ModulePath());
    return module;
}

TestHost::TestHost(int32_t base) : upstream(static_cast<size_t>(base)), m_base(base)
{
    const size_t records = static_cast<size_t>(base) + 12;
    // With base 3 this is room for 15 records; bytes that nothing writes later keep TABLE_PATTERN.
    m_storage.assign(offsetof(HostChannelTable, records) + records * sizeof(HostChannelRecord),
                     TABLE_PATTERN);
    table = reinterpret_cast<HostChannelTable*>(m_storage.data());
    table->firstChannel = base;
    for (size_t i = 0; i < records; ++i) {
        HostChannelRecord& r = table->records[i];
        HostString* strings[] = {&r.name, &r.units, &r.format, &r.mnemonic, &r.unitCode,
                                 &r.description};
        for (HostString* s : strings) {
            // The fill left pattern bytes here, not a pointer; null comes first so that
            // HostStringAssign does not meet them.
            s->text = nullptr;
            HostStringAssign(s, "");
        }
        r.id = 1000 + static_cast<int32_t>(i);
    }
    for (int32_t i = 0; i < base; ++i) upstream[static_cast<size_t>(i)] = 0.5f * static_cast<float>(i + 1);
    driver = Module().CreateDriver();
}

TestHost::~TestHost()
{
    // The driver goes first, while the table it was attached to and its strings still exist.
    if (driver) driver->Destroy();
    FreeRecordStrings(table, m_base + 12);
}

void FreeRecordStrings(HostChannelTable* table, int32_t records)
{
    for (int32_t i = 0; i < records; ++i) {
        HostChannelRecord& r = table->records[i];
        for (HostString* s : {&r.name, &r.units, &r.format, &r.mnemonic, &r.unitCode, &r.description}) {
            HostStringFree(s);
        }
    }
}

CommandLog::~CommandLog()
{
    // A log replaced by a later Activate leaves the newer one's hook in place.
    if (g_activeLog == this) {
        g_activeLog = nullptr;
        platform::SetSleepHook(nullptr, nullptr);
    }
}

void CommandLog::Activate()
{
    g_activeLog = this;
    platform::SetSleepHook(RecordWait, nullptr);
}

int32_t CommandLog::Send(int32_t code, int32_t length, const void* data)
{
    if (!g_activeLog) return 0;
    // The flag tells null data from data of length 0; both have an empty payload.
    SentCommand c{code, {}, data == nullptr};
    if (data && length > 0) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        c.payload.assign(bytes, bytes + length);
    }
    g_activeLog->sent.push_back(std::move(c));
    return 1;
}

int32_t TestHost::Attach(SendCommandFn send)
{
    Activate();
    return driver->Attach(table, &status, send);
}

std::vector<float> TestHost::Frame(const TelemetryFrame& frame, int32_t code)
{
    float* cells = driver->ProcessFrame(upstream.empty() ? nullptr : upstream.data(), code, &frame);
    if (!cells) return {};
    // Base 3 gives 16 cells. They are copied because the driver's block is freed right after.
    std::vector<float> out(cells, cells + m_base + 13);
    std::free(cells);
    return out;
}

int TestHost::RunSequence(int limit)
{
    int steps = 0;
    for (; steps < limit; ++steps) {
        const size_t before = sent.size();
        driver->Advance(1);
        if (sent.size() == before) break;
    }
    // The silent step is not counted: three sending steps and then a silent one give 3. Without a
    // silent step the result is `limit`.
    return steps;
}

}  // namespace kl58::test
