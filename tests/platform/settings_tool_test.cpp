/*
 * Runs the settings tool as a child process and checks its exit code and its two output streams
 * against what the settings store holds. The tests also reach the same store from inside the test
 * process, through the library calls, so one side can prepare a state and the other confirm it.
 * Within a test the steps build on each other: a refused call must leave no store file, a write
 * must precede the read and the delete. Exit code 2 stands for wrong usage, 1 for a request that
 * failed, 0 for success.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "support/config_home.h"
#include "settings_test_support.h"

// Handed to posix_spawn so that the child gets this process's environment and with it the same
// store; POSIX leaves the declaration of environ to the program.
extern char** environ;

namespace kl58::test {
namespace {

// An exitCode of -1 means the tool was not started or did not exit normally, so it can't match the
// 0, 1 or 2 the tests expect.
struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the tool as an operator would, in this test's environment, with its output in files.
class SettingsToolTest : public ConfigHome {
protected:
    // Takes the arguments without the program name and blocks until the child has ended, so both
    // output files are complete when they are read.
    ToolRun Run(std::vector<std::string> args)
    {
        const std::filesystem::path out = folder / "stdout", err = folder / "stderr";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Each run in a test reuses the same two files. Without O_TRUNC a short output would keep
        // the tail of a longer earlier one.
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Must come before argv is filled: the pointers there lead into the strings of args, and
        // an insertion would move them.
        args.insert(args.begin(), KL58_SETTINGS_TOOL);
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);

        ToolRun run;
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, KL58_SETTINGS_TOOL, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(spawned, 0);
        // Without a child there is no pid to wait for; pid is still 0, which waitpid would take as
        // any child of the process group.
        if (spawned != 0) return run;
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = ReadFile(out);
        run.err = ReadFile(err);
        return run;
    }

    // Reads through the library, with a key handle that closes on return. A missing value and an
    // empty one both give an empty string; only status tells them apart.
    static std::string Query(std::string_view utf8Name, uint32_t* type = nullptr, int32_t* status = nullptr)
    {
        OwnedKey k;
        EXPECT_EQ(OpenKey(DRIVER_KEY, k), SETTINGS_OK);
        uint8_t data[64];
        uint32_t dataBytes = sizeof data;
        const int32_t st = SettingsQueryValue(k.key, Cp1251(utf8Name).c_str(), type, data, &dataBytes);
        if (status) *status = st;
        return st == SETTINGS_OK ? std::string(reinterpret_cast<char*>(data), dataBytes) : std::string();
    }
};

TEST_F(SettingsToolTest, WritesAndDeletesOnlyWhenToldTo)
{
    const ToolRun refused = Run({DRIVER_KEY, "DefaultNum", "Корвел 12"});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("--write"), std::string::npos) << refused.err;
    EXPECT_FALSE(std::filesystem::exists(StoreFile()));
    // A value needs a key to stand in: an empty key path is a usage error, and nothing is made.
    for (const char* action : {"--write", "--delete"}) {
        // The std::string makes this a comparison of text, not of pointers. Each action gets its
        // full number of arguments, so the empty path is the only thing wrong.
        const std::vector<std::string> args = action == std::string("--write") ? std::vector<std::string>{action, "", "a", "b"}
                                                                               : std::vector<std::string>{action, "", "a"};
        const ToolRun empty = Run(args);
        EXPECT_EQ(empty.exitCode, 2) << action;
        EXPECT_NE(empty.err.find("needs a key path"), std::string::npos) << empty.err;
    }
    EXPECT_FALSE(std::filesystem::exists(StoreFile()));

    const ToolRun written = Run({"--write", DRIVER_KEY, "DefaultNum", "Корвел 12"});
    ASSERT_EQ(written.exitCode, 0) << written.err;
    uint32_t type = 0;
    // The text takes 9 bytes in 1251 (six letters, a space, two digits) but 15 in UTF-8, so
    // unconverted text would not match.
    EXPECT_EQ(Query("DefaultNum", &type), Cp1251("Корвел 12"));  // 1251, without a terminator
    EXPECT_EQ(type, SETTINGS_STRING);

    // With no option the tool reads. Key and value names match in any case, Cyrillic letters
    // included, and the 1251 text comes back as UTF-8.
    const ToolRun read = Run({"software\\КОРВЕЛ\\vesk\\kl_58r", "defaultnum"});
    EXPECT_EQ(read.exitCode, 0) << read.err;
    EXPECT_EQ(read.out, "Корвел 12\n");

    const ToolRun deleted = Run({"--delete", DRIVER_KEY, "DefaultNum"});
    EXPECT_EQ(deleted.exitCode, 0) << deleted.err;
    int32_t status = SETTINGS_OK;
    // Query also expects the key to open, so this shows that the delete took the value and left
    // the key.
    Query("DefaultNum", nullptr, &status);
    EXPECT_EQ(status, SETTINGS_NOT_FOUND);

    const ToolRun missing = Run({DRIVER_KEY, "DefaultNum"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("DefaultNum"), std::string::npos) << missing.err;

    EXPECT_EQ(Run({"--help"}).exitCode, 0);
    EXPECT_EQ(Run({"--wipe"}).exitCode, 2);
}

TEST_F(SettingsToolTest, ListsKeysAndValuesReadably)
{
    {
        // Both handles close at the end of this block, before the tool opens the store.
        OwnedKey k, other;
        ASSERT_EQ(CreateKey(DRIVER_KEY, k), SETTINGS_OK);
        ASSERT_EQ(SetString(k.key, "", "Каверномер"), SETTINGS_OK);
        ASSERT_EQ(SetString(k.key, "DefaultNum", "1234"), SETTINGS_OK);
        // The explicit length keeps the zero bytes; a string built from the bare literal would end
        // at the first one.
        ASSERT_EQ(SetBytes(k.key, "Raw", SETTINGS_BINARY, std::string("\x00\x01\xff", 3)), SETTINGS_OK);
        // The lowest byte comes first: 2a 01 00 00 is 0x12A, listed below as 298.
        ASSERT_EQ(SetBytes(k.key, "Count", SETTINGS_DWORD, std::string("\x2a\x01\x00\x00", 4)), SETTINGS_OK);
        ASSERT_EQ(CreateKey("Software\\Other", other), SETTINGS_OK);
    }
    const ToolRun all = Run({});
    ASSERT_EQ(all.exitCode, 0) << all.err;
    for (const std::string& line : {"Store: " + StoreFile().string(), std::string("[Software\\Other]")}) {
        EXPECT_NE(all.out.find(line + "\n"), std::string::npos) << line << "\n" << all.out;
    }
    // Searched as one piece, so it also fixes the order: values appear as they were written, Raw
    // before Count, and the unnamed one as (default).
    const std::string driverKey = "[Software\\Корвел\\Vesk\\Kl_58R]\n"
                                  "  (default) (string) = \"Каверномер\"\n"
                                  "  DefaultNum (string) = \"1234\"\n"
                                  "  Raw (bytes) = 00 01 ff\n"
                                  "  Count (dword) = 298\n";
    EXPECT_NE(all.out.find(driverKey), std::string::npos) << all.out;

    const ToolRun one = Run({"--list", "Software\\Other"});
    EXPECT_EQ(one.exitCode, 0) << one.err;
    EXPECT_EQ(one.out.find("Kl_58R"), std::string::npos) << one.out;

    const ToolRun byDefault = Run({"--read", DRIVER_KEY});
    EXPECT_EQ(byDefault.out, "Каверномер\n");
}

TEST_F(SettingsToolTest, ReportsADamagedStoreWithItsPathAndLeavesItAlone)
{
    const std::string garbage = "this was never a database\n";
    WriteFile(StoreFile(), garbage);
    // An empty argument list asks for the full listing. The first element spells out its type
    // because the bare brace lists after it give nothing to deduce one from.
    for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                                 {DRIVER_KEY, "DefaultNum"},
                                                 {"--write", DRIVER_KEY, "DefaultNum", "1"},
                                                 {"--delete", DRIVER_KEY, "DefaultNum"}}) {
        const ToolRun run = Run(args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find(StoreFile().string()), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("not a settings database"), std::string::npos) << run.err;
    }
    EXPECT_EQ(ReadFile(StoreFile()), garbage);
}

}  // namespace
}  // namespace kl58::test
