// The driver's own command sequencer talking to a simulated tool, without the module around it:
// the bring-up, an arm motion and its end send exactly the commands the module sends, paced as a
// host paces them (the next step once the tool has taken the command). SequencerDrive sends them
// wherever it is told (over a line too); ToolLink hands them to a tool in the process.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "link/command_sequencer.h"
#include "simulator/simulated_tool.h"

namespace kl58::test {

class SequencerDrive : public SequencerPort {
public:
    // Takes one command; 1 when the tool took it.
    using Sender = std::function<int32_t(int32_t code, int32_t length, const void* data)>;

    explicit SequencerDrive(Sender send)
        : m_send(std::move(send)),
          m_fields{&m_state, &MEASURE_PARAMS, &ARM_PARAMS, &m_lineIndex, &m_mode, &m_pollCount, &m_direction}
    {
    }

    int32_t Send(int32_t code, int32_t length, const void* data) override
    {
        ++commands;
        return m_send(code, length, data);
    }
    void Wait(uint32_t) override {}
    void StartArmTimer(uint32_t) override {}

    // The measurement bring-up, as Setup starts it.
    void BringUp()
    {
        StartBringUp(m_fields, *this);
        Run();
    }
    // The Open (+1) or Close (-1) button and the sequence after it.
    void StartArmMotion(int32_t direction)
    {
        m_direction = direction;
        m_state = SEQ_ARM_REQUESTED;
        SendZeroBlock(*this);
        Run();
    }
    // The end of a motion, as the poll ends it, and the bring-up after it.
    void EndArmMotion()
    {
        m_state = SEQ_ARM_HALTED;
        m_direction = ARM_NONE;
        SendZeroBlock(*this);
        Run();
    }

    int commands = 0;

private:
    void Run()
    {
        for (int step = 0; step < MAX_STEPS && m_state != SEQ_IDLE; ++step) Advance(m_fields, *this, 1);
    }
    static constexpr int MAX_STEPS = 1000;

    Sender m_send;
    int32_t m_state = SEQ_IDLE;
    int32_t m_lineIndex = 0;
    ModePayload m_mode{};
    int32_t m_pollCount = 0;
    int32_t m_direction = ARM_NONE;
    SequencerFields m_fields;
};

class ToolLink : public SequencerDrive {
public:
    explicit ToolLink(sim::SimulatedTool& tool)
        : SequencerDrive([&tool](int32_t code, int32_t length, const void* data) { return tool.Receive(code, length, data); })
    {
    }
};

}  // namespace kl58::test
