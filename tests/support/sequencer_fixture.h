// A driver of the module's own code, attached to a small table, whose commands and waits are
// recorded: for the sequencer's steps, which the host reaches only in part.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "driver/caliper_driver.h"
#include "support/own_driver.h"
#include "support/test_host.h"

namespace kl58::test {

inline std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (int v : values) out.push_back(static_cast<uint8_t>(v));
    return out;
}

inline std::vector<uint8_t> BlockBytes(const ParamBlock* block)
{
    const auto* p = reinterpret_cast<const uint8_t*>(block);
    return std::vector<uint8_t>(p, p + sizeof(ParamBlock));
}

class SequencerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        log.Activate();
        own = std::make_unique<OwnDriver>(&CommandLog::Send);
        driver = own->driver;
        table = own->table;
    }
    void TearDown() override { own.reset(); }
    // Advance(1) until a step sends nothing; returns the number of commands sent meanwhile.
    size_t Run()
    {
        const size_t start = log.sent.size();
        for (int guard = 0; guard < 5000; ++guard) {
            const size_t before = log.sent.size();
            driver->Advance(1);
            if (log.sent.size() == before) break;
        }
        return log.sent.size() - start;
    }

    CommandLog log;
    std::unique_ptr<OwnDriver> own;
    CCaliperDriver* driver = nullptr;
    HostChannelTable* table = nullptr;
    HostStatus& status() { return own->status; }
};

}  // namespace kl58::test
