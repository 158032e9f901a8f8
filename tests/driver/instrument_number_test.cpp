// The instrument number kept for the current user: what Attach restores from the settings store,
// what it returns, and what a save leaves for the next run.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "driver/caliper_driver.h"
#include "kl58platform/code_page.h"
#include "kl58platform/settings_store.h"
#include "support/config_home.h"
#include "support/own_driver.h"
#include "support/test_host.h"

namespace kl58 {
namespace {

using namespace platform;

// The bytes, not the source's UTF-8 text, name the key: tests write and open it under code page
// 1251, and a number written here is restored only if the driver forms the same path.
const std::string kKeyPath = Cp1251("Software\\Корвел\\Vesk\\Kl_58R");

// The data is a std::string because its length is passed on separately, so a value may hold NUL
// bytes and is stored without a terminator.
struct StoredValue {
    std::string name;
    uint32_t type;
    std::string data;
};

struct RestoreCase {
    const char* title;
    std::vector<StoredValue> values;  // written in this order before Attach
    const char* restored;
    int32_t attachResult;
};

class Restore : public test::ConfigHome, public ::testing::WithParamInterface<RestoreCase> {};

// The ASSERT macros return from this helper only; the calling test goes on after a failure here.
void Write(const std::vector<StoredValue>& values)
{
    SettingsKey* key = nullptr;
    ASSERT_EQ(SettingsCreateKey(kKeyPath.c_str(), &key), SETTINGS_OK);
    for (const StoredValue& v : values) {
        ASSERT_EQ(SettingsSetValue(key, v.name.c_str(), v.type,
                                   reinterpret_cast<const uint8_t*>(v.data.data()),
                                   static_cast<uint32_t>(v.data.size())),
                  SETTINGS_OK);
    }
    SettingsCloseKey(key);
}

TEST_P(Restore, AttachTakesDefaultNumAndReturnsTheScansStatus)
{
    const RestoreCase& c = GetParam();
    if (!c.values.empty()) Write(c.values);
    test::TestHost host;
    // A scan that ran to its end reports SETTINGS_NO_MORE_ITEMS, so that is the ordinary result
    // even when no number was found.
    EXPECT_EQ(host.Attach(), c.attachResult);
    EXPECT_STREQ(HostStringText(host.driver->GetInstrumentNumber()), c.restored);
    SettingsKey* key = nullptr;
    // Opening does not create, so for the case with no values this passes only if Attach made the
    // key.
    EXPECT_EQ(SettingsOpenKey(kKeyPath.c_str(), &key), SETTINGS_OK);  // created on first run
    SettingsCloseKey(key);
}

// Lengths around the limit: 20 characters are still restored, 21 end the scan with
// SETTINGS_MORE_DATA and leave the number empty.
const std::string k19(19, '7');
const std::string k20(20, '8');
const std::string k21(21, '9');

// The long name stands before DefaultNum, so the scan stops there and the valid 1234 is never
// reached. A match does not end the scan: with 55 found first, the status is still that of the
// exhausted list. The NUL literal is split in two because "\034" would be read as one octal
// escape; as written it is the 5 bytes 1, 2, NUL, 3, 4.
INSTANTIATE_TEST_SUITE_P(
    Stored, Restore,
    ::testing::Values(
        RestoreCase{"FirstRunNoKey", {}, "", SETTINGS_NO_MORE_ITEMS},
        RestoreCase{"Number1234", {{"DefaultNum", SETTINGS_STRING, "1234"}}, "1234", SETTINGS_NO_MORE_ITEMS},
        RestoreCase{"EmptyValue", {{"DefaultNum", SETTINGS_STRING, ""}}, "", SETTINGS_NO_MORE_ITEMS},
        RestoreCase{"ExpandableString", {{"DefaultNum", SETTINGS_EXPAND_STRING, "1234"}}, "", SETTINGS_NO_MORE_ITEMS},
        RestoreCase{"RawBytes", {{"DefaultNum", SETTINGS_BINARY, "1234"}}, "", SETTINGS_NO_MORE_ITEMS},
        RestoreCase{"LowerCaseName", {{"defaultnum", SETTINGS_STRING, "1234"}}, "", SETTINGS_NO_MORE_ITEMS},
        RestoreCase{"NulEndsTheNumber", {{"DefaultNum", SETTINGS_STRING, std::string("12\0" "34", 5)}}, "12", SETTINGS_NO_MORE_ITEMS},
        RestoreCase{"Nineteen", {{"DefaultNum", SETTINGS_STRING, k19}}, k19.c_str(), SETTINGS_NO_MORE_ITEMS},
        RestoreCase{"TwentyFillTheRoom", {{"DefaultNum", SETTINGS_STRING, k20}}, k20.c_str(), SETTINGS_NO_MORE_ITEMS},
        RestoreCase{"TwentyOneDoNotFit", {{"DefaultNum", SETTINGS_STRING, k21}}, "", SETTINGS_MORE_DATA},
        RestoreCase{"LongNameBefore", {{std::string(80, 'N'), SETTINGS_STRING, "x"}, {"DefaultNum", SETTINGS_STRING, "1234"}}, "", SETTINGS_MORE_DATA},
        RestoreCase{"ScanGoesOnAfterTheMatch", {{"DefaultNum", SETTINGS_STRING, "55"}, {"Other", SETTINGS_DWORD, "abcd"}}, "55", SETTINGS_NO_MORE_ITEMS}),
    [](const auto& info) { return std::string(info.param.title); });

class SavedNumber : public test::ConfigHome {};

// A driver of the module's own code saves; the loaded module restores.
void SaveThroughADriver(const char* number)
{
    // This driver is gone when the function returns, so a number seen by a later driver has come
    // through the store.
    test::OwnDriver own;
    HostStringAssign(&own.driver->m_instrumentNumber, number);
    own.driver->SaveInstrumentNumber();
}

TEST_F(SavedNumber, ComesBackInTheSameProcessAndInANewOne)
{
    const std::string number = Cp1251("КЛ-0042");
    SaveThroughADriver(number.c_str());
    {
        test::TestHost host;
        host.Attach();
        EXPECT_EQ(std::string(HostStringText(host.driver->GetInstrumentNumber())), number);
    }
    // The child reports through its exit status, since a failed expectation there would not reach
    // the parent's results. _exit keeps it from running the parent's exit handlers and the rest of
    // the suite.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        test::TestHost host;
        host.Attach();
        _exit(std::string(HostStringText(host.driver->GetInstrumentNumber())) == number ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // WEXITSTATUS has a meaning only after a normal exit, so a child killed by a signal counts as
    // a failure too.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(SavedNumber, AnEmptyNumberIsStoredAsAnEmptyValue)
{
    SaveThroughADriver("");
    SettingsKey* key = nullptr;
    ASSERT_EQ(SettingsOpenKey(kKeyPath.c_str(), &key), SETTINGS_OK);
    // The size goes in as the buffer's room and comes back as the value's length, so starting from
    // 10 shows that the 0 was really written.
    uint32_t type = 0, size = 10;
    uint8_t data[10];
    EXPECT_EQ(SettingsQueryValue(key, "DefaultNum", &type, data, &size), SETTINGS_OK);
    EXPECT_EQ(type, SETTINGS_STRING);
    EXPECT_EQ(size, 0u);
    SettingsCloseKey(key);
}

TEST_F(SavedNumber, AnUnopenableStoreLeavesTheNumberEmptyAndTheFileAlone)
{
    struct Damage {
        const char* title;
        std::function<void(const std::filesystem::path&)> make;
    } damages[] = {
        {"folder is a file", [](const std::filesystem::path& store) {
             test::WriteFile(store.parent_path(), "not a folder");
         }},
        {"file is no database", [](const std::filesystem::path& store) {
             test::WriteFile(store, std::string(4096, 'x'));
         }},
    };
    for (const Damage& d : damages) {
        // Each damage needs a clean start: the first leaves a plain file where the second needs a
        // folder. The error code overload reports a failure without throwing.
        std::error_code ignored;
        std::filesystem::remove_all(config, ignored);
        d.make(StoreFile());
        // Taken after the damage and before Attach, so any repair, replacement or new file made by
        // the driver shows as a difference.
        const std::string before = test::TreeSnapshot(config);
        test::TestHost host;
        const int32_t result = host.Attach();
        EXPECT_NE(result, SETTINGS_OK) << d.title;
        // This status would pass a store that cannot be opened off as one that was scanned and
        // held no number.
        EXPECT_NE(result, SETTINGS_NO_MORE_ITEMS) << d.title;
        EXPECT_STREQ(HostStringText(host.driver->GetInstrumentNumber()), "") << d.title;
        EXPECT_EQ(test::TreeSnapshot(config), before) << d.title;
    }
}

}  // namespace
}  // namespace kl58
