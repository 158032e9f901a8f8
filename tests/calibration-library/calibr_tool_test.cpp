// The calibration library's tool, run as its own process the way an operator runs it, on a
// store and a registration in a fresh folder; what it wrote is read back through the library.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "kl58platform/ole_date.h"

#include "support/calib_home.h"

namespace kl58::test {
namespace {

// An exitCode of -1 means that no exit code was obtained: the pipe could not be made or the tool
// was ended by a signal.
struct ToolResult {
    int exitCode = -1;
    std::string output;  // standard output; standard error goes to the test's own
};

// Starts the tool without a shell, so quotes, commas and blanks in an argument arrive unchanged.
// The argv pointers refer to the strings in arguments, which must not be altered once argv is
// built.
ToolResult RunTool(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), KL58_CALIBR_TOOL);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    ToolResult result;
    int out[2];
    if (pipe(out) != 0) return result;
    const pid_t child = fork();
    if (child == 0) {
        // Standard output now refers to the pipe, so both original descriptors can be closed.
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execv(argv[0], argv.data());
        // Reached only if execv failed; 127 then stands apart from the tool's own codes tested
        // here, 0, 1 and 2.
        _exit(127);
    }
    // While the parent still held the write end, the read loop would never see the end of the
    // output.
    close(out[1]);
    char buffer[4096];
    // The output is drained before waitpid: a tool that filled the pipe would block on writing,
    // and waiting for it first would never end.
    for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) {
        result.output.append(buffer, static_cast<size_t>(got));
    }
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Starts the component runtime but registers nothing, so that each test does this through the
// tool. TearDown undoes the steps in reverse order.
class CalibrToolTest : public CalibHome {
protected:
    void SetUp() override
    {
        CalibHome::SetUp();
        ASSERT_EQ(OleInitialize(nullptr), S_OK);
    }
    void TearDown() override
    {
        OleUninitialize();
        CalibHome::TearDown();
    }
};

TEST_F(CalibrToolTest, RegisterPointsTheRuntimeAtTheLibraryBesideTheTool)
{
    CCalibLibraryRef library;
    // Nothing is registered in the fresh folder, so the later success is due to the tool alone.
    EXPECT_EQ(ConnectCalibLibrary(library.Receive()), REGDB_E_CLASSNOTREG);

    ASSERT_EQ(RunTool({"register"}).exitCode, 0);
    std::string registered;
    // The registration must hold the resolved absolute path, hence the comparison with canonical.
    ASSERT_EQ(QueryInprocServer(CLSID_CalibLibrary, registered), S_OK);
    EXPECT_EQ(std::filesystem::path(registered),
              std::filesystem::canonical(KL58_CALIBR_LIBRARY));
    EXPECT_EQ(ConnectCalibLibrary(library.Receive()), S_OK) << ComLastError();

    library.Reset();
    ASSERT_EQ(RunTool({"unregister"}).exitCode, 0);
    EXPECT_EQ(ConnectCalibLibrary(library.Receive()), REGDB_E_CLASSNOTREG);
    // A path at which no file exists is refused instead of registered.
    EXPECT_EQ(RunTool({"register", (folder / "absent.so").string()}).exitCode, 1);
}

// status names the registration in use; one whose file has gone is reported as such, and fails,
// for it hides the installation's.
TEST_F(CalibrToolTest, StatusReportsTheRegistrationInUseAndAStaleOne)
{
    // A copy in a folder of its own can be deleted below without harming the library the other
    // tests use.
    const std::filesystem::path copy = folder / "copy" / "calibr.so";
    std::filesystem::create_directories(copy.parent_path());
    std::filesystem::copy_file(KL58_CALIBR_LIBRARY, copy);
    ASSERT_EQ(RunTool({"register", copy.string()}).exitCode, 0);
    ToolResult status = RunTool({"status"});
    EXPECT_EQ(status.exitCode, 0) << status.output;
    EXPECT_NE(status.output.find(copy.string() + "  <- used"), std::string::npos) << status.output;

    std::filesystem::remove(copy);
    status = RunTool({"status"});
    EXPECT_EQ(status.exitCode, 1);
    EXPECT_NE(status.output.find(copy.string() + " (the registered file is missing)  <- used"),
              std::string::npos)
        << status.output;
    EXPECT_TRUE(QueryInprocRegistrations(CLSID_CalibLibrary).UserRegistrationStale());

    ASSERT_EQ(RunTool({"unregister"}).exitCode, 0);
    // Taking the registration away also ends the stale state.
    EXPECT_FALSE(QueryInprocRegistrations(CLSID_CalibLibrary).UserRegistrationStale());
}

TEST_F(CalibrToolTest, SetThenListAndShowEndToEnd)
{
    ASSERT_EQ(RunTool({"register"}).exitCode, 0);
    // The coefficients are given in the order a1, b1, a2, b2 and so on, so -2 is b1 and 0.125 is
    // b4.
    ASSERT_EQ(RunTool({"set", "КЛ-58-Р", "12-А", "1.5", "-2", "3", "4", "5", "6", "7", "0.125"})
                  .exitCode,
              0);
    CalendarTime now{};
    ASSERT_TRUE(OleDateToCalendar(OleDateNow(), now));
    char today[16];
    std::snprintf(today, sizeof today, "%04d-%02d-%02d", now.year, now.month, now.day);

    const ToolResult list = RunTool({"list"});
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_NE(list.output.find("КЛ-58-Р\n"), std::string::npos) << list.output;
    EXPECT_NE(list.output.find(std::string("  12-А  Каверномер  ") + today), std::string::npos)
        << list.output;
    EXPECT_NE(list.output.find("typed"), std::string::npos) << list.output;

    const ToolResult show = RunTool({"show", "КЛ-58-Р", "12-А"});
    EXPECT_EQ(show.exitCode, 0);
    // The line breaks after the values matter: without one, a1 = 1.5 would also match a1 = 1.53.
    for (const char* line : {"(Ri = ai*ri + bi)", "kind: typed", "a1 = 1.5\n", "b1 = -2\n",
                             "b4 = 0.125\n"}) {
        EXPECT_NE(show.output.find(line), std::string::npos) << line << " in\n" << show.output;
    }
    // 12 is only the beginning of the stored 12-А; a number must match as a whole.
    EXPECT_EQ(RunTool({"show", "КЛ-58-Р", "12"}).exitCode, 1);

    // What the driver would load.
    CCalibLibraryRef library;
    ASSERT_EQ(ConnectCalibLibrary(library.Receive()), S_OK);
    ASSERT_GE(library->OpenStore(STORE), 0);
    ASSERT_GE(library->SelectInstrument(TYPE, u"12-А", PROBE, 0), 0);
    double b1 = 0;
    DATE date = 0;
    uint8_t kind = 0xFF;
    // Index 1 is b1, since the library counts the coefficients in the same a, b order as the
    // command line.
    EXPECT_GE(library->GetCoefficient(1, nullptr, &b1), 0);
    EXPECT_EQ(b1, -2.0);
    EXPECT_GE(library->GetDate(&date), 0);
    EXPECT_GE(library->GetKind(&kind), 0);
    EXPECT_EQ(kind, 0);
    EXPECT_NEAR(date, OleDateNow(), 120.0 / 86400);  // days; written within the last minutes
}

TEST_F(CalibrToolTest, ExportedCalibrationsImportIntoAnotherStoreUnchanged)
{
    // The quotes and the comma in this number force the export to quote the field and double the
    // inner quotes, as checked at the end.
    ASSERT_EQ(RunTool({"set", "КЛ-58-Р", "N \"7\", bis", "1", "2", "3", "4", "5", "6", "7", "8"})
                  .exitCode,
              0);
    // 0.1 and -1e-5 have no exact binary form, so their text must survive both export and import.
    ASSERT_EQ(RunTool({"set", "КЛ-58-Р", "9", "0.1", "-1e-5", "3", "4", "5", "6", "7", "8"})
                  .exitCode,
              0);
    const std::string file = (folder / "export.csv").string();
    ASSERT_EQ(RunTool({"export", file}).exitCode, 0);
    // The option that names the store stands before the command; without it the default store is
    // used.
    ASSERT_EQ(RunTool({"--store", "Copy", "import", file}).exitCode, 0);
    const ToolResult original = RunTool({"export"});
    const ToolResult copy = RunTool({"--store", "Copy", "export"});
    EXPECT_EQ(copy.output, original.output);
    EXPECT_NE(original.output.find("\"N \"\"7\"\", bis\""), std::string::npos) << original.output;
}

TEST_F(CalibrToolTest, RefusesBadInputWithoutWriting)
{
    // Exit code 2 is for a command line that is wrong in form, 1 for one that is well formed but
    // has an unacceptable value. The 8x case shows that a number followed by other characters is
    // not cut down to 8.
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        int exitCode;
    } cases[] = {
        {"no command", {}, 2},
        {"unknown command", {"erase"}, 2},
        {"too few coefficients", {"set", "КЛ-58-Р", "1", "1", "2"}, 2},
        {"not a number", {"set", "КЛ-58-Р", "1", "1", "2", "3", "4", "5", "6", "7", "8x"}, 1},
        {"store name with a slash", {"--store", "../x", "list"}, 1},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(RunTool(row.arguments).exitCode, row.exitCode) << row.name;
    }
    // The list is still empty, so neither refused set left a record or a type behind.
    const ToolResult list = RunTool({"list"});
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_EQ(list.output, "");
}

}  // namespace
}  // namespace kl58::test
