// The stand-in calibration library through its interface, used as the driver uses it: loaded by
// the component runtime, on a real SQLite store in a fresh folder; every read-back comes from a
// new connection.
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "support/calib_home.h"

namespace kl58::test {
namespace {

// 1/3 and 1.35135... have no short exact decimal form, so EXPECT_EQ on them fails if the store
// rounds a value to a few digits. 1e-300 and 1e300 lie outside the range of a float. -0.0 equals
// 0.0 in a comparison, so its sign is not checked.
constexpr std::array<double, 8> kMeasured = {1.0 / 3, -13.25, 1.3513513513513513, -0.0,
                                             1e-300,  42.5,   -1.3245033112582782, 1e300};
// The fraction .6875 is 11/16, exact in binary, so adding 1 or 100 days stays exact and the dates
// can be compared with EXPECT_EQ.
constexpr DATE kSomeDate = 45291.6875;  // 31 December 2023, 16:30

using CalibLibraryTest = ConnectedHome;

TEST_F(CalibLibraryTest, AFinishedWriteReadsBackExactlyInANewConnection)
{
    // The last argument says whether the record is marked typed: false reads back as kind 1, true
    // as kind 0. The second record also differs in date, so reading the wrong record shows.
    SaveCalibration(u"1024", kMeasured, kSomeDate, false);
    SaveCalibration(u"2048", kMeasured, kSomeDate + 1, true);

    const Loaded measured = Load(u"1024");
    ASSERT_GE(measured.select, 0);
    for (size_t index = 0; index < 8; ++index) {
        EXPECT_GE(measured.valueStatus[index], 0) << index;
        EXPECT_EQ(measured.values[index], kMeasured[index]) << index;
    }
    EXPECT_GE(measured.dateStatus, 0);
    EXPECT_EQ(measured.date, kSomeDate);
    EXPECT_EQ(measured.kind, 1);  // measured unless marked typed

    const Loaded typed = Load(u"2048");
    ASSERT_GE(typed.select, 0);
    EXPECT_EQ(typed.date, kSomeDate + 1);
    EXPECT_EQ(typed.kind, 0);
}

TEST_F(CalibLibraryTest, AWriteReleasedWithoutFinishLeavesTheStoreAsItWas)
{
    SaveCalibration(u"7", kMeasured, kSomeDate, false);
    // The store is kept byte for byte, so the comparison below also notices a change that reading
    // back single values would miss.
    const std::string before = ReadFile(CalibStoreFile());
    {
        // The inner block releases the library with no Finish, which must abandon the write before
        // the file is read again.
        CCalibLibraryRef library = Connect();
        ASSERT_GE(library->BeginWrite(), 0);
        ASSERT_GE(library->SelectWriteType(CALIB_WRITE_COEFFICIENTS, TYPE), 0);
        ASSERT_GE(library->SelectInstrument(TYPE, u"7", PROBE, 0), 0);
        EXPECT_GE(library->SetDate(kSomeDate + 100), 0);
        EXPECT_GE(library->SetCoefficient(0, 99.0), 0);
        EXPECT_GE(library->MarkTyped(), 0);
        // Number 8 does not exist, so selecting it without the create flag fails even inside the
        // write. With the flag it is made, and the next coefficient goes to it instead of number
        // 7.
        ASSERT_LT(library->SelectInstrument(TYPE, u"8", PROBE, 0), 0);
        ASSERT_GE(library->SelectInstrument(TYPE, u"8", PROBE, 1), 0);
        EXPECT_GE(library->SetCoefficient(0, 1.0), 0);
    }
    EXPECT_EQ(ReadFile(CalibStoreFile()), before);
    const Loaded kept = Load(u"7");
    EXPECT_EQ(kept.values[0], kMeasured[0]);
    EXPECT_EQ(kept.date, kSomeDate);
    EXPECT_EQ(kept.kind, 1);
    EXPECT_LT(Load(u"8").select, 0);
}

TEST_F(CalibLibraryTest, SelectInstrumentWithCreateMakesAnEmptyRecord)
{
    {
        CCalibLibraryRef library = Connect();
        ASSERT_GE(library->BeginWrite(), 0);
        ASSERT_GE(library->SelectWriteType(CALIB_WRITE_COEFFICIENTS, TYPE), 0);
        EXPECT_LT(library->SelectInstrument(TYPE, u"in-write", PROBE, 0), 0);
        EXPECT_GE(library->SelectInstrument(TYPE, u"in-write", PROBE, 1), 0);
        // The record just created is visible to its own write before Finish.
        EXPECT_GE(library->SelectInstrument(TYPE, u"in-write", PROBE, 0), 0);  // within the write
        EXPECT_GE(library->Finish(), 0);
    }
    {
        CCalibLibraryRef library = Connect();  // outside a write the record is made at once
        EXPECT_GE(library->SelectInstrument(TYPE, u"at-once", PROBE, 1), 0);
    }
    for (const char16_t* number : {u"in-write", u"at-once"}) {
        // A connection of its own for each number shows that the record was stored, not merely
        // remembered by the connection that made it.
        CCalibLibraryRef library = Connect();
        ASSERT_GE(library->SelectInstrument(TYPE, number, PROBE, 0), 0);
        double value = 0;
        DATE date = 0;
        // 0xFF is neither of the two kinds, so a failed GetKind that still wrote its output would
        // be noticed.
        uint8_t kind = 0xFF;
        EXPECT_LT(library->GetCoefficient(0, nullptr, &value), 0);
        EXPECT_LT(library->GetDate(&date), 0);
        EXPECT_LT(library->GetKind(&kind), 0);
        EXPECT_EQ(kind, 0xFF);  // the driver's preset stays
    }
}

// Asks for positions 0, 1, 2 and so on until a call fails, which is the only end mark. The caller
// must have selected a type, otherwise the first call already fails and the list is empty. Each
// number is copied before the next call, so the result does not rely on how long the library keeps
// the text.
std::vector<std::u16string> Enumerate(ICalibLibrary* library)
{
    std::vector<std::u16string> numbers;
    const char16_t* number = nullptr;
    for (int32_t position = 0; library->EnumInstrument(position, nullptr, nullptr, &number) >= 0;
         ++position) {
        numbers.emplace_back(number);
    }
    return numbers;
}

TEST_F(CalibLibraryTest, EnumerationRunsInNumberOrderAndEndsWithAFailure)
{
    // Saved out of order on purpose. Only number 3 is marked typed; building a u16string makes
    // that comparison one of text and not of pointers.
    for (const char16_t* number : {u"20", u"Б-7", u"100", u"3", u"А-1"}) {
        SaveCalibration(number, kMeasured, kSomeDate, number == std::u16string(u"3"));
    }
    CCalibLibraryRef library = Connect();
    const char16_t* number = nullptr;
    EXPECT_LT(library->EnumInstrument(0, nullptr, nullptr, &number), 0);  // no type selected yet
    EXPECT_LT(library->SelectType(u"КЛ-99"), 0);
    ASSERT_GE(library->SelectType(TYPE), 0);

    // The order is that of text, not of numeric value: 100 comes before 20 and 20 before 3,
    // because the first characters decide. Digits precede the Cyrillic letters.
    EXPECT_EQ(Enumerate(library.Get()),
              (std::vector<std::u16string>{u"100", u"20", u"3", u"А-1", u"Б-7"}));
    uint8_t kind = 0x55;
    int32_t probes = -1;
    // Position 2 is number 3, the typed one. The presets 0x55 and -1 are not valid results, so
    // both outputs must really have been written.
    ASSERT_GE(library->EnumInstrument(2, &kind, &probes, &number), 0);
    EXPECT_EQ(std::u16string(number), u"3");
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(probes, 1);
    // Five records occupy positions 0 to 4, so 5 and -1 are the nearest positions outside.
    EXPECT_LT(library->EnumInstrument(5, &kind, &probes, &number), 0);
    EXPECT_LT(library->EnumInstrument(-1, &kind, &probes, &number), 0);
}

TEST_F(CalibLibraryTest, NumbersAreStoredAndFoundLiterally)
{
    const std::u16string numbers[] = {
        u"O'Brien-1",
        u"\"12\"",
        u"50%",
        u"5_0",
        u"№ 17-Б",
        u"a\\b",
        u"'); DROP TABLE records; --",
        u" 7 ",
        std::u16string(99, u'Ж'),
    };
    // Near misses that a pattern match, trimming or folding of case would find.
    const std::u16string absent[] = {u"5%", u"5_", u"50", u"%", u"7", u"№ 17-б",
                                     std::u16string(98, u'Ж')};
    for (size_t i = 0; i < std::size(numbers); ++i) {
        std::array<double, 8> values = kMeasured;
        // The first coefficient carries the index, so a lookup that lands on another record is
        // caught by its value.
        values[0] = static_cast<double>(i);
        SaveCalibration(numbers[i], values, kSomeDate, false);
    }

    CCalibLibraryRef library = Connect();
    ASSERT_GE(library->SelectType(TYPE), 0);
    const std::vector<std::u16string> listed = Enumerate(library.Get());
    // Compared as sets, since the order is the business of the enumeration test.
    EXPECT_EQ(std::set<std::u16string>(listed.begin(), listed.end()),
              std::set<std::u16string>(std::begin(numbers), std::end(numbers)));
    for (size_t i = 0; i < std::size(numbers); ++i) {
        const Loaded loaded = Load(numbers[i]);
        ASSERT_GE(loaded.select, 0) << i;
        EXPECT_EQ(loaded.values[0], static_cast<double>(i)) << i;
    }
    // Taken as an SQL LIKE pattern, 5% would find both 50% and 5_0; with blanks trimmed, 7 would
    // find the stored number that has a blank on either side.
    for (const std::u16string& number : absent) {
        EXPECT_LT(library->SelectInstrument(TYPE, number.c_str(), PROBE, 0), 0);
    }
}

TEST_F(CalibLibraryTest, AStoreFileThatIsNoStoreIsRefusedAndLeftAsItWas)
{
    const std::filesystem::path file = CalibStoreFile();
    const std::filesystem::path journal = file.string() + "-journal";

    // Not a database at all.
    WriteFile(file, std::string("CSV,not,a,database\n1,2,3\n") + std::string(5000, 'x'));
    // A database of something else.
    const std::filesystem::path other = CalibStoreFile("Other");
    {
        sqlite3* db = nullptr;
        // This file is a valid SQLite database, so the refusal has to come from what it contains
        // and not from its header.
        ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('x')",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    for (const std::filesystem::path& path : {file, other}) {
        SCOPED_TRACE(path.string());
        const std::string before = ReadFile(path);
        CCalibLibraryRef library;
        ASSERT_EQ(ConnectCalibLibrary(library.Receive()), S_OK);
        // OpenStore takes a store name, not a path, hence the stem of the file name.
        EXPECT_LT(library->OpenStore(path.stem().u16string().c_str()), 0);
        EXPECT_LT(library->SelectType(TYPE), 0);  // nothing works without a store
        // Released before the file is read, so anything written on closing would show as well.
        library.Reset();
        EXPECT_EQ(ReadFile(path), before);
        EXPECT_FALSE(std::filesystem::exists(path.string() + "-journal"));
    }
}

TEST_F(CalibLibraryTest, EntryNeedsTheProcessToHaveWindows)
{
    CCalibLibraryRef library = Connect();
    // The two refusals are told apart by order: this one comes before any definition, the later
    // one after type and probe are defined, when only the QApplication is lacking.
    EXPECT_LT(library->RunEntry(), 0);  // nothing defined yet
    ASSERT_GE(library->DefineType(TYPE), 0);
    const char16_t* names[] = {u"a1", u"b1"};
    ASSERT_GE(library->DefineProbe(PROBE, u"Ri = ai*ri + bi", 2, names), 0);
    EXPECT_LT(library->RunEntry(), 0);  // this process has no QApplication
}

// A child process writes the same calibration of many instruments over and over, each round
// one Finish; it is killed at some moment. Every instrument must then hold one and the same
// round, with all eight coefficients of that round.
constexpr int kInstruments = 40;
// The parent is told only after this many finished rounds, so every instrument exists by the time
// of the kill.
constexpr int kRoundsBeforeKill = 5;

// Forty instruments give the suffixes A (65) to h (104). KA and Ka, instruments 0 and 32, differ
// only in case, so the lookup must keep case apart.
std::u16string KillTestNumber(int instrument)
{
    return u"K" + std::u16string(1, static_cast<char16_t>(u'A' + instrument));
}

// The index stays below 10, so each value names its round and coefficient: round 7, index 3 gives
// 73. A mixture of rounds is therefore visible.
double KillTestValue(int round, int index) { return round * 10.0 + index; }

// Runs in the forked child and leaves only through _exit or the kill, so the exit handlers and
// output buffers inherited from the test process are never run or flushed twice. The codes 1, 2
// and 3 tell a failed open, Finish and pipe write apart.
[[noreturn]] void WriteForever(int readyPipe)
{
    ICalibLibrary* library = nullptr;
    if (ConnectCalibLibrary(&library) < 0 || library->OpenStore(STORE) < 0) _exit(1);
    for (int round = 1;; ++round) {
        library->BeginWrite();
        library->SelectWriteType(CALIB_WRITE_COEFFICIENTS, TYPE);
        for (int instrument = 0; instrument < kInstruments; ++instrument) {
            const std::u16string number = KillTestNumber(instrument);
            // Creates on the first round only; later rounds, and later children on the same store,
            // find the record and overwrite it.
            if (library->SelectInstrument(TYPE, number.c_str(), PROBE, 0) < 0) {
                library->SelectInstrument(TYPE, number.c_str(), PROBE, 1);
            }
            library->SetDate(round);
            for (int index = 0; index < 8; ++index) {
                library->SetCoefficient(index, KillTestValue(round, index));
            }
        }
        if (library->Finish() < 0) _exit(2);
        // Reports once and goes on writing, so the kill arrives while rounds are still running.
        if (round == kRoundsBeforeKill) {
            const char ready = 1;
            if (write(readyPipe, &ready, 1) != 1) _exit(3);
        }
    }
}

TEST_F(CalibLibraryTest, AWriterKilledDuringFinishLeavesNoHalfWrittenCalibration)
{
    constexpr int kAttempts = 12;
    bool killedInsideAWrite = false;
    int lastRound = 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            WriteForever(ready[1]);
        }
        // The parent must give up its own write end: if the child dies early, read then returns 0
        // instead of waiting forever.
        close(ready[1]);
        char signal = 0;
        const bool started = read(ready[0], &signal, 1) == 1;
        close(ready[0]);
        // Spread the kills over the rounds: most of a round is spent inside its transaction.
        std::this_thread::sleep_for(std::chrono::microseconds(1500 * attempt + 700));
        // SIGKILL cannot be caught, so the child gets no chance to tidy up. The pause before it
        // grows from 700 microseconds on the first attempt to 17200 on the twelfth.
        kill(child, SIGKILL);
        int status = 0;
        // Once reaped, the child can no longer touch the store that is read below.
        waitpid(child, &status, 0);
        ASSERT_TRUE(started) << "the writer ended early with status " << status;
        // The child must have died by the signal; an exit of its own would mean that a call
        // failed.
        ASSERT_TRUE(WIFSIGNALED(status));

        // A journal left behind means the kill came inside a transaction; opening rolls it back.
        killedInsideAWrite |= std::filesystem::exists(CalibStoreFile().string() + "-journal");
        std::optional<int> round;
        for (int instrument = 0; instrument < kInstruments; ++instrument) {
            const Loaded loaded = Load(KillTestNumber(instrument));
            ASSERT_GE(loaded.select, 0) << instrument;
            // The first instrument sets the round expected of all the others, as the date holds
            // the round number.
            if (!round) round = static_cast<int>(loaded.date);
            EXPECT_EQ(loaded.date, *round) << "instrument " << instrument;
            for (int index = 0; index < 8; ++index) {
                EXPECT_EQ(loaded.values[static_cast<size_t>(index)], KillTestValue(*round, index))
                    << "instrument " << instrument << ", coefficient " << index;
            }
        }
        // Round 5 was finished before the parent was told, so no older round may come back.
        EXPECT_GE(*round, kRoundsBeforeKill);
        lastRound = *round;
    }
    // A single kill may fall between two transactions, so one hit among all the attempts is
    // enough.
    EXPECT_TRUE(killedInsideAWrite) << "no kill landed inside a write; last round " << lastRound;
}

}  // namespace
}  // namespace kl58::test
