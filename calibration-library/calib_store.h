// One calibration store: an SQLite file ${XDG_DATA_HOME:-$HOME/.local/share}/calibr/NAME.sqlite
// holding instrument types, their probes (formula and coefficient names), and per instrument
// (type, number, probe) the calibration: coefficients by index, date and kind.
//
// Texts are UTF-8 and reach SQLite only as bound parameters, compared byte for byte. A file that
// is not a store (not a database, or a database of something else) is refused and never written.
// Every write is one transaction, so a process killed in the middle leaves the store as it was
// before that write. Several processes may use one store; a busy store is waited for.
// One object is used by one thread at a time.
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kl58platform/com_runtime.h"

struct sqlite3;

namespace calibr {

using kl58::platform::DATE;
using kl58::platform::HRESULT;

constexpr uint8_t KIND_TYPED = 0;     // typed by hand
constexpr uint8_t KIND_MEASURED = 1;  // measured
constexpr int32_t COEFFICIENT_LIMIT = 256;  // indices 0..255, names per probe at most as many

struct InstrumentKey {
    std::string type;
    std::string number;
    std::string probe;
    auto operator<=>(const InstrumentKey&) const = default;
};

// A stored calibration, or the part of one that a write changes: absent fields are left as
// they are, coefficients are replaced index by index. A NaN coefficient is kept as NaN.
struct Calibration {
    std::optional<DATE> date;
    std::optional<uint8_t> kind;
    std::map<int32_t, double> coefficients;
};

struct CalibrationRecord {
    InstrumentKey key;
    Calibration calibration;
};

// One number of a type, as the number list shows it.
struct InstrumentSummary {
    std::string number;
    std::optional<uint8_t> latestKind;  // kind of the calibration with the latest date
    int32_t probeCount = 0;             // probe records of this number
};

struct ProbeDefinition {
    std::string formula;
    std::vector<std::string> names;  // coefficient names in index order
};

class CCalibStore {
public:
    CCalibStore() = default;
    ~CCalibStore();
    CCalibStore(const CCalibStore&) = delete;
    CCalibStore& operator=(const CCalibStore&) = delete;

    // The folder of all stores, as the current environment names it.
    static std::string Directory();
    // A store name is one file name: not empty, no '/', not "." or "..".
    static bool IsValidName(const std::string& name);

    // Opens (creating when missing) the store of that name, closing any other.
    HRESULT Open(const std::string& name);
    void Close();
    bool IsOpen() const { return m_db != nullptr; }
    const std::string& Path() const { return m_path; }
    // The SQLite or file-system message behind the last failure.
    const std::string& LastError() const { return m_lastError; }

    HRESULT ListTypes(std::vector<std::string>& types);
    // CALIBR_E_NOTFOUND for an unknown type; numbers in code point order.
    HRESULT ListInstruments(const std::string& type, std::vector<InstrumentSummary>& numbers);
    // S_OK when the record exists, CALIBR_E_NOTFOUND when it does not.
    HRESULT FindRecord(const InstrumentKey& key);
    HRESULT ReadCalibration(const InstrumentKey& key, Calibration& calibration);
    // Every record, ordered by type, number and probe.
    HRESULT ListRecords(std::vector<CalibrationRecord>& records);

    // Declares a type; an existing one is kept.
    HRESULT DefineType(const std::string& type);
    // Declares or redefines a probe of a type, declaring the type when needed.
    HRESULT DefineProbe(const std::string& type, const std::string& probe,
                        const ProbeDefinition& definition);
    // CALIBR_E_NOTFOUND when the type has no such probe.
    HRESULT ReadProbe(const std::string& type, const std::string& probe,
                      ProbeDefinition& definition);
    HRESULT ListProbes(const std::string& type, std::vector<std::string>& probes);

    // Writes every change in one transaction, making the types, probes and records it names.
    HRESULT Commit(const std::map<InstrumentKey, Calibration>& changes);

private:
    class Statement;
    class Transaction;

    HRESULT Fail(HRESULT status, const std::string& message);
    HRESULT FailSql(const std::string& what);
    HRESULT NotOpen();
    HRESULT CheckSchema();
    HRESULT CreateSchema();
    // The id of the row of `name` (under `parent`), made when missing.
    HRESULT EnsureRow(const char* insertSql, const char* selectSql, const char* what,
                      std::optional<int64_t> parent, const std::string& name, int64_t& id);
    HRESULT EnsureType(const std::string& type, int64_t& id);
    HRESULT EnsureProbe(int64_t typeId, const std::string& probe, int64_t& id);
    HRESULT EnsureRecord(int64_t probeId, const std::string& number, int64_t& id);
    HRESULT FindRecordId(const InstrumentKey& key, int64_t& id);
    HRESULT ReadCoefficients(int64_t recordId, std::map<int32_t, double>& coefficients);
    HRESULT WriteDefinition(const std::string& type, const std::string& probe,
                            const ProbeDefinition& definition);
    HRESULT WriteChange(const InstrumentKey& key, const Calibration& change);

    sqlite3* m_db = nullptr;
    std::string m_path;
    std::string m_lastError;
};

}  // namespace calibr
