// The few pieces of SQLite that both stores use: a prepared statement, a write transaction and
// the creation of the folder a store file lives in. Each store keeps its own error texts and
// status codes; these return SQLite's codes or the system's errno for the store to word.
#pragma once

#include <sys/types.h>

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace kl58::sqlite {

// A prepared statement; a failed prepare or bind shows as the result of the first Step, and
// binds after a failure are skipped.
class Statement {
public:
    Statement(sqlite3* db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Any integer is bound as a 64-bit one.
    template <std::integral T>
    Statement& Bind(int index, T value)
    {
        return BindInt(index, static_cast<int64_t>(value));
    }
    Statement& Bind(int index, const std::string& text);
    // NaN is bound as NULL: SQLite keeps no NaN.
    Statement& Bind(int index, double value);
    // A zero-length blob is bound as an empty blob, not as NULL.
    Statement& BindBlob(int index, const uint8_t* data, uint32_t bytes);

    // SQLITE_ROW, SQLITE_DONE or the error that stopped the statement.
    int Step();
    // Runs a statement that returns no rows.
    bool Run();

    bool IsNull(int column) const;
    int64_t Int(int column) const;
    // NULL reads as NaN.
    double Real(int column) const;
    std::string Text(int column) const;
    std::string_view Blob(int column) const;

private:
    Statement& Check(int rc);
    Statement& BindInt(int index, int64_t value);

    sqlite3_stmt* m_stmt = nullptr;
    int m_rc = 0;
};

// BEGIN IMMEDIATE takes the write lock at once, so that two processes queue on the busy timeout
// at the start instead of one failing half way when it would upgrade a read lock. A transaction
// that is not committed rolls back when it goes out of scope.
class Transaction {
public:
    explicit Transaction(sqlite3* db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // SQLITE_OK when the transaction has begun, else the error of BEGIN.
    int Begun() const { return m_begun; }
    bool IsOpen() const;
    // SQLITE_OK once committed; after a failed commit the transaction still rolls back.
    int Commit();

private:
    sqlite3* m_db;
    int m_begun;
    bool m_committed = false;
};

// The user's home folder: $HOME, else the password database's; empty when neither names one.
std::string HomeFolder();

// Creates the missing folders of the absolute path `folder`, each with `mode` (less the umask).
// A file where a folder should be is an error, never something to remove.
struct FolderResult {
    enum Outcome { Made, NotAFolder, CannotMake } outcome = Made;
    std::string part;  // the path that is a file, or the folder that could not be made
    int error = 0;     // errno of the failed mkdir
    explicit operator bool() const { return outcome == Made; }
};
FolderResult MakeFolders(const std::string& folder, mode_t mode);

}  // namespace kl58::sqlite
