/*
 * Wraps SQLite statements and write transactions in objects that clean up after themselves, and
 * finds or makes the folders a database file needs. A statement carries its latest result code
 * from prepare through the binds to Step(), so a caller can chain them and check once at the end.
 * A transaction rolls back on destruction unless its commit succeeded. Errors are returned as
 * SQLite codes or errno values, without texts.
 */
#include "sqlite/sqlite_db.h"

#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace kl58::sqlite {

Statement::Statement(sqlite3* db, const char* sql) { m_rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }

// Also right after a failed prepare: m_stmt is then null, and sqlite3_finalize() ignores null.
Statement::~Statement() { sqlite3_finalize(m_stmt); }

Statement& Statement::Check(int rc)
{
    m_rc = rc;
    return *this;
}

Statement& Statement::BindInt(int index, int64_t value)
{
    // Once Step() has run, m_rc is SQLITE_ROW or SQLITE_DONE, so later binds are skipped as well:
    // all binds belong before the first Step().
    if (m_rc != SQLITE_OK) return *this;
    return Check(sqlite3_bind_int64(m_stmt, index, value));
}

Statement& Statement::Bind(int index, const std::string& text)
{
    if (m_rc != SQLITE_OK) return *this;
    // SQLITE_TRANSIENT makes SQLite copy the text, so a temporary string may be gone by the time
    // of Step(). The length is passed explicitly, which keeps embedded NULs.
    return Check(sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
}

Statement& Statement::Bind(int index, double value)
{
    if (m_rc != SQLITE_OK) return *this;
    return Check(std::isnan(value) ? sqlite3_bind_null(m_stmt, index) : sqlite3_bind_double(m_stmt, index, value));
}

Statement& Statement::BindBlob(int index, const uint8_t* data, uint32_t bytes)
{
    // A zero-length blob must be bound from a non-null pointer, or SQLite binds NULL.
    static const uint8_t none = 0;
    if (m_rc != SQLITE_OK) return *this;
    return Check(sqlite3_bind_blob(m_stmt, index, bytes ? data : &none, static_cast<int>(bytes), SQLITE_TRANSIENT));
}

int Statement::Step()
{
    // Only these three codes let the statement go on. Any other is returned again on each call,
    // without touching a statement that may be null.
    if (m_rc != SQLITE_OK && m_rc != SQLITE_ROW && m_rc != SQLITE_DONE) return m_rc;
    m_rc = sqlite3_step(m_stmt);
    return m_rc;
}

// A statement that yields a row gives false here, as SQLITE_ROW is not SQLITE_DONE.
bool Statement::Run() { return Step() == SQLITE_DONE; }

bool Statement::IsNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }

int64_t Statement::Int(int column) const { return sqlite3_column_int64(m_stmt, column); }

double Statement::Real(int column) const
{
    return IsNull(column) ? std::nan("") : sqlite3_column_double(m_stmt, column);
}

std::string Statement::Text(int column) const
{
    // The text is fetched before its size: sqlite3_column_text() may convert the value, and the
    // byte count must be that of the converted text.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(m_stmt, column))) : std::string();
}

// The view points into SQLite's own memory and ends with the next Step() or the statement; copy it
// to keep it. NULL and an empty blob both give an empty view, and IsNull() tells them apart.
std::string_view Statement::Blob(int column) const
{
    const void* blob = sqlite3_column_blob(m_stmt, column);
    const auto bytes = static_cast<size_t>(sqlite3_column_bytes(m_stmt, column));
    return blob ? std::string_view(static_cast<const char*>(blob), bytes) : std::string_view();
}

Transaction::Transaction(sqlite3* db) : m_db(db)
{
    m_begun = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
}

Transaction::~Transaction()
{
    if (IsOpen()) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool Transaction::IsOpen() const { return m_begun == SQLITE_OK && !m_committed; }

int Transaction::Commit()
{
    if (m_begun != SQLITE_OK) return m_begun;
    // A second commit is refused here, as it would otherwise run outside this transaction.
    if (m_committed) return SQLITE_MISUSE;
    const int rc = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    m_committed = rc == SQLITE_OK;
    return rc;
}

std::string HomeFolder()
{
    // A HOME that is set but empty counts as not set.
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

FolderResult MakeFolders(const std::string& folder, mode_t mode)
{
    // The search starts after the leading slash, so "/a/b" is handled as "/a" and then "/a/b".
    // Parents come first because mkdir() makes one level at a time; the last round, with `end` at
    // npos, takes the whole path.
    for (size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        const std::string part = folder.substr(0, end);
        struct stat info {};
        if (stat(part.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) return {FolderResult::NotAFolder, part, ENOTDIR};
        } else if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST) {
            // EEXIST does not lead here: another process may have made the folder between the
            // stat() and the mkdir().
            return {FolderResult::CannotMake, part, errno};
        }
        if (end == std::string::npos) return {};
    }
}

}  // namespace kl58::sqlite
