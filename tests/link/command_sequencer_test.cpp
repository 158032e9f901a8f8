// The command sequencer's steps, states and entries, and the exact bytes it sends.
#include "link/command_sequencer.h"

#include <chrono>

#include "kl58platform/sleep.h"
#include "link/program_image.h"
#include "support/sequencer_fixture.h"

namespace kl58 {
namespace {

using test::BlockBytes;
using test::Bytes;
using test::SequencerFixture;

// The first six-byte mode payload goes with the measurement parameters and the second with an arm
// motion. They differ only in the second byte, so a test can tell which bring-up path ran.
const std::vector<uint8_t> kModeNormal = Bytes({0x00, 0x02, 0x00, 0x00, 0x00, 0x00});
const std::vector<uint8_t> kModeArm = Bytes({0x00, 0x06, 0x00, 0x00, 0x00, 0x00});
// Each block is five little-endian 16-bit words and a tag byte. This is kMeasureStored after
// conversion: 160 * 4.096 = 655.36 gives 655 (8F 02), and 400 * 1.36533 = 546.13 gives 546 (22
// 02). The fifth word, 400, and the tag pass unchanged.
const std::vector<uint8_t> kMeasureSent =
    Bytes({0x00, 0x00, 0x00, 0x00, 0x8F, 0x02, 0x22, 0x02, 0x90, 0x01, 0x51});
// kArmStored converted for opening: 80 * 4.096 = 327.68 is cut to 327 (47 01), and 500 * 1.36533 =
// 682.67 to 682 (AA 02).
const std::vector<uint8_t> kArmOpenSent =
    Bytes({0x47, 0x01, 0xAA, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x32});
// Closing sends the same magnitudes negated, -327 and -682, in two's complement. One stored arm
// block therefore serves both directions.
const std::vector<uint8_t> kArmCloseSent =
    Bytes({0xB9, 0xFE, 0x56, 0xFD, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x32});
const std::vector<uint8_t> kMeasureStored =
    Bytes({0x00, 0x00, 0x00, 0x00, 0xA0, 0x00, 0x90, 0x01, 0x90, 0x01, 0x51});
const std::vector<uint8_t> kArmStored =
    Bytes({0x50, 0x00, 0xF4, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x32});
const std::vector<uint8_t> kZeroBlock(11, 0);
// The ASCII text "newpribor" without a terminating zero.
const std::vector<uint8_t> kNewPribor = Bytes({0x6E, 0x65, 0x77, 0x70, 0x72, 0x69, 0x62, 0x6F, 0x72});
const std::vector<uint8_t> kLoadEnd = Bytes({0x01, 0x08, 0x09, 0x00});

// Checks that commands [from, from + 624) of the log are the tail of a download sequence that
// starts with the given parameter block: params, newpribor, 620 lines, load end, finish.
void ExpectDownload(const std::vector<test::SentCommand>& sent, size_t from,
                    const std::vector<uint8_t>& params)
{
    // Guards the indexing below. A failed ASSERT leaves only this helper, so the calling test goes
    // on.
    ASSERT_GE(sent.size(), from + 624);
    EXPECT_EQ(sent[from].code, CMD_PARAMS);
    EXPECT_EQ(sent[from].payload, params);
    EXPECT_EQ(sent[from + 1].code, CMD_LOAD_BEGIN);
    EXPECT_EQ(sent[from + 1].payload, kNewPribor);
    for (int i = 0; i < PROGRAM_LINE_COUNT; ++i) {
        // Line i sits two places after the parameter block, because the load-begin command lies
        // between them.
        const test::SentCommand& c = sent[from + 2 + static_cast<size_t>(i)];
        ASSERT_EQ(c.code, CMD_PROGRAM_LINE) << "line " << i;
        const ProgramLine& line = ProgramImage[i];
        // Compares exactly line.length bytes, and the ASSERT stops at the first wrong line rather
        // than reporting up to 620 failures.
        ASSERT_EQ(c.payload, std::vector<uint8_t>(line.text, line.text + line.length)) << "line " << i;
    }
    EXPECT_EQ(sent[from + 622].code, CMD_LOAD_END);
    EXPECT_EQ(sent[from + 622].payload, kLoadEnd);
    EXPECT_EQ(sent[from + 623].code, CMD_FINISH);
    EXPECT_TRUE(sent[from + 623].payload.empty());
    // The finish command must carry a null data pointer as well as no bytes.
    EXPECT_TRUE(sent[from + 623].dataNull);
}

TEST_F(SequencerFixture, BringUpIs625CommandsThenSilence)
{
    driver->StartBringUp();
    EXPECT_EQ(driver->m_state, SEQ_MODE_SENT);
    // StartBringUp has already sent the mode command, so 624 steps remain of the 625 commands.
    const size_t steps = Run();
    ASSERT_EQ(log.sent.size(), 625u);
    EXPECT_EQ(steps, 624u);
    EXPECT_EQ(log.sent[0].code, CMD_MODE);
    EXPECT_EQ(log.sent[0].payload, kModeNormal);
    ExpectDownload(log.sent, 1, kMeasureSent);
    EXPECT_EQ(log.waits, std::vector<uint32_t>{500});  // the one wait before "newpribor"
    EXPECT_EQ(driver->m_state, SEQ_IDLE);
    for (int i = 0; i < 5; ++i) driver->Advance(1);
    EXPECT_EQ(log.sent.size(), 625u);
}

TEST_F(SequencerFixture, LastLineMovesToLoadedAndTheNextCallEndsTheLoad)
{
    driver->StartMeasurement();
    driver->Advance(1);  // newpribor
    for (int i = 0; i < PROGRAM_LINE_COUNT - 1; ++i) driver->Advance(1);
    EXPECT_EQ(driver->m_state, SEQ_LOADING);
    driver->Advance(1);  // line 619
    EXPECT_EQ(driver->m_state, SEQ_LOADED);
    EXPECT_EQ(log.sent.back().code, CMD_PROGRAM_LINE);
    driver->Advance(1);
    EXPECT_EQ(log.sent.back().code, CMD_LOAD_END);
    EXPECT_EQ(driver->m_state, SEQ_LOAD_END_SENT);
}

struct DirectionCase {
    int32_t direction;
    const std::vector<uint8_t>* sent;
    const std::vector<uint8_t>* stored;
};

TEST_F(SequencerFixture, StartMeasurementConvertsTheBlockInUse)
{
    // All three cases run on one driver, so a conversion written back into the stored block would
    // show: closing after opening would start from 327 instead of 80.
    const DirectionCase cases[] = {
        {ARM_NONE, &kMeasureSent, &kMeasureStored},
        {ARM_OPEN, &kArmOpenSent, &kArmStored},
        {ARM_CLOSE, &kArmCloseSent, &kArmStored},
    };
    for (const DirectionCase& c : cases) {
        driver->m_controlWnd.m_armDirection = c.direction;
        log.sent.clear();
        EXPECT_EQ(driver->StartMeasurement(), 1);  // the send callback's result
        ASSERT_EQ(log.sent.size(), 1u);
        EXPECT_EQ(log.sent[0].code, CMD_PARAMS);
        EXPECT_EQ(log.sent[0].payload, *c.sent) << "direction " << c.direction;
        // The block in use must still hold its unconverted values after the send.
        EXPECT_EQ(BlockBytes(driver->GetParameterBlock()), *c.stored) << "direction " << c.direction;
        EXPECT_EQ(driver->m_state, SEQ_PARAMS_SENT);
    }
    EXPECT_EQ(BlockBytes(&driver->m_measureParams), kMeasureStored);
    EXPECT_EQ(BlockBytes(&driver->m_armParams), kArmStored);
}

// Words 0 and 2 are scaled by 4.096, words 1 and 3 by about 1.36533. Closing negates word 0, and
// word 4 and the tag are copied.
TEST(ParamBlockConversion, WordsKeepTheirLow16BitsAndTheSignWraps)
{
    // 32767 * 4.096 = 134213.6: truncated to 134213 = 0x20C45, low 16 bits 0x0C45.
    const ParamBlock big = {{32767, -32768, 32767, -32768, 7}, 0x11};
    const ParamBlock out = ConvertParamBlock(big, ARM_CLOSE);
    EXPECT_EQ(static_cast<uint16_t>(out.words[2]), 0x0C45);
    EXPECT_EQ(out.words[0], static_cast<int16_t>(-0x0C45));
    // -32768 * 1.3653333187 = -44739.04: truncated toward zero to -44739, low 16 bits 0x513D.
    EXPECT_EQ(static_cast<uint16_t>(out.words[3]), 0x513D);
    EXPECT_EQ(out.words[4], 7);
    EXPECT_EQ(out.tag, 0x11);
}

TEST_F(SequencerFixture, AdvanceZeroIdlesEveryStateWithoutSending)
{
    // The range runs past the named states at the low end, since Advance(0) must reset whatever
    // value it finds.
    for (int32_t state = -1; state <= 12; ++state) {
        driver->m_state = state;
        driver->Advance(0);
        EXPECT_EQ(driver->m_state, SEQ_IDLE) << "state " << state;
    }
    EXPECT_TRUE(log.sent.empty());
    EXPECT_TRUE(log.waits.empty());
}

TEST_F(SequencerFixture, StatesWithoutAStepSendNothing)
{
    for (int32_t state : {0, 4, 8, 9, 10, 12, -1, 1000}) {
        driver->m_state = state;
        driver->Advance(1);
        EXPECT_EQ(driver->m_state, state);
    }
    EXPECT_TRUE(log.sent.empty());
}

TEST_F(SequencerFixture, StartMeasurementDuringADownloadRestartsFromTheBlock)
{
    driver->StartBringUp();
    for (int i = 0; i < 40; ++i) driver->Advance(1);
    // Of the 40 steps, one sent the parameters and one "newpribor", which leaves 38 program lines.
    EXPECT_EQ(driver->m_lineIndex, 38);
    log.sent.clear();
    driver->StartMeasurement();
    driver->Advance(1);
    EXPECT_EQ(driver->m_lineIndex, 0);
    EXPECT_EQ(log.sent[1].code, CMD_LOAD_BEGIN);
    driver->Advance(1);
    EXPECT_EQ(log.sent[2].payload, std::vector<uint8_t>({0x1B, 0x1B, 0x69}));
    // One line has gone out again, so 619 lines, the load end and the finish remain: 621 steps.
    EXPECT_EQ(Run(), 621u);
}

TEST_F(SequencerFixture, ArmEntryReplacesADownloadAndEndOfMotionBringsUpAgain)
{
    driver->StartBringUp();
    for (int i = 0; i < 100; ++i) driver->Advance(1);
    log.sent.clear();
    // The abandoned download has already recorded its own 500 ms wait, which would spoil the check
    // on step 7.
    log.waits.clear();

    // What the Open button does.
    driver->m_controlWnd.m_armDirection = ARM_OPEN;
    driver->m_state = SEQ_ARM_REQUESTED;
    // A nonzero count makes the reset by step 7 visible.
    driver->m_pollCount = 9;
    driver->SendZeroBlock();
    driver->Advance(1);  // step 7
    EXPECT_EQ(driver->m_pollCount, 0);
    EXPECT_EQ(driver->m_state, SEQ_MODE_SENT);
    EXPECT_EQ(log.waits, std::vector<uint32_t>{500});
    EXPECT_EQ(Run(), 624u);
    // The zero block, the mode command and the 624 commands of the download.
    ASSERT_EQ(log.sent.size(), 626u);
    EXPECT_EQ(log.sent[0].payload, kZeroBlock);
    EXPECT_EQ(log.sent[1].code, CMD_MODE);
    EXPECT_EQ(log.sent[1].payload, kModeArm);
    ExpectDownload(log.sent, 2, kArmOpenSent);

    // What the end of a motion does.
    log.sent.clear();
    driver->m_state = SEQ_ARM_HALTED;
    driver->m_controlWnd.m_armDirection = ARM_NONE;
    driver->SendZeroBlock();
    // One step more than after step 7, because here the mode command is still to be sent.
    EXPECT_EQ(Run(), 625u);
    ASSERT_EQ(log.sent.size(), 626u);
    EXPECT_EQ(log.sent[1].payload, kModeNormal);
    ExpectDownload(log.sent, 2, kMeasureSent);
}

TEST_F(SequencerFixture, CancelBeforeTheBlockSendsTheMeasurementBlockAfterArmMode)
{
    driver->m_controlWnd.m_armDirection = ARM_CLOSE;
    driver->m_state = SEQ_ARM_REQUESTED;
    driver->Advance(1);
    EXPECT_EQ(log.sent.back().payload, kModeArm);
    // The direction is read when the block is sent, not when the mode is, so a change between the
    // two steps still selects the measurement block.
    driver->m_controlWnd.m_armDirection = ARM_NONE;  // "Отмена"
    driver->Advance(1);
    EXPECT_EQ(log.sent.back().payload, kMeasureSent);
}

TEST_F(SequencerFixture, ALineIndexOutsideTheImageIsNeverRead)
{
    // Covers both sides of the valid range 0 to 619, including the first index past the end and
    // the largest int32_t.
    for (int32_t index : {-1, -100000, 620, 621, 2147483647}) {
        driver->m_state = SEQ_LOADING;
        driver->m_lineIndex = index;
        const size_t before = log.sent.size();
        driver->Advance(1);
        EXPECT_EQ(log.sent.size(), before) << "index " << index;
        // A bad index ends the line phase as the last line does, so the sequence cannot stick in
        // SEQ_LOADING.
        EXPECT_EQ(driver->m_state, SEQ_LOADED);
    }
}

TEST_F(SequencerFixture, TheDownloadStepReallyWaits)
{
    platform::SetSleepHook(nullptr, nullptr);  // the real sleep
    driver->StartMeasurement();
    // The clock starts after StartMeasurement, so only the "newpribor" step is timed. There is no
    // upper bound, as a sleep may overrun on a busy machine.
    const auto start = std::chrono::steady_clock::now();
    driver->Advance(1);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(500));
    EXPECT_EQ(log.sent.back().code, CMD_LOAD_BEGIN);
}

}  // namespace
}  // namespace kl58
