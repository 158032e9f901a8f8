#include "kl58platform/settings_store.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "kl58platform/code_page.h"
#include "sqlite/sqlite_db.h"

namespace kl58::platform {

// One open key: its own connection to the file it was opened in, so that a later change of the
// environment moves new keys to the new file while this one stays where it is.
struct SettingsKey {
    std::mutex lock;  // one statement sequence at a time on the connection
    sqlite3* db = nullptr;
    std::string file;  // UTF-8, for messages
    std::string path;  // UTF-8, as stored, for messages
    int64_t id = 0;    // row of the key in `keys`

    ~SettingsKey() { sqlite3_close(db); }
};

namespace {

constexpr char STORE_FOLDER[] = "kl58r";
constexpr char STORE_FILE[] = "registry.sqlite";
constexpr char PATH_SEPARATOR = '\\';
// Folders the store creates are the user's alone, as the configuration folder itself should be.
constexpr mode_t STORE_FOLDER_MODE = 0700;
// Written into the database header, so that another application's database is told apart from
// an empty file that is ours to fill. "KL58" in ASCII.
constexpr int32_t STORE_APPLICATION_ID = 0x4B4C3538;
constexpr int32_t STORE_SCHEMA_VERSION = 1;
// How long a writer waits for another process's transaction before it gives up, ms.
constexpr int STORE_BUSY_TIMEOUT_MS = 10000;

// Both tables keep the spelling as written and a folded twin that all look-ups compare, because
// SQLite's own NOCASE folds ASCII alone. Rows are numbered in creation order, and AUTOINCREMENT
// keeps a deleted key's number from being given to a new key that a stale handle would then reach.
constexpr char STORE_SCHEMA[] =
    "CREATE TABLE keys("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  parent INTEGER REFERENCES keys(id),"
    "  path TEXT NOT NULL,"
    "  folded TEXT NOT NULL UNIQUE);"
    "CREATE TABLE entries("
    "  id INTEGER PRIMARY KEY,"
    "  key INTEGER NOT NULL REFERENCES keys(id),"
    "  name TEXT NOT NULL,"
    "  folded TEXT NOT NULL,"
    "  type INTEGER NOT NULL,"
    "  data BLOB NOT NULL,"
    "  UNIQUE(key, folded));"
    "INSERT INTO keys(parent, path, folded) VALUES(NULL, '', '');";

thread_local std::string t_lastError;

int32_t Fail(int32_t status, std::string message)
{
    t_lastError = std::move(message);
    return status;
}

std::string Quoted(std::string_view text)
{
    return "\u201C" + std::string(text) + "\u201D";
}

// A value as a message names it; the empty name is the key's default value.
std::string ValueLabel(std::string_view utf8Name)
{
    return utf8Name.empty() ? "default value" : "value " + Quoted(utf8Name);
}

// ---- Letter case ----------------------------------------------------------------------------

// The letters of code page 1251 that have a partner of the other case, in matching order.
constexpr std::string_view UPPER_LETTERS =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZАБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯЁЂЃЉЊЌЋЏЎЈҐЄЇІЅ";
constexpr std::string_view LOWER_LETTERS =
    "abcdefghijklmnopqrstuvwxyzабвгдежзийклмнопрстуфхцчшщъыьэюяёђѓљњќћџўјґєїіѕ";

const std::array<char, 256>& FoldTable()
{
    static const std::array<char, 256> table = [] {
        std::array<char, 256> t{};
        for (size_t i = 0; i < t.size(); ++i) t[i] = static_cast<char>(i);
        const std::string upper = Cp1251(UPPER_LETTERS);
        const std::string lower = Cp1251(LOWER_LETTERS);
        for (size_t i = 0; i < upper.size() && i < lower.size(); ++i)
            t[static_cast<unsigned char>(upper[i])] = lower[i];
        return t;
    }();
    return table;
}

std::string Fold(std::string_view cp1251)
{
    const auto& table = FoldTable();
    std::string out(cp1251);
    for (char& c : out) c = table[static_cast<unsigned char>(c)];
    return out;
}

// A name or path as the file keeps it: the spelling and the folded twin, both UTF-8.
struct StoredName {
    std::string text;
    std::string folded;
};

int32_t ToStored(std::string_view cp1251, const char* what, StoredName& out)
{
    if (!Cp1251ToUtf8(cp1251, out.text) || !Cp1251ToUtf8(Fold(cp1251), out.folded))
        return Fail(SETTINGS_INVALID_PARAMETER,
                    std::string("The ") + what + " holds a byte that is not a character of code page 1251.");
    return SETTINGS_OK;
}

// ---- SQLite plumbing ------------------------------------------------------------------------

using sqlite::Statement;
using WriteTransaction = sqlite::Transaction;

// Turns a failed SQLite call into a status and a message that names the file and what went wrong.
int32_t DbFail(sqlite3* db, int rc, const std::string& file, const char* doing)
{
    const std::string where = "The settings store " + Quoted(file);
    const std::string detail = std::string(" (SQLite: ") + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)) + ")";
    switch (rc) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return Fail(SETTINGS_CORRUPT, where + " is damaged or is not a settings database" + detail +
                                          ". It has been left as it is; move it aside to start a new store.");
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH: {
        const int err = db ? sqlite3_system_errno(db) : 0;
        return Fail(SETTINGS_ACCESS_DENIED, where + " cannot be opened" + detail +
                                                (err ? std::string(": ") + std::strerror(err) : "") + ".");
    }
    case SQLITE_READONLY:
        return Fail(SETTINGS_ACCESS_DENIED, where + " cannot be written" + detail + ".");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Fail(SETTINGS_ACCESS_DENIED, where + " stayed locked by another program while " + doing + detail + ".");
    default:
        return Fail(SETTINGS_ACCESS_DENIED, where + " failed while " + doing + detail + ".");
    }
}

// ---- Opening the file -----------------------------------------------------------------------

std::string ConfigFolder()
{
    // A relative XDG_CONFIG_HOME is to be ignored, as the base directory rules say.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/') return config;
    return sqlite::HomeFolder() + "/.config";
}

// Creates the folders of `folder` that are missing. A file where a folder should be is an error,
// never something to remove.
int32_t MakeFolders(const std::string& folder)
{
    const sqlite::FolderResult made = sqlite::MakeFolders(folder, STORE_FOLDER_MODE);
    switch (made.outcome) {
    case sqlite::FolderResult::Made:
        return SETTINGS_OK;
    case sqlite::FolderResult::NotAFolder:
        return Fail(SETTINGS_ACCESS_DENIED,
                    "The settings store cannot be created: " + Quoted(made.part) + " is a file, not a folder.");
    case sqlite::FolderResult::CannotMake:
        break;
    }
    return Fail(SETTINGS_ACCESS_DENIED, "The settings store cannot be created: the folder " + Quoted(made.part) +
                                            " cannot be made (" + std::strerror(made.error) + ").");
}

struct Connection {
    sqlite3* db = nullptr;
    std::string file;

    ~Connection() { sqlite3_close(db); }
    sqlite3* Release()
    {
        sqlite3* taken = db;
        db = nullptr;
        return taken;
    }
};

struct StoreHeader {
    int64_t tables = 0;
    int64_t applicationId = 0;
    int64_t version = 0;
};

// One statement is one read transaction, so a store that another process is creating is seen
// either empty or complete, never with its tables but without its mark.
int32_t ReadHeader(Connection& c, StoreHeader& header)
{
    Statement s(c.db,
                "SELECT (SELECT count(*) FROM sqlite_master), "
                "(SELECT application_id FROM pragma_application_id), "
                "(SELECT user_version FROM pragma_user_version)");
    const int rc = s.Step();
    if (rc != SQLITE_ROW) return DbFail(c.db, rc, c.file, "reading its header");
    header = {s.Int(0), s.Int(1), s.Int(2)};
    return SETTINGS_OK;
}

// Reads before it writes, so that a file that is not ours is never changed: an empty database is
// given the schema, another program's database is refused.
int32_t CheckOrCreateSchema(Connection& c)
{
    StoreHeader header;
    if (int32_t st = ReadHeader(c, header)) return st;
    if (header.tables == 0 && header.applicationId == 0) {
        WriteTransaction t(c.db);
        if (t.Begun() != SQLITE_OK) return DbFail(c.db, t.Begun(), c.file, "creating it");
        // Another process may have filled it while this one waited for the lock.
        if (int32_t st = ReadHeader(c, header)) return st;
        if (header.tables == 0 && header.applicationId == 0) {
            const std::string sql = std::string(STORE_SCHEMA) +
                                    "PRAGMA application_id = " + std::to_string(STORE_APPLICATION_ID) +
                                    "; PRAGMA user_version = " + std::to_string(STORE_SCHEMA_VERSION) + ";";
            if (int rc = sqlite3_exec(c.db, sql.c_str(), nullptr, nullptr, nullptr))
                return DbFail(c.db, rc, c.file, "creating it");
            if (int rc = t.Commit()) return DbFail(c.db, rc, c.file, "creating it");
            header = {1, STORE_APPLICATION_ID, STORE_SCHEMA_VERSION};
        }
    }
    if (header.applicationId != STORE_APPLICATION_ID)
        return Fail(SETTINGS_CORRUPT, "The settings store " + Quoted(c.file) +
                                          " is a database of another program, not a settings store. It has "
                                          "been left as it is; move it aside to start a new store.");
    if (header.version != STORE_SCHEMA_VERSION)
        return Fail(SETTINGS_CORRUPT, "The settings store " + Quoted(c.file) + " has layout version " +
                                          std::to_string(header.version) + ", which this program does not know.");
    return SETTINGS_OK;
}

int32_t OpenStore(Connection& c)
{
    c.file = SettingsStorePath();
    const std::string folder = c.file.substr(0, c.file.rfind('/'));
    if (int32_t st = MakeFolders(folder)) return st;
    struct stat info {};
    if (stat(c.file.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        return Fail(SETTINGS_ACCESS_DENIED, "The settings store " + Quoted(c.file) + " is not a file.");

    const int rc = sqlite3_open_v2(c.file.c_str(), &c.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return DbFail(c.db, rc, c.file, "opening it");
    sqlite3_busy_timeout(c.db, STORE_BUSY_TIMEOUT_MS);
    if (int32_t st = CheckOrCreateSchema(c)) return st;

    // Readers then never wait for a writer. Switching needs a moment alone with the file; when
    // another process holds it, the rollback journal with the busy timeout is just as safe.
    bool wal = false;
    {
        Statement mode(c.db, "PRAGMA journal_mode");
        wal = mode.Step() == SQLITE_ROW && mode.Text(0) == "wal";
    }
    if (!wal) sqlite3_exec(c.db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
    return SETTINGS_OK;
}

// ---- Keys -----------------------------------------------------------------------------------

// Splits a 1251 path at its separators into the stored form of each component; an empty path
// is the root and has no components.
int32_t SplitPath(const char* path, std::vector<StoredName>& components)
{
    const std::string_view text = path ? path : "";
    components.clear();
    if (text.empty()) return SETTINGS_OK;
    for (size_t start = 0;;) {
        const size_t end = text.find(PATH_SEPARATOR, start);
        const std::string_view part = text.substr(start, end == std::string_view::npos ? end : end - start);
        if (part.empty()) {
            std::string shown;
            Cp1251ToUtf8(text, shown);
            return Fail(SETTINGS_INVALID_PARAMETER,
                        "The key path " + Quoted(shown) + " has an empty component.");
        }
        if (int32_t st = ToStored(part, "key path", components.emplace_back())) return st;
        if (end == std::string_view::npos) return SETTINGS_OK;
        start = end + 1;
    }
}

// The folded path of the first `count` components.
std::string FoldedPath(const std::vector<StoredName>& components, size_t count)
{
    std::string folded;
    for (size_t i = 0; i < count; ++i) {
        if (i) folded += PATH_SEPARATOR;
        folded += components[i].folded;
    }
    return folded;
}

struct KeyRow {
    int64_t id = 0;
    std::string path;
};

// SETTINGS_OK with the row, SETTINGS_NOT_FOUND, or a store error.
int32_t FindKey(Connection& c, const std::string& folded, KeyRow& row)
{
    Statement s(c.db, "SELECT id, path FROM keys WHERE folded = ?");
    const int rc = s.Bind(1, folded).Step();
    if (rc == SQLITE_DONE) return SETTINGS_NOT_FOUND;
    if (rc != SQLITE_ROW) return DbFail(c.db, rc, c.file, "looking up a key");
    row.id = s.Int(0);
    row.path = s.Text(1);
    return SETTINGS_OK;
}

// Walks the path from the root, creating each missing component under the spelling of the keys
// that already exist above it.
int32_t CreateKeyRows(Connection& c, const std::vector<StoredName>& components, KeyRow& row)
{
    WriteTransaction t(c.db);
    if (t.Begun() != SQLITE_OK) return DbFail(c.db, t.Begun(), c.file, "creating a key");
    if (int32_t st = FindKey(c, "", row))
        return st == SETTINGS_NOT_FOUND ? Fail(SETTINGS_CORRUPT, "The settings store " + Quoted(c.file) +
                                                                     " has lost its root key.")
                                        : st;
    for (size_t depth = 1; depth <= components.size(); ++depth) {
        const std::string folded = FoldedPath(components, depth);
        KeyRow child;
        const int32_t st = FindKey(c, folded, child);
        if (st == SETTINGS_NOT_FOUND) {
            const std::string& name = components[depth - 1].text;
            child.path = row.path.empty() ? name : row.path + PATH_SEPARATOR + name;
            Statement insert(c.db, "INSERT INTO keys(parent, path, folded) VALUES(?, ?, ?)");
            const int rc = insert.Bind(1, row.id).Bind(2, child.path).Bind(3, folded).Step();
            if (rc != SQLITE_DONE) return DbFail(c.db, rc, c.file, "creating a key");
            child.id = sqlite3_last_insert_rowid(c.db);
        } else if (st != SETTINGS_OK) {
            return st;
        }
        row = std::move(child);
    }
    if (int rc = t.Commit()) return DbFail(c.db, rc, c.file, "creating a key");
    return SETTINGS_OK;
}

// ---- Handles --------------------------------------------------------------------------------

// Handles are looked up here, so that a null, closed or foreign pointer is answered with
// SETTINGS_BAD_HANDLE, and a key closed by one thread stays alive until another finishes with it.
// Never destroyed: a key closed from another object's destructor at exit still finds it.
struct HandleTable {
    std::mutex lock;
    std::map<SettingsKey*, std::shared_ptr<SettingsKey>> keys;
};

HandleTable& Handles()
{
    static HandleTable* table = new HandleTable;
    return *table;
}

SettingsKey* Register(Connection& c, KeyRow row)
{
    auto key = std::make_shared<SettingsKey>();
    key->db = c.Release();
    key->file = c.file;
    key->path = std::move(row.path);
    key->id = row.id;
    HandleTable& handles = Handles();
    std::lock_guard lock(handles.lock);
    handles.keys.emplace(key.get(), key);
    return key.get();
}

std::shared_ptr<SettingsKey> Lookup(SettingsKey* key)
{
    HandleTable& handles = Handles();
    std::lock_guard lock(handles.lock);
    const auto found = handles.keys.find(key);
    if (found == handles.keys.end()) return nullptr;
    return found->second;
}

int32_t BadHandle()
{
    return Fail(SETTINGS_BAD_HANDLE, "The settings key was never opened or has been closed.");
}

int32_t NoSuchKey(const Connection& c, const char* path)
{
    std::string shown;
    Cp1251ToUtf8(path ? path : "", shown);
    return Fail(SETTINGS_NOT_FOUND, "There is no key " + Quoted(shown) + " in " + Quoted(c.file) + ".");
}

int32_t OpenOrCreate(const char* path, SettingsKey** key, bool create)
{
    if (!key) return Fail(SETTINGS_INVALID_PARAMETER, "No place was given for the opened key.");
    *key = nullptr;
    std::vector<StoredName> components;
    if (int32_t st = SplitPath(path, components)) return st;
    Connection c;
    if (int32_t st = OpenStore(c)) return st;
    KeyRow row;
    if (create) {
        if (int32_t st = CreateKeyRows(c, components, row)) return st;
    } else if (int32_t st = FindKey(c, FoldedPath(components, components.size()), row)) {
        return st == SETTINGS_NOT_FOUND ? NoSuchKey(c, path) : st;
    }
    *key = Register(c, std::move(row));
    return SETTINGS_OK;
}

int32_t KeyDeleted(const SettingsKey& k)
{
    return Fail(SETTINGS_KEY_DELETED, "The key " + Quoted(k.path) + " has been deleted.");
}

// The status for an empty answer about an open key: `missing` while the key is there,
// SETTINGS_KEY_DELETED when it has gone.
int32_t KeyGoneOr(SettingsKey& k, int32_t missing, std::string message)
{
    Statement s(k.db, "SELECT 1 FROM keys WHERE id = ?");
    const int rc = s.Bind(1, k.id).Step();
    if (rc == SQLITE_DONE) return KeyDeleted(k);
    if (rc != SQLITE_ROW) return DbFail(k.db, rc, k.file, "reading a key");
    return Fail(missing, std::move(message));
}

// ---- Buffers --------------------------------------------------------------------------------

// Copies a name into a caller's room counted in characters with the terminator.
int32_t PutName(std::string_view cp1251, char* name, uint32_t* nameChars)
{
    if (!nameChars) return name ? Fail(SETTINGS_INVALID_PARAMETER, "A name buffer came without its size.") : SETTINGS_OK;
    const uint32_t room = *nameChars;
    const auto length = static_cast<uint32_t>(cp1251.size());
    *nameChars = length;
    if (!name) return SETTINGS_OK;
    if (length >= room) return SETTINGS_MORE_DATA;
    std::memcpy(name, cp1251.data(), length);
    name[length] = '\0';
    return SETTINGS_OK;
}

int32_t PutData(std::string_view bytes, uint8_t* data, uint32_t* dataBytes)
{
    if (!dataBytes) return data ? Fail(SETTINGS_INVALID_PARAMETER, "A data buffer came without its size.") : SETTINGS_OK;
    const uint32_t room = *dataBytes;
    const auto size = static_cast<uint32_t>(bytes.size());
    *dataBytes = size;
    if (!data) return SETTINGS_OK;
    if (size > room) return SETTINGS_MORE_DATA;
    if (size) std::memcpy(data, bytes.data(), size);
    return SETTINGS_OK;
}

int32_t MoreData(const std::string& what)
{
    return Fail(SETTINGS_MORE_DATA, "The " + what + " does not fit the room given for it.");
}

// A stored name back in code page 1251; one that was written around the store may not convert.
int32_t StoredToCp1251(SettingsKey& k, const std::string& utf8, std::string& cp1251)
{
    if (Utf8ToCp1251(utf8, cp1251)) return SETTINGS_OK;
    return Fail(SETTINGS_CORRUPT, "The name " + Quoted(utf8) + " under the key " + Quoted(k.path) + " in " +
                                      Quoted(k.file) + " cannot be written in code page 1251.");
}

}  // namespace

// ---- The interface --------------------------------------------------------------------------

std::string SettingsStorePath()
{
    return ConfigFolder() + "/" + STORE_FOLDER + "/" + STORE_FILE;
}

std::string SettingsLastError()
{
    return t_lastError;
}

int32_t SettingsCreateKey(const char* path, SettingsKey** key)
{
    return OpenOrCreate(path, key, true);
}

int32_t SettingsOpenKey(const char* path, SettingsKey** key)
{
    return OpenOrCreate(path, key, false);
}

int32_t SettingsCloseKey(SettingsKey* key)
{
    // Taken out under the table's lock, destroyed outside it: closing the connection may wait.
    std::shared_ptr<SettingsKey> closing;
    {
        HandleTable& handles = Handles();
        std::lock_guard lock(handles.lock);
        const auto found = handles.keys.find(key);
        if (found == handles.keys.end()) return BadHandle();
        closing = std::move(found->second);
        handles.keys.erase(found);
    }
    return SETTINGS_OK;
}

int32_t SettingsEnumValue(SettingsKey* key, uint32_t index, char* name, uint32_t* nameChars,
                          uint32_t* type, uint8_t* data, uint32_t* dataBytes)
{
    const auto k = Lookup(key);
    if (!k) return BadHandle();
    std::lock_guard lock(k->lock);
    Statement s(k->db, "SELECT name, type, data FROM entries WHERE key = ? ORDER BY id LIMIT 1 OFFSET ?");
    const int rc = s.Bind(1, k->id).Bind(2, index).Step();
    if (rc == SQLITE_DONE)
        return KeyGoneOr(*k, SETTINGS_NO_MORE_ITEMS, "There are no more values under the key " + Quoted(k->path) + ".");
    if (rc != SQLITE_ROW) return DbFail(k->db, rc, k->file, "reading a value");

    std::string cp1251;
    if (int32_t st = StoredToCp1251(*k, s.Text(0), cp1251)) return st;
    if (type) *type = static_cast<uint32_t>(s.Int(1));
    const int32_t nameStatus = PutName(cp1251, name, nameChars);
    const int32_t dataStatus = PutData(s.Blob(2), data, dataBytes);
    if (nameStatus == SETTINGS_MORE_DATA) return MoreData("name of the " + ValueLabel(s.Text(0)));
    if (dataStatus == SETTINGS_MORE_DATA) return MoreData("data of the " + ValueLabel(s.Text(0)));
    return nameStatus ? nameStatus : dataStatus;
}

int32_t SettingsQueryValue(SettingsKey* key, const char* name, uint32_t* type, uint8_t* data,
                           uint32_t* dataBytes)
{
    const auto k = Lookup(key);
    if (!k) return BadHandle();
    StoredName stored;
    if (int32_t st = ToStored(name ? name : "", "value name", stored)) return st;
    std::lock_guard lock(k->lock);
    Statement s(k->db, "SELECT type, data FROM entries WHERE key = ? AND folded = ?");
    const int rc = s.Bind(1, k->id).Bind(2, stored.folded).Step();
    if (rc == SQLITE_DONE)
        return KeyGoneOr(*k, SETTINGS_NOT_FOUND,
                         "There is no " + ValueLabel(stored.text) + " under the key " + Quoted(k->path) + ".");
    if (rc != SQLITE_ROW) return DbFail(k->db, rc, k->file, "reading a value");
    if (type) *type = static_cast<uint32_t>(s.Int(0));
    const int32_t st = PutData(s.Blob(1), data, dataBytes);
    return st == SETTINGS_MORE_DATA ? MoreData("data of the " + ValueLabel(stored.text)) : st;
}

int32_t SettingsSetValue(SettingsKey* key, const char* name, uint32_t type, const uint8_t* data,
                         uint32_t dataBytes)
{
    const auto k = Lookup(key);
    if (!k) return BadHandle();
    if (!data && dataBytes) return Fail(SETTINGS_INVALID_PARAMETER, "Data of some size came without the bytes.");
    StoredName stored;
    if (int32_t st = ToStored(name ? name : "", "value name", stored)) return st;
    std::lock_guard lock(k->lock);
    WriteTransaction t(k->db);
    if (t.Begun() != SQLITE_OK) return DbFail(k->db, t.Begun(), k->file, "writing a value");
    // An update in place keeps the row's number, and so the value's place in the enumeration.
    Statement s(k->db,
                "INSERT INTO entries(key, name, folded, type, data) "
                "SELECT ?1, ?2, ?3, ?4, ?5 WHERE EXISTS(SELECT 1 FROM keys WHERE id = ?1) "
                "ON CONFLICT(key, folded) DO UPDATE SET name = excluded.name, type = excluded.type, "
                "data = excluded.data");
    const int rc = s.Bind(1, k->id).Bind(2, stored.text).Bind(3, stored.folded).Bind(4, type).BindBlob(5, data, dataBytes).Step();
    if (rc != SQLITE_DONE) return DbFail(k->db, rc, k->file, "writing a value");
    // Nothing written: the key's row has gone.
    if (sqlite3_changes(k->db) == 0) return KeyDeleted(*k);
    if (int commit = t.Commit()) return DbFail(k->db, commit, k->file, "writing a value");
    return SETTINGS_OK;
}

int32_t SettingsDeleteValue(SettingsKey* key, const char* name)
{
    const auto k = Lookup(key);
    if (!k) return BadHandle();
    StoredName stored;
    if (int32_t st = ToStored(name ? name : "", "value name", stored)) return st;
    std::lock_guard lock(k->lock);
    Statement s(k->db, "DELETE FROM entries WHERE key = ? AND folded = ?");
    const int rc = s.Bind(1, k->id).Bind(2, stored.folded).Step();
    if (rc != SQLITE_DONE) return DbFail(k->db, rc, k->file, "deleting a value");
    if (sqlite3_changes(k->db) == 0)
        return KeyGoneOr(*k, SETTINGS_NOT_FOUND,
                         "There is no " + ValueLabel(stored.text) + " under the key " + Quoted(k->path) + ".");
    return SETTINGS_OK;
}

int32_t SettingsEnumKey(SettingsKey* key, uint32_t index, char* name, uint32_t* nameChars)
{
    const auto k = Lookup(key);
    if (!k) return BadHandle();
    std::lock_guard lock(k->lock);
    Statement s(k->db, "SELECT path FROM keys WHERE parent = ? ORDER BY id LIMIT 1 OFFSET ?");
    const int rc = s.Bind(1, k->id).Bind(2, index).Step();
    if (rc == SQLITE_DONE)
        return KeyGoneOr(*k, SETTINGS_NO_MORE_ITEMS, "There are no more subkeys under the key " + Quoted(k->path) + ".");
    if (rc != SQLITE_ROW) return DbFail(k->db, rc, k->file, "reading a key");
    const std::string path = s.Text(0);
    const std::string last = path.substr(path.rfind(PATH_SEPARATOR) + 1);
    std::string cp1251;
    if (int32_t st = StoredToCp1251(*k, last, cp1251)) return st;
    const int32_t st = PutName(cp1251, name, nameChars);
    return st == SETTINGS_MORE_DATA ? MoreData("key name " + Quoted(last)) : st;
}

int32_t SettingsDeleteKey(const char* path)
{
    std::vector<StoredName> components;
    if (int32_t st = SplitPath(path, components)) return st;
    if (components.empty())
        return Fail(SETTINGS_INVALID_PARAMETER, "The root of the settings store cannot be deleted.");
    const std::string folded = FoldedPath(components, components.size());
    Connection c;
    if (int32_t st = OpenStore(c)) return st;

    WriteTransaction t(c.db);
    if (t.Begun() != SQLITE_OK) return DbFail(c.db, t.Begun(), c.file, "deleting a key");
    KeyRow row;
    if (int32_t st = FindKey(c, folded, row)) return st == SETTINGS_NOT_FOUND ? NoSuchKey(c, path) : st;
    // The key and everything below it: its own folded path, or that path and a separator before
    // the rest.
    const std::string below = folded + PATH_SEPARATOR;
    const char* tree = "(SELECT id FROM keys WHERE folded = ?1 OR substr(folded, 1, length(?2)) = ?2)";
    for (const std::string& sql : {std::string("DELETE FROM entries WHERE key IN ") + tree,
                                  std::string("DELETE FROM keys WHERE id IN ") + tree}) {
        Statement s(c.db, sql.c_str());
        const int rc = s.Bind(1, folded).Bind(2, below).Step();
        if (rc != SQLITE_DONE) return DbFail(c.db, rc, c.file, "deleting a key");
    }
    if (int rc = t.Commit()) return DbFail(c.db, rc, c.file, "deleting a key");
    return SETTINGS_OK;
}

}  // namespace kl58::platform
