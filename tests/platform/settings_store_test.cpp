/*
 * Exercises the settings store through its public calls, from creating, enumerating and deleting
 * keys and values to the status each failure must give. The raw calls take names in code page
 * 1251, so Cyrillic literals pass through Cp1251 on the way in, while the helpers accept UTF-8 and
 * the database file is expected to hold UTF-8. Most tests create DRIVER_KEY, write values through
 * the open key, then compare the whole list in the order it was written. The later tests go around
 * the interface: they read the file with SQLite, switch the configuration folder, put obstacles in
 * the store's place, and write from several threads and processes.
 */
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <thread>

#include "support/config_home.h"
#include "settings_test_support.h"

namespace kl58::test {
namespace {

using SettingsStoreTest = ConfigHome;

TEST_F(SettingsStoreTest, CreatesNestedKeysAndFindsThemInAnyLetterCase)
{
    OwnedKey created;
    ASSERT_EQ(CreateKey(DRIVER_KEY, created), SETTINGS_OK) << SettingsLastError();
    ASSERT_EQ(SetString(created.key, "DefaultNum", "1234"), SETTINGS_OK);

    // One call created the whole path, so each parent must open as a key of its own.
    for (const char* parent : {"Software", "Software\\Корвел", "Software\\Корвел\\Vesk"}) {
        OwnedKey k;
        EXPECT_EQ(OpenKey(parent, k), SETTINGS_OK) << parent;
    }
    OwnedKey otherCase;
    ASSERT_EQ(OpenKey("SOFTWARE\\кОРВЕЛ\\vesk\\KL_58r", otherCase), SETTINGS_OK);
    EXPECT_EQ(AllValues(otherCase.key), (std::vector<StoredValue>{{"DefaultNum", SETTINGS_STRING, "1234"}}));

    // Creating again in another case opens the same key and keeps its first spelling.
    OwnedKey again, vesk;
    ASSERT_EQ(CreateKey("software\\КОРВЕЛ\\VESK\\kl_58r", again), SETTINGS_OK);
    ASSERT_EQ(OpenKey("Software\\Корвел\\Vesk", vesk), SETTINGS_OK);
    char name[16];
    // The count goes in as the room in the buffer and comes back as the length of the name without
    // its terminator, so it is set again before the next call.
    uint32_t nameChars = sizeof name;
    ASSERT_EQ(SettingsEnumKey(vesk.key, 0, name, &nameChars), SETTINGS_OK);
    EXPECT_EQ(std::string(name, nameChars), "Kl_58R");
    nameChars = sizeof name;
    // A single subkey shows that creating the path in another case added no second key.
    EXPECT_EQ(SettingsEnumKey(vesk.key, 1, name, &nameChars), SETTINGS_NO_MORE_ITEMS);

    OwnedKey missing, malformed;
    EXPECT_EQ(OpenKey("Software\\Корвел\\Нет", missing), SETTINGS_NOT_FOUND);
    EXPECT_EQ(missing.key, nullptr);
    // The literal holds two backslashes in a row, which leaves an empty name between them; the
    // path is refused rather than shortened.
    EXPECT_EQ(CreateKey("Software\\\\Vesk", malformed), SETTINGS_INVALID_PARAMETER);
}

TEST_F(SettingsStoreTest, DeletingAKeyTakesItsSubtreeAndStrandsOpenHandles)
{
    OwnedKey leaf, sibling;
    ASSERT_EQ(CreateKey(DRIVER_KEY, leaf), SETTINGS_OK);
    // A deletion that matched by text prefix instead of by whole path component would take this
    // key along with the one being deleted.
    ASSERT_EQ(CreateKey("Software\\Корвел2", sibling), SETTINGS_OK);  // shares the prefix only
    ASSERT_EQ(SetString(leaf.key, "DefaultNum", "1"), SETTINGS_OK);

    ASSERT_EQ(SettingsDeleteKey(Cp1251("software\\корвел").c_str()), SETTINGS_OK) << SettingsLastError();

    OwnedKey gone, kept, recreated;
    EXPECT_EQ(OpenKey(DRIVER_KEY, gone), SETTINGS_NOT_FOUND);
    EXPECT_EQ(OpenKey("Software\\Корвел2", kept), SETTINGS_OK);
    EXPECT_EQ(SettingsDeleteKey(Cp1251("Software\\Корвел").c_str()), SETTINGS_NOT_FOUND);
    // The handle is still open, but its key is gone, so a write reports the deletion instead of
    // bringing the key back.
    EXPECT_EQ(SetString(leaf.key, "DefaultNum", "2"), SETTINGS_KEY_DELETED);
    // A key made again at the same path is a new key; the old handle does not reach it.
    ASSERT_EQ(CreateKey(DRIVER_KEY, recreated), SETTINGS_OK);
    uint32_t dataBytes = 0;
    EXPECT_EQ(SettingsQueryValue(leaf.key, Cp1251("DefaultNum").c_str(), nullptr, nullptr, &dataBytes),
              SETTINGS_KEY_DELETED);
    // The new key starts empty: neither the value written before the deletion nor the refused
    // write shows up in it.
    EXPECT_TRUE(AllValues(recreated.key).empty());
}

// The driver's scan: room for 80 characters of name with the terminator and 20 bytes of data.
TEST_F(SettingsStoreTest, EnumerationReportsWhatDoesNotFitAndTheEnd)
{
    constexpr uint32_t NAME_ROOM = 80;
    constexpr uint32_t DATA_ROOM = 20;
    OwnedKey k;
    ASSERT_EQ(CreateKey(DRIVER_KEY, k), SETTINGS_OK);
    // The order of these four writes fixes the indexes 0 to 3 used in the table below. Each limit
    // is met exactly once and exceeded by one once.
    ASSERT_EQ(SetString(k.key, std::string(79, 'n'), "x"), SETTINGS_OK);
    ASSERT_EQ(SetString(k.key, "Twenty", std::string(20, 'd')), SETTINGS_OK);
    ASSERT_EQ(SetString(k.key, std::string(80, 'n'), "x"), SETTINGS_OK);
    ASSERT_EQ(SetString(k.key, "TwentyOne", std::string(21, 'd')), SETTINGS_OK);

    struct Row {
        const char* label;
        uint32_t index;
        int32_t status;
        // The terminator is not counted. A name of 79 characters fills all 80 places, while one of
        // 80 would need 81 and is reported as 80.
        uint32_t nameChars;  // as reported back
        uint32_t dataBytes;
    };
    const Row rows[] = {
        {"name of 79 characters fits", 0, SETTINGS_OK, 79, 1},
        {"data of 20 bytes fits", 1, SETTINGS_OK, 6, 20},
        {"name of 80 characters does not fit", 2, SETTINGS_MORE_DATA, 80, 1},
        {"data of 21 bytes does not fit", 3, SETTINGS_MORE_DATA, 9, 21},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        char name[NAME_ROOM];
        uint8_t data[DATA_ROOM];
        // The sizes are both input and output, so each row starts again with the full room.
        uint32_t nameChars = NAME_ROOM, dataBytes = DATA_ROOM, type = 0;
        EXPECT_EQ(SettingsEnumValue(k.key, row.index, name, &nameChars, &type, data, &dataBytes), row.status);
        EXPECT_EQ(nameChars, row.nameChars);
        // Both true sizes come back even when just one part was too long: the third row reports 1
        // byte of data although the name failed.
        EXPECT_EQ(dataBytes, row.dataBytes);
        EXPECT_EQ(type, SETTINGS_STRING);
    }
    char name[NAME_ROOM];
    uint32_t nameChars = NAME_ROOM;
    EXPECT_EQ(SettingsEnumValue(k.key, 4, name, &nameChars, nullptr, nullptr, nullptr), SETTINGS_NO_MORE_ITEMS);

    // Null buffers with their sizes ask for the sizes alone.
    uint32_t needName = 0, needData = 0;
    // With no buffers nothing is cut off, so the status is OK rather than more data, although the
    // sizes passed in are zero.
    EXPECT_EQ(SettingsEnumValue(k.key, 3, nullptr, &needName, nullptr, nullptr, &needData), SETTINGS_OK);
    EXPECT_EQ(needName, 9u);
    EXPECT_EQ(needData, 21u);
}

TEST_F(SettingsStoreTest, MissingValuesAndNullKeysHaveTheirOwnStatus)
{
    OwnedKey k;
    ASSERT_EQ(CreateKey(DRIVER_KEY, k), SETTINGS_OK);
    uint32_t dataBytes = 0;
    EXPECT_EQ(SettingsQueryValue(k.key, "DefaultNum", nullptr, nullptr, &dataBytes), SETTINGS_NOT_FOUND);
    // An empty name stands for the key's default value, which is not found until something has set
    // it.
    EXPECT_EQ(SettingsQueryValue(k.key, "", nullptr, nullptr, &dataBytes), SETTINGS_NOT_FOUND);
    EXPECT_EQ(SettingsDeleteValue(k.key, "DefaultNum"), SETTINGS_NOT_FOUND);

    char name[80];
    uint8_t data[20];
    uint32_t nameChars = sizeof name;
    dataBytes = sizeof data;
    uint32_t type = 0;
    // Each call gets a null key with otherwise ordinary arguments, so the bad handle alone must
    // decide the status. The lambdas share the buffers above by reference.
    const std::pair<const char*, std::function<int32_t()>> calls[] = {
        {"enumerate values", [&] { return SettingsEnumValue(nullptr, 0, name, &nameChars, &type, data, &dataBytes); }},
        {"enumerate keys", [&] { return SettingsEnumKey(nullptr, 0, name, &nameChars); }},
        {"query", [&] { return SettingsQueryValue(nullptr, "DefaultNum", &type, data, &dataBytes); }},
        {"set", [&] { return SettingsSetValue(nullptr, "DefaultNum", SETTINGS_STRING, data, 1); }},
        {"delete", [&] { return SettingsDeleteValue(nullptr, "DefaultNum"); }},
        {"close", [&] { return SettingsCloseKey(nullptr); }},
    };
    for (const auto& [label, call] : calls) EXPECT_EQ(call(), SETTINGS_BAD_HANDLE) << label;
}

TEST_F(SettingsStoreTest, ANameInAnotherCaseReplacesTheValueInItsPlace)
{
    OwnedKey k;
    ASSERT_EQ(CreateKey(DRIVER_KEY, k), SETTINGS_OK);
    ASSERT_EQ(SetString(k.key, "Alpha", "1"), SETTINGS_OK);
    ASSERT_EQ(SetString(k.key, "Ёлка", "2"), SETTINGS_OK);
    ASSERT_EQ(SetString(k.key, "Omega", "3"), SETTINGS_OK);
    // Matching ignores case, but the stored spelling is the newest one, unlike keys, which keep
    // their first spelling. The value keeps its place in the order, and the next line shows that
    // its type may change too.
    ASSERT_EQ(SetString(k.key, "aLPHA", "10"), SETTINGS_OK);
    ASSERT_EQ(SetBytes(k.key, "ёЛКА", SETTINGS_BINARY, "20"), SETTINGS_OK);

    EXPECT_EQ(AllValues(k.key), (std::vector<StoredValue>{{"aLPHA", SETTINGS_STRING, "10"},
                                                          {"ёЛКА", SETTINGS_BINARY, "20"},
                                                          {"Omega", SETTINGS_STRING, "3"}}));
    uint32_t dataBytes = 0;
    EXPECT_EQ(SettingsQueryValue(k.key, Cp1251("ЁЛКА").c_str(), nullptr, nullptr, &dataBytes), SETTINGS_OK);
    // An ASCII name has the same bytes in both encodings and needs no conversion.
    EXPECT_EQ(SettingsDeleteValue(k.key, "OMEGA"), SETTINGS_OK);
    EXPECT_EQ(AllValues(k.key).size(), 2u);
}

// Every letter of code page 1251 with its partner of the other case.
TEST_F(SettingsStoreTest, EveryLetterOfCodePage1251MatchesItsOtherCase)
{
    // Each pair has the capital first; the checks below rely on that order.
    const char* pairs[] = {
        "Аа", "Бб", "Вв", "Гг", "Дд", "Ее", "Ёё", "Жж", "Зз", "Ии", "Йй", "Кк", "Лл", "Мм", "Нн", "Оо", "Пп",
        "Рр", "Сс", "Тт", "Уу", "Фф", "Хх", "Цц", "Чч", "Шш", "Щщ", "Ъъ", "Ыы", "Ьь", "Ээ", "Юю", "Яя",
        "Ђђ", "Ѓѓ", "Љљ", "Њњ", "Ќќ", "Ћћ", "Џџ", "Ўў", "Јј", "Ґґ", "Єє", "Її", "Іі", "Ѕѕ", "Zz",
    };
    OwnedKey k;
    ASSERT_EQ(CreateKey(DRIVER_KEY, k), SETTINGS_OK);
    for (const char* pair : pairs) {
        const std::string letters = Cp1251(pair);
        // Confirms that each letter is one byte in code page 1251, since the next line cuts the
        // pair by bytes.
        ASSERT_EQ(letters.size(), 2u) << pair;
        const std::string lower = "x" + letters.substr(1, 1), upper = "x" + letters.substr(0, 1);
        ASSERT_EQ(SettingsSetValue(k.key, lower.c_str(), SETTINGS_BINARY, nullptr, 0), SETTINGS_OK);
        // The capital is written second, so it must replace the small letter's entry and leave its
        // own spelling behind. A letter whose case was not matched would add an extra value and
        // break the count below.
        ASSERT_EQ(SettingsSetValue(k.key, upper.c_str(), SETTINGS_BINARY, nullptr, 0), SETTINGS_OK);
    }
    const std::vector<StoredValue> values = AllValues(k.key);
    ASSERT_EQ(values.size(), std::size(pairs));
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(values[i].name, "x" + Utf8(Cp1251(pairs[i]).substr(0, 1)));

    // Letters that only look alike, or differ by a mark, stay apart.
    const char* distinct[][2] = {{"е", "ё"}, {"и", "й"}, {"ш", "щ"}, {"ь", "ъ"}, {"i", "і"}, {"a", "а"}, {"C", "С"}};
    OwnedKey apart;
    ASSERT_EQ(CreateKey("Software\\Apart", apart), SETTINGS_OK);
    for (const auto& [one, other] : distinct) {
        ASSERT_EQ(SetString(apart.key, one, "1"), SETTINGS_OK);
        ASSERT_EQ(SetString(apart.key, other, "2"), SETTINGS_OK);
    }
    EXPECT_EQ(AllValues(apart.key).size(), 2 * std::size(distinct));
}

TEST_F(SettingsStoreTest, EveryTypeComesBackAsWritten)
{
    // Names are in UTF-8 and data in the bytes to be stored. The second row keeps its trailing
    // zero and the first gains none, so terminators are the caller's business. Bytes and Number
    // contain zeros, hence the explicit length of 4; without it the string would stop at the first
    // zero.
    const std::vector<StoredValue> rows = {
        {"Plain", SETTINGS_STRING, Cp1251("1234")},
        {"Каверномер", SETTINGS_STRING, Cp1251("Кл-58-Р") + '\0'},
        {"Expandable", SETTINGS_EXPAND_STRING, "%HOME%\\calibr"},
        {"Bytes", SETTINGS_BINARY, std::string("\x00\x01\xff\x00", 4)},
        {"Number", SETTINGS_DWORD, std::string("\x2a\x00\x00\x80", 4)},
        {"Empty", SETTINGS_STRING, ""},
        {"", SETTINGS_STRING, Cp1251("по умолчанию")},  // the key's default value
    };
    OwnedKey k;
    ASSERT_EQ(CreateKey(DRIVER_KEY, k), SETTINGS_OK);
    for (const StoredValue& row : rows) ASSERT_EQ(SetBytes(k.key, row.name, row.type, row.data), SETTINGS_OK);
    EXPECT_EQ(AllValues(k.key), rows);

    for (const StoredValue& row : rows) {
        SCOPED_TRACE(row.name);
        uint8_t data[32];
        uint32_t dataBytes = sizeof data, type = 0;
        ASSERT_EQ(SettingsQueryValue(k.key, Cp1251(row.name).c_str(), &type, data, &dataBytes), SETTINGS_OK);
        EXPECT_EQ(type, row.type);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(data), dataBytes), row.data);
    }
    uint32_t dataBytes = 0;
    // A null name reaches the same default value as the empty name; its text is 12 characters, so
    // 12 bytes in code page 1251.
    EXPECT_EQ(SettingsQueryValue(k.key, nullptr, nullptr, nullptr, &dataBytes), SETTINGS_OK);
    EXPECT_EQ(dataBytes, Cp1251("по умолчанию").size());
}

TEST_F(SettingsStoreTest, TheFileKeepsPathsAndNamesAsUtf8)
{
    {
        // The inner block closes the key before SQLite opens the file directly.
        OwnedKey k;
        ASSERT_EQ(CreateKey(DRIVER_KEY, k), SETTINGS_OK);
        ASSERT_EQ(SetString(k.key, "Номер", "1234"), SETTINGS_OK);
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(StoreFile().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::vector<std::string> texts;
    // The highest id belongs to the key created last, the deepest one, and its row must hold the
    // full path rather than the last component.
    for (const char* sql : {"SELECT path FROM keys ORDER BY id DESC LIMIT 1", "SELECT name FROM entries"}) {
        sqlite3_stmt* stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
        // SQLite owns the column text and releases it when the statement is finalized, so it is
        // copied first.
        texts.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    EXPECT_EQ(texts, (std::vector<std::string>{DRIVER_KEY, "Номер"}));
}

TEST_F(SettingsStoreTest, KeysStayInTheStoreTheyWereOpenedInWhenTheEnvironmentChanges)
{
    OwnedKey first;
    ASSERT_EQ(CreateKey(DRIVER_KEY, first), SETTINGS_OK);
    const std::filesystem::path firstStore = StoreFile();

    UseConfigFolder(folder / "other");
    // The reported path follows the environment at once, while the key opened earlier still writes
    // to the first store, as the values below show.
    EXPECT_EQ(SettingsStorePath(), StoreFile().string());
    OwnedKey second, absent;
    EXPECT_EQ(OpenKey(DRIVER_KEY, absent), SETTINGS_NOT_FOUND);
    ASSERT_EQ(CreateKey(DRIVER_KEY, second), SETTINGS_OK);
    ASSERT_EQ(SetString(first.key, "DefaultNum", "first"), SETTINGS_OK);
    ASSERT_EQ(SetString(second.key, "DefaultNum", "second"), SETTINGS_OK);

    EXPECT_EQ(AllValues(first.key), (std::vector<StoredValue>{{"DefaultNum", SETTINGS_STRING, "first"}}));
    EXPECT_EQ(AllValues(second.key), (std::vector<StoredValue>{{"DefaultNum", SETTINGS_STRING, "second"}}));
    EXPECT_TRUE(std::filesystem::is_regular_file(firstStore));
    EXPECT_TRUE(std::filesystem::is_regular_file(StoreFile()));
}

TEST_F(SettingsStoreTest, OneKeyServesSeveralThreads)
{
    constexpr int THREADS = 4;
    constexpr int WRITES = 50;
    OwnedKey k;
    ASSERT_EQ(CreateKey(DRIVER_KEY, k), SETTINGS_OK);
    std::vector<std::thread> threads;
    // Each thread counts in its own element, so no lock is needed, and the totals are checked on
    // the main thread after the joins.
    std::vector<int> failures(THREADS);
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < WRITES; ++i) {
                const std::string name = "T" + std::to_string(t) + "-" + std::to_string(i);
                if (SetString(k.key, name, name) != SETTINGS_OK) ++failures[t];
                // Reading back at once shows that a thread sees its own write while the others use
                // the same key.
                uint32_t dataBytes = 0;
                if (SettingsQueryValue(k.key, name.c_str(), nullptr, nullptr, &dataBytes) != SETTINGS_OK) ++failures[t];
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(failures, std::vector<int>(THREADS, 0));
    // The thread number is part of each name, so no two threads write the same value: 4 times 50
    // leaves 200.
    EXPECT_EQ(AllValues(k.key).size(), static_cast<size_t>(THREADS * WRITES));
}

// Each row blocks the store in one way; no operation may get past it or change what is there.
TEST_F(SettingsStoreTest, AStoreThatCannotBeOpenedIsReportedAndLeftAlone)
{
    struct Row {
        const char* label;
        std::function<std::filesystem::path()> block;  // makes the obstacle, returns it
        int32_t status;
    };
    // The lambdas run later, inside the loop, and refer to the fixture, so they build the obstacle
    // in the folder chosen for their own row.
    const Row rows[] = {
        {"the configuration folder is a file",
         [&] { WriteFile(config, "a file"); return config; }, SETTINGS_ACCESS_DENIED},
        {"the store folder is a file",
         [&] { WriteFile(config / "kl58r", "a file"); return config / "kl58r"; }, SETTINGS_ACCESS_DENIED},
        {"the store file is a folder",
         [&] { std::filesystem::create_directories(StoreFile()); return StoreFile(); }, SETTINGS_ACCESS_DENIED},
        {"the store file is not a database",
         [&] { WriteFile(StoreFile(), std::string(3000, 'x') + "\nnot a database\n"); return StoreFile(); },
         SETTINGS_CORRUPT},
        {"the store file is another program's database",
         [&] {
             // SQLite creates a missing file but not a missing folder. The result is a sound
             // database with a foreign table, which must be refused rather than adopted.
             std::filesystem::create_directories(StoreFile().parent_path());
             sqlite3* db = nullptr;
             sqlite3_open(StoreFile().c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE songs(title TEXT); INSERT INTO songs VALUES('x');", nullptr, nullptr, nullptr);
             sqlite3_close(db);
             return StoreFile();
         },
         SETTINGS_CORRUPT},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // The row's index in the table names a fresh folder, so one obstacle cannot affect the
        // next case.
        UseConfigFolder(folder / ("case-" + std::to_string(&row - rows)));
        const std::filesystem::path obstacle = row.block();
        // Taken after the obstacle is in place, so the comparison at the end would reveal new
        // files as well as changed ones.
        const std::string before = TreeSnapshot(config);

        OwnedKey created, opened;
        EXPECT_EQ(CreateKey(DRIVER_KEY, created), row.status);
        EXPECT_EQ(created.key, nullptr);
        // The message has to name the path that is in the way, not merely say that opening failed.
        EXPECT_NE(SettingsLastError().find(obstacle.string()), std::string::npos) << SettingsLastError();
        EXPECT_EQ(OpenKey(DRIVER_KEY, opened), row.status);
        EXPECT_EQ(SettingsDeleteKey("Software"), row.status);

        EXPECT_EQ(TreeSnapshot(config), before);
    }
}

// Two processes write into one key of a store that does not exist yet, each value in its own
// transaction; none may fail and none may be lost.
TEST_F(SettingsStoreTest, TwoProcessesWritingAtOnceLoseNothing)
{
    constexpr int WRITES = 200;
    const char writers[] = {'A', 'B'};
    // The pipe is a starting gate. Nothing is written to it: the children wait in read until the
    // last write end closes, so both then race to create the store.
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> children;
    for (char writer : writers) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child inherits a copy of the write end. If it stayed open, read would not see
            // the end of the pipe and the child would wait forever.
            close(gate[1]);
            char go;
            (void)!read(gate[0], &go, 1);  // returns when the parent lets both go
            // A plain pointer with an explicit close, because _exit runs no destructors.
            SettingsKey* key = nullptr;
            if (SettingsCreateKey(Cp1251(DRIVER_KEY).c_str(), &key) != SETTINGS_OK) {
                std::fprintf(stderr, "%c: %s\n", writer, SettingsLastError().c_str());
                // Ends the child without running the fixture's teardown or GoogleTest's reporting,
                // which belong to the parent. Code 2 means the key could not be created, and 1
                // that some write failed.
                _exit(2);
            }
            int failures = 0;
            for (int i = 0; i < WRITES; ++i) {
                const std::string name = writer + std::to_string(i);
                if (SetString(key, name, name + "-data") != SETTINGS_OK) {
                    std::fprintf(stderr, "%c: %s\n", writer, SettingsLastError().c_str());
                    ++failures;
                }
            }
            SettingsCloseKey(key);
            _exit(failures ? 1 : 0);
        }
        children.push_back(pid);
    }
    close(gate[0]);
    // Releases both writers together, after the two forks have been made.
    close(gate[1]);
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // The exit code has meaning only if the child ended by itself, so that is tested first;
        // death by a signal also counts as failure.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer status " << status;
    }

    OwnedKey k;
    ASSERT_EQ(OpenKey(DRIVER_KEY, k), SETTINGS_OK);
    std::vector<StoredValue> values = AllValues(k.key);
    ASSERT_EQ(values.size(), std::size(writers) * WRITES);
    // The two writers interleave differently from run to run, so both lists are sorted by name.
    // The order is by text, with A10 before A2, which is harmless as both sides use the same rule.
    std::sort(values.begin(), values.end(), [](const StoredValue& a, const StoredValue& b) { return a.name < b.name; });
    std::vector<StoredValue> expected;
    for (char writer : writers)
        for (int i = 0; i < WRITES; ++i) {
            const std::string name = writer + std::to_string(i);
            expected.push_back({name, SETTINGS_STRING, name + "-data"});
        }
    std::sort(expected.begin(), expected.end(), [](const StoredValue& a, const StoredValue& b) { return a.name < b.name; });
    EXPECT_EQ(values, expected);
}

}  // namespace
}  // namespace kl58::test
