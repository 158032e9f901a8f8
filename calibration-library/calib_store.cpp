/*
 * Stores instrument calibrations in one SQLite file per store name. Open resolves the path, opens
 * the connection and lets CheckSchema accept the file, refuse it or build the tables in it; every
 * other operation needs the connection this leaves in m_db. Reads join types, probes and records
 * by name and fill the caller's containers. Writes run inside one Transaction per public call and
 * go down the chain type, probe, record, where the Ensure methods make missing rows and pass the
 * ids on. Failures go through Fail, which keeps the text for LastError and returns the status.
 */
#include "calib_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdlib>

#include "calibr_status.h"
#include "sqlite/sqlite_db.h"

namespace calibr {
namespace {

using kl58::platform::E_INVALIDARG;
using kl58::platform::S_OK;

constexpr int64_t kApplicationId = 0x43414C42;  // "CALB" in the database header
// CheckSchema refuses a store with any other version and does not upgrade it, so raising this
// number shuts out every existing store unless a migration is added there.
constexpr int64_t kSchemaVersion = 1;
constexpr int kBusyTimeoutMs = 10000;  // another process's write is waited for this long
constexpr const char* kStoreFolder = "calibr";
constexpr const char* kStoreSuffix = ".sqlite";

// A coefficient without a value is NaN: SQLite keeps no NaN, and field calibration can produce
// one, which must survive like any other value.
constexpr const char* kSchema = R"sql(
CREATE TABLE types (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE
);
CREATE TABLE probes (
  id INTEGER PRIMARY KEY,
  type_id INTEGER NOT NULL REFERENCES types(id),
  name TEXT NOT NULL,
  formula TEXT NOT NULL DEFAULT '',
  UNIQUE (type_id, name)
);
CREATE TABLE coefficient_names (
  probe_id INTEGER NOT NULL REFERENCES probes(id),
  idx INTEGER NOT NULL,
  name TEXT NOT NULL,
  PRIMARY KEY (probe_id, idx)
);
CREATE TABLE records (
  id INTEGER PRIMARY KEY,
  probe_id INTEGER NOT NULL REFERENCES probes(id),
  number TEXT NOT NULL,
  date REAL,
  kind INTEGER,
  UNIQUE (probe_id, number)
);
CREATE TABLE coefficients (
  record_id INTEGER NOT NULL REFERENCES records(id),
  idx INTEGER NOT NULL,
  value REAL,
  PRIMARY KEY (record_id, idx)
);
)sql";

// Shared by FindRecordId and ReadCalibration, which rely on the column order id, date, kind and on
// binding type, number, probe in that order. The UNIQUE constraints let it match one row at most.
constexpr const char* kRecordBySql =
    "SELECT r.id, r.date, r.kind FROM records r JOIN probes p ON p.id = r.probe_id "
    "JOIN types t ON t.id = p.type_id WHERE t.name = ?1 AND r.number = ?2 AND p.name = ?3";

// Without a home folder the stores end up below the current working directory.
std::string HomeDirectory()
{
    const std::string home = kl58::sqlite::HomeFolder();
    return home.empty() ? "." : home;
}

}  // namespace

// Completes the class the header only declares, so users of the header need not see the SQLite
// wrapper. Transaction below does the same.
class CCalibStore::Statement : public kl58::sqlite::Statement {
    using kl58::sqlite::Statement::Statement;
};

class CCalibStore::Transaction : public kl58::sqlite::Transaction {
    using kl58::sqlite::Transaction::Transaction;
};

CCalibStore::~CCalibStore() { Close(); }

std::string CCalibStore::Directory()
{
    // A relative XDG_DATA_HOME is to be ignored, as the base directory rules say.
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // With XDG_DATA_HOME "/data" the result is "/data/calibr". Unset, empty or relative, as in
    // "data", it falls back to the home folder, giving for instance "/home/u/.local/share/calibr".
    const std::string base =
        dataHome && dataHome[0] == '/' ? dataHome : HomeDirectory() + "/.local/share";
    return base + "/" + kStoreFolder;
}

bool CCalibStore::IsValidName(const std::string& name)
{
    // The explicit length 2 puts the NUL into the searched set; as a plain literal the set would
    // end at the slash. A name with a NUL inside would otherwise be cut short when the path is
    // passed on as a C string, losing the suffix too.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

HRESULT CCalibStore::Open(const std::string& name)
{
    // Comes before the name check, so after any failed Open no store is open, not even the
    // previous one.
    Close();
    if (!IsValidName(name)) return Fail(E_INVALIDARG, "not a store name: \"" + name + "\"");
    const std::string folder = Directory();
    // Made as the user's umask allows, as any data folder of theirs.
    if (const kl58::sqlite::FolderResult made = kl58::sqlite::MakeFolders(folder, 0777); !made) {
        return Fail(CALIBR_E_STORAGE, folder + ": " + std::strerror(made.error));
    }

    const std::string path = folder + "/" + name + kStoreSuffix;
    sqlite3* db = nullptr;
    // SQLite does not read the file's content at this point. A file that is not a database shows
    // up only at the first query, in CheckSchema.
    int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // The handle is null when SQLite could not even allocate it, and then only the code has a
        // text. The message is copied before the close because it belongs to the handle.
        std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        // A failed open can still leave a handle that has to be closed; closing null does nothing.
        sqlite3_close(db);
        // SQLite says only that it could not open the file; the system says why.
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        // This open does not create the file, so ENOENT says only that there is none yet and would
        // not explain SQLite's failure.
        if (fd < 0 && errno != ENOENT) {
            message += ": " + std::string(std::strerror(errno));
        } else if (fd >= 0) {
            ::close(fd);
        }
        return Fail(CALIBR_E_STORAGE, path + ": " + message);
    }
    // Both members are set before CheckSchema because its queries use m_db and its messages use
    // m_path.
    m_db = db;
    m_path = path;
    // Must precede CheckSchema, which can already meet another process's lock while it reads the
    // header or creates the tables.
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    HRESULT status = CheckSchema();
    if (FAILED(status)) {
        // LastError keeps its own copy of the text, so the reason for the refusal outlives the
        // connection.
        sqlite3_close(m_db);
        m_db = nullptr;
    }
    return status;
}

// Can be called repeatedly. m_path is kept, so Path still names the last store after closing.
// SQLite refuses to close a connection with live prepared statements, so no Statement may outlive
// the method that makes it.
void CCalibStore::Close()
{
    if (m_db) sqlite3_close(m_db);
    m_db = nullptr;
}

// Hands the status back so that a failure is a single return statement. Success does not clear the
// message, so it has meaning only right after a failed call.
HRESULT CCalibStore::Fail(HRESULT status, const std::string& message)
{
    m_lastError = message;
    return status;
}

HRESULT CCalibStore::NotOpen() { return Fail(CALIBR_E_NOSTORE, "no store open"); }

// Has to be called before any other SQLite call on this connection, since the code and text
// describe the latest one. In "return FailSql(...)" they are read before the caller's Statement
// and Transaction locals are destroyed, so cleanup cannot replace them. A text file under a
// store's name gives SQLITE_NOTADB and so CALIBR_E_NOTASTORE; a lock that outlasts the timeout
// gives CALIBR_E_STORAGE.
HRESULT CCalibStore::FailSql(const std::string& what)
{
    int rc = sqlite3_errcode(m_db);
    HRESULT status = rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT ? CALIBR_E_NOTASTORE
                                                                 : CALIBR_E_STORAGE;
    return Fail(status, m_path + ": " + what + ": " + sqlite3_errmsg(m_db));
}

// Only reads until the file is known to be a store or a new, empty database, so that a file of
// anything else stays exactly as it was.
HRESULT CCalibStore::CheckSchema()
{
    // Gives one row: application id, schema version, number of schema objects. An id of 0 with 0
    // objects is a new file and goes to CreateSchema; 0 with 3 objects is a database that never
    // set an id and is refused, as is any foreign id.
    Statement header(m_db, "SELECT application_id, user_version, (SELECT count(*) FROM "
                           "sqlite_schema) FROM pragma_application_id, pragma_user_version");
    if (header.Step() != SQLITE_ROW) return FailSql("reading the header");
    if (header.Int(0) == kApplicationId) {
        return header.Int(1) == kSchemaVersion
                   ? S_OK
                   : Fail(CALIBR_E_NOTASTORE, m_path + ": a store of another version");
    }
    if (header.Int(0) != 0 || header.Int(2) != 0) {
        return Fail(CALIBR_E_NOTASTORE, m_path + ": a database of something else");
    }
    return CreateSchema();
}

HRESULT CCalibStore::CreateSchema()
{
    // Tables, application id and version are committed together, so another process sees either an
    // empty database or a finished store.
    Transaction transaction(m_db);
    if (!transaction.IsOpen()) return FailSql("starting the store");
    // Another process may have made the store since the header was read.
    Statement objects(m_db, "SELECT count(*) FROM sqlite_schema");
    if (objects.Step() != SQLITE_ROW) return FailSql("starting the store");
    if (objects.Int(0) != 0) {
        // Nothing was written; this ends the transaction before the header is read again. That
        // second look finds either the application id or foreign objects, so it decides without
        // coming back here.
        transaction.Commit();
        return CheckSchema();
    }
    const std::string pragmas = "PRAGMA application_id = " + std::to_string(kApplicationId) +
                                "; PRAGMA user_version = " + std::to_string(kSchemaVersion) + ";";
    if (sqlite3_exec(m_db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(m_db, pragmas.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK ||
        transaction.Commit() != SQLITE_OK) {
        return FailSql("creating the store");
    }
    return S_OK;
}

HRESULT CCalibStore::ListTypes(std::vector<std::string>& types)
{
    // Emptied before the open check, so a failure never leaves the caller with an earlier result.
    // The other list methods do the same, though an error midway can leave the rows read so far.
    types.clear();
    if (!m_db) return NotOpen();
    Statement select(m_db, "SELECT name FROM types ORDER BY name");
    int rc;
    while ((rc = select.Step()) == SQLITE_ROW) types.push_back(select.Text(0));
    return rc == SQLITE_DONE ? S_OK : FailSql("listing types");
}

HRESULT CCalibStore::ListInstruments(const std::string& type,
                                     std::vector<InstrumentSummary>& numbers)
{
    numbers.clear();
    if (!m_db) return NotOpen();
    // Looked up separately so that an unknown type is told from a known one without records, which
    // gives an empty list and S_OK.
    Statement known(m_db, "SELECT id FROM types WHERE name = ?1");
    int rc = known.Bind(1, type).Step();
    if (rc == SQLITE_DONE) return Fail(CALIBR_E_NOTFOUND, "no type \"" + type + "\"");
    if (rc != SQLITE_ROW) return FailSql("finding the type");

    // The kind shown for a number is that of its latest calibration; undated ones come last.
    Statement select(m_db,
                     "SELECT r.number, count(*), (SELECT r2.kind FROM records r2 JOIN probes p2 "
                     "ON p2.id = r2.probe_id WHERE p2.type_id = p.type_id AND r2.number = "
                     "r.number AND r2.kind IS NOT NULL ORDER BY r2.date DESC LIMIT 1) "
                     "FROM records r JOIN probes p ON p.id = r.probe_id WHERE p.type_id = ?1 "
                     "GROUP BY r.number ORDER BY r.number");
    // A number has at most one record per probe, so count(*) is its number of probe records. With
    // number "7" dated 10 and kind 1 under one probe, dated 20 and kind 0 under another, the row
    // is "7", 2, 0. If the later record had no kind it would be passed over and the result would
    // be 1.
    select.Bind(1, known.Int(0));
    while ((rc = select.Step()) == SQLITE_ROW) {
        InstrumentSummary summary;
        summary.number = select.Text(0);
        summary.probeCount = static_cast<int32_t>(select.Int(1));
        if (!select.IsNull(2)) summary.latestKind = static_cast<uint8_t>(select.Int(2));
        numbers.push_back(std::move(summary));
    }
    return rc == SQLITE_DONE ? S_OK : FailSql("listing instruments");
}

// Sets id only on success. A missing record is CALIBR_E_NOTFOUND, kept apart from an SQLite error.
HRESULT CCalibStore::FindRecordId(const InstrumentKey& key, int64_t& id)
{
    if (!m_db) return NotOpen();
    Statement select(m_db, kRecordBySql);
    int rc = select.Bind(1, key.type).Bind(2, key.number).Bind(3, key.probe).Step();
    if (rc == SQLITE_DONE) return Fail(CALIBR_E_NOTFOUND, "no record of \"" + key.number + "\"");
    if (rc != SQLITE_ROW) return FailSql("finding the record");
    id = select.Int(0);
    return S_OK;
}

HRESULT CCalibStore::FindRecord(const InstrumentKey& key)
{
    int64_t id = 0;
    return FindRecordId(key, id);
}

// Needs no ORDER BY since the map sorts by index. A record without coefficients gives an empty map
// and S_OK.
HRESULT CCalibStore::ReadCoefficients(int64_t recordId, std::map<int32_t, double>& coefficients)
{
    coefficients.clear();
    Statement select(m_db, "SELECT idx, value FROM coefficients WHERE record_id = ?1");
    select.Bind(1, recordId);
    int rc;
    while ((rc = select.Step()) == SQLITE_ROW) {
        coefficients[static_cast<int32_t>(select.Int(0))] = select.Real(1);
    }
    return rc == SQLITE_DONE ? S_OK : FailSql("reading coefficients");
}

HRESULT CCalibStore::ReadCalibration(const InstrumentKey& key, Calibration& calibration)
{
    calibration = Calibration{};
    if (!m_db) return NotOpen();
    Statement select(m_db, kRecordBySql);
    int rc = select.Bind(1, key.type).Bind(2, key.number).Bind(3, key.probe).Step();
    if (rc == SQLITE_DONE) return Fail(CALIBR_E_NOTFOUND, "no record of \"" + key.number + "\"");
    if (rc != SQLITE_ROW) return FailSql("reading the record");
    // The null tests keep "no date" and "no kind" apart from a stored 0, which for the kind means
    // KIND_TYPED.
    if (!select.IsNull(1)) calibration.date = select.Real(1);
    if (!select.IsNull(2)) calibration.kind = static_cast<uint8_t>(select.Int(2));
    // The query is still on its row, which keeps SQLite's read transaction open, so the
    // coefficients come from the same state of the store as the date and kind.
    return ReadCoefficients(select.Int(0), calibration.coefficients);
}

HRESULT CCalibStore::ListRecords(std::vector<CalibrationRecord>& records)
{
    records.clear();
    if (!m_db) return NotOpen();
    Statement select(m_db,
                     "SELECT t.name, r.number, p.name, r.date, r.kind, r.id FROM records r "
                     "JOIN probes p ON p.id = r.probe_id JOIN types t ON t.id = p.type_id "
                     "ORDER BY t.name, r.number, p.name");
    int rc;
    while ((rc = select.Step()) == SQLITE_ROW) {
        CalibrationRecord record;
        record.key = {select.Text(0), select.Text(1), select.Text(2)};
        if (!select.IsNull(3)) record.calibration.date = select.Real(3);
        if (!select.IsNull(4)) record.calibration.kind = static_cast<uint8_t>(select.Int(4));
        // Runs a statement of its own, so the outer query keeps its place in the list of records.
        HRESULT status = ReadCoefficients(select.Int(5), record.calibration.coefficients);
        if (FAILED(status)) return status;
        records.push_back(std::move(record));
    }
    return rc == SQLITE_DONE ? S_OK : FailSql("listing records");
}

// The insert is ignored when the row exists, and the select then finds the id in both cases; the
// last insert id would be wrong after an ignored insert. With a parent the SQL takes parent as ?1
// and name as ?2, without one the name is ?1. Runs inside the caller's transaction, so rows made
// here vanish if a later step fails.
HRESULT CCalibStore::EnsureRow(const char* insertSql, const char* selectSql, const char* what,
                               std::optional<int64_t> parent, const std::string& name,
                               int64_t& id)
{
    Statement insert(m_db, insertSql);
    Statement select(m_db, selectSql);
    if (parent) {
        insert.Bind(1, *parent).Bind(2, name);
        select.Bind(1, *parent).Bind(2, name);
    } else {
        insert.Bind(1, name);
        select.Bind(1, name);
    }
    if (!insert.Run() || select.Step() != SQLITE_ROW) return FailSql(what);
    id = select.Int(0);
    return S_OK;
}

HRESULT CCalibStore::EnsureType(const std::string& type, int64_t& id)
{
    return EnsureRow("INSERT OR IGNORE INTO types (name) VALUES (?1)",
                     "SELECT id FROM types WHERE name = ?1", "writing the type", std::nullopt, type,
                     id);
}

HRESULT CCalibStore::EnsureProbe(int64_t typeId, const std::string& probe, int64_t& id)
{
    return EnsureRow("INSERT OR IGNORE INTO probes (type_id, name) VALUES (?1, ?2)",
                     "SELECT id FROM probes WHERE type_id = ?1 AND name = ?2",
                     "writing the probe", typeId, probe, id);
}

// A probe belongs to one type, so probe and number name the record.
HRESULT CCalibStore::EnsureRecord(int64_t probeId, const std::string& number, int64_t& id)
{
    return EnsureRow("INSERT OR IGNORE INTO records (probe_id, number) VALUES (?1, ?2)",
                     "SELECT id FROM records WHERE probe_id = ?1 AND number = ?2",
                     "writing the record", probeId, number, id);
}

HRESULT CCalibStore::DefineType(const std::string& type)
{
    if (!m_db) return NotOpen();
    Transaction transaction(m_db);
    int64_t id = 0;
    if (!transaction.IsOpen()) return FailSql("starting a write");
    HRESULT status = EnsureType(type, id);
    // Leaving without Commit means nothing of the write is kept; the other writers rely on this
    // too.
    if (FAILED(status)) return status;
    return transaction.Commit() == SQLITE_OK ? S_OK : FailSql("committing the type");
}

// Expects an open transaction, because between the delete and the last insert the probe has an
// incomplete list of names.
HRESULT CCalibStore::WriteDefinition(const std::string& type, const std::string& probe,
                                     const ProbeDefinition& definition)
{
    int64_t typeId = 0;
    int64_t probeId = 0;
    HRESULT status = EnsureType(type, typeId);
    if (SUCCEEDED(status)) status = EnsureProbe(typeId, probe, probeId);
    if (FAILED(status)) return status;

    Statement formula(m_db, "UPDATE probes SET formula = ?1 WHERE id = ?2");
    // Old names go first: they would collide with the new ones on (probe_id, idx), and going from
    // three names to two would leave the third behind. Coefficients stored in records are not
    // touched.
    Statement clear(m_db, "DELETE FROM coefficient_names WHERE probe_id = ?1");
    if (!formula.Bind(1, definition.formula).Bind(2, probeId).Run() ||
        !clear.Bind(1, probeId).Run()) {
        return FailSql("writing the probe");
    }
    for (size_t index = 0; index < definition.names.size(); ++index) {
        Statement name(m_db,
                       "INSERT INTO coefficient_names (probe_id, idx, name) VALUES (?1, ?2, ?3)");
        if (!name.Bind(1, probeId).Bind(2, static_cast<int64_t>(index))
                 .Bind(3, definition.names[index]).Run()) {
            return FailSql("writing coefficient names");
        }
    }
    return S_OK;
}

HRESULT CCalibStore::DefineProbe(const std::string& type, const std::string& probe,
                                 const ProbeDefinition& definition)
{
    if (!m_db) return NotOpen();
    // Checked before the transaction starts, so a refused definition changes nothing: 256 names
    // pass, 257 do not.
    if (definition.names.size() > static_cast<size_t>(COEFFICIENT_LIMIT)) {
        return Fail(E_INVALIDARG, "too many coefficient names");
    }
    Transaction transaction(m_db);
    if (!transaction.IsOpen()) return FailSql("starting a write");
    HRESULT status = WriteDefinition(type, probe, definition);
    if (FAILED(status)) return status;
    return transaction.Commit() == SQLITE_OK ? S_OK : FailSql("committing the probe");
}

HRESULT CCalibStore::ReadProbe(const std::string& type, const std::string& probe,
                               ProbeDefinition& definition)
{
    definition = ProbeDefinition{};
    if (!m_db) return NotOpen();
    Statement select(m_db,
                     "SELECT p.id, p.formula FROM probes p JOIN types t ON t.id = p.type_id "
                     "WHERE t.name = ?1 AND p.name = ?2");
    int rc = select.Bind(1, type).Bind(2, probe).Step();
    if (rc == SQLITE_DONE) return Fail(CALIBR_E_NOTFOUND, "no probe \"" + probe + "\"");
    if (rc != SQLITE_ROW) return FailSql("reading the probe");
    definition.formula = select.Text(1);

    // WriteDefinition numbers the names from 0 without gaps, so in this order a name's place in
    // the vector is its coefficient index.
    Statement names(m_db, "SELECT name FROM coefficient_names WHERE probe_id = ?1 ORDER BY idx");
    names.Bind(1, select.Int(0));
    while ((rc = names.Step()) == SQLITE_ROW) definition.names.push_back(names.Text(0));
    return rc == SQLITE_DONE ? S_OK : FailSql("reading coefficient names");
}

// Unlike ListInstruments, an unknown type is no error here and gives an empty list with S_OK.
HRESULT CCalibStore::ListProbes(const std::string& type, std::vector<std::string>& probes)
{
    probes.clear();
    if (!m_db) return NotOpen();
    Statement select(m_db,
                     "SELECT p.name FROM probes p JOIN types t ON t.id = p.type_id "
                     "WHERE t.name = ?1 ORDER BY p.name");
    select.Bind(1, type);
    int rc;
    while ((rc = select.Step()) == SQLITE_ROW) probes.push_back(select.Text(0));
    return rc == SQLITE_DONE ? S_OK : FailSql("listing probes");
}

// Merges one change into the store inside Commit's transaction. The record is made even when the
// change carries no date, kind or coefficients.
HRESULT CCalibStore::WriteChange(const InstrumentKey& key, const Calibration& change)
{
    int64_t typeId = 0;
    int64_t probeId = 0;
    int64_t recordId = 0;
    HRESULT status = EnsureType(key.type, typeId);
    if (SUCCEEDED(status)) status = EnsureProbe(typeId, key.probe, probeId);
    if (SUCCEEDED(status)) status = EnsureRecord(probeId, key.number, recordId);
    if (FAILED(status)) return status;

    if (change.date) {
        Statement date(m_db, "UPDATE records SET date = ?1 WHERE id = ?2");
        if (!date.Bind(1, *change.date).Bind(2, recordId).Run()) return FailSql("writing the date");
    }
    if (change.kind) {
        Statement kind(m_db, "UPDATE records SET kind = ?1 WHERE id = ?2");
        if (!kind.Bind(1, int64_t{*change.kind}).Bind(2, recordId).Run()) {
            return FailSql("writing the kind");
        }
    }
    // Replaces only the indices named in the change: stored 0: 1.5 and 1: 2.0 with a change of 1:
    // 3.0 become 0: 1.5 and 1: 3.0. SQLite turns a bound NaN into NULL, which the value column
    // allows.
    for (const auto& [index, value] : change.coefficients) {
        Statement coefficient(m_db, "INSERT OR REPLACE INTO coefficients (record_id, idx, value) "
                                    "VALUES (?1, ?2, ?3)");
        if (!coefficient.Bind(1, recordId).Bind(2, int64_t{index}).Bind(3, value).Run()) {
            return FailSql("writing a coefficient");
        }
    }
    return S_OK;
}

// The first failing change abandons all of them, including those already written in this loop. The
// caller's map is not modified, so the same write can be tried again. An empty map succeeds and
// changes nothing.
HRESULT CCalibStore::Commit(const std::map<InstrumentKey, Calibration>& changes)
{
    if (!m_db) return NotOpen();
    Transaction transaction(m_db);
    if (!transaction.IsOpen()) return FailSql("starting a write");
    for (const auto& [key, change] : changes) {
        HRESULT status = WriteChange(key, change);
        if (FAILED(status)) return status;
    }
    return transaction.Commit() == SQLITE_OK ? S_OK : FailSql("committing the write");
}

}  // namespace calibr
