// calibr: the calibration library's command-line tool. Registers the library's component for the
// current user and shows, sets, exports and imports the calibrations of a store. Texts on the
// command line and the terminal are UTF-8.
#include <dlfcn.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "calibr/calib_library.h"
#include "calib_csv.h"
#include "calib_store.h"
#include "calibr_date.h"
#include "kl58platform/beside_program.h"
#include "kl58platform/code_page.h"

namespace calibr {
namespace {

namespace fs = std::filesystem;
using namespace kl58::platform;

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
// A wrong command or operand count exits with 2; a bad value in a well-formed command, or a
// command that fails while running, exits with 1.
constexpr int kExitUsage = 2;

constexpr const char* kDefaultStore = "Calibr";
// `set` takes the caliper probe's eight coefficients; a store that does not know the probe yet
// learns it with its formula and names.
constexpr const char* kDefaultProbe = "Каверномер";
constexpr const char* kCaliperFormula = "Ri = ai*ri + bi";
// The order fixes the stored indexes: the value at position i of `set` is named by entry i in
// messages and saved as coefficient i, so a1 is 0 and b4 is 7.
const std::vector<std::string> kCaliperNames = {"a1", "b1", "a2", "b2", "a3", "b3", "a4", "b4"};
// Where the library lies relative to the tool in a build or an installation.
constexpr const char* kLibraryInstalled = KL58_BIN_TO_PKGLIB "/calibr.so";
constexpr const char* kLibraryBesideTool = "../lib/calibr.so";

constexpr const char* kUsage =
    "usage: calibr [--store NAME] COMMAND\n"
    "  register [LIBRARY]   register the library for the current user (default: the calibr.so\n"
    "                       installed with this tool)\n"
    "  unregister           remove the registration\n"
    "  status               the user's and the installation's registrations, which one is used\n"
    "                       and whether its file is there (fails when the one used is unusable)\n"
    "  list                 types, instruments, dates and kinds\n"
    "  show TYPE NUMBER     one instrument's calibrations\n"
    "  [--probe NAME] set TYPE NUMBER a1 b1 a2 b2 a3 b3 a4 b4\n"
    "                       store coefficients as typed, dated now\n"
    "  export [FILE]        all calibrations as CSV, to FILE or standard output\n"
    "  import [FILE]        calibrations from CSV, from FILE or standard input\n"
    "The store is NAME.sqlite under ${XDG_DATA_HOME:-$HOME/.local/share}/calibr/ (default "
    "Calibr).\n";

// Filled by ParseOptions and only read afterwards. The command itself is arguments[0], so operand
// n sits at arguments[n] and a command with two operands expects a size of 3.
struct Options {
    std::string store = kDefaultStore;
    std::string probe = kDefaultProbe;
    std::vector<std::string> arguments;  // the command and its operands
};

// The longest instrument number the calibration library takes, in characters of code page 1251.
constexpr size_t kMaxNumberLength = 99;
// What a calibration library exports for its component.
constexpr const char* kLibraryEntry = "DllGetClassObject";

// Prints and returns the exit status in one expression, so a command can end with `return
// Usage()`. Standard error keeps the text out of a CSV being piped from standard output; Failure
// works the same way.
int Usage()
{
    std::cerr << kUsage;
    return kExitUsage;
}

int Failure(const std::string& message)
{
    std::cerr << "calibr: " << message << "\n";
    return kExitFailure;
}

// An absent kind prints as "-". Only KIND_TYPED is tested for, so every other value prints as
// measured.
std::string KindText(const std::optional<uint8_t>& kind)
{
    if (!kind) return "-";
    return *kind == KIND_TYPED ? "typed" : "measured";
}

// An absent date prints as "-", but a stored date the calendar cannot show prints as nothing,
// because FormatDate returns an empty string for it.
std::string DateText(const std::optional<DATE>& date) { return date ? FormatDate(*date) : "-"; }

// An instrument number as the driver passes it: not empty, in code page 1251, at most 99
// characters. Empty when it is one; otherwise what is wrong with it.
std::string NumberProblem(const std::string& number)
{
    // Needed for its length as well as for the check: code page 1251 holds one byte per character,
    // while UTF-8 spends two on a Cyrillic letter. A hundred such letters are 200 bytes in
    // `number` but 100 here, one over the limit.
    std::string cp1251;
    if (number.empty()) return "the instrument number must not be empty";
    if (!Utf8ToCp1251(number, cp1251)) {
        return "the instrument number \"" + number + "\" holds characters that code page 1251 cannot hold";
    }
    if (cp1251.size() > kMaxNumberLength) {
        return "the instrument number has " + std::to_string(cp1251.size()) + " characters, more than " +
               std::to_string(kMaxNumberLength);
    }
    return {};
}

// The whole of a file, or of standard input for "-"-less calls; false with `error` set.
bool ReadAll(const std::string& path, std::string& text, std::string& error)
{
    std::error_code code;
    // On Linux a directory can be opened as a file stream and fails only when read, so it is
    // refused beforehand with the system's own wording. If this check itself fails it yields
    // false, and the open below reports the trouble.
    if (fs::is_directory(path, code)) {
        error = "cannot read " + path + ": " + std::strerror(EISDIR);
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    // The iterators read the stream buffer directly, past the stream's own exception handling, so
    // an error thrown by the buffer, or running out of memory on a huge file, arrives here as an
    // exception and not as a stream state.
    try {
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    } catch (const std::exception& e) {
        error = "cannot read " + path + ": " + e.what();
        return false;
    }
    if (file.bad()) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// A calibration library is a shared library that exports the component's entry point.
std::string LibraryProblem(const fs::path& library)
{
    // RTLD_NOW resolves the library's functions at once, so an unmet dependency shows up here and
    // not later in a host program. RTLD_LOCAL keeps its symbols from being used to resolve those
    // of libraries loaded afterwards. Loading also runs the library's static initialisers.
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return library.string() + " is no loadable library: " + dlerror();
    // Only the presence of the symbol is asked for; the entry point is not called. The answer is
    // kept as a bool because the address means nothing after dlclose.
    const bool entry = dlsym(handle, kLibraryEntry) != nullptr;
    dlclose(handle);
    if (!entry) return library.string() + " is no calibration library: it exports no " + kLibraryEntry;
    return {};
}

// Returns an exit status, where zero is success, so callers write `if (int code = OpenStore(...))
// return code;` and pass on a failure that has already been printed.
int OpenStore(CCalibStore& store, const Options& options)
{
    if (FAILED(store.Open(options.store))) return Failure(store.LastError());
    return kExitOk;
}

// Finds the library, checks that it loads and exports the entry point, and only then writes the
// registration. A refused path therefore leaves an earlier registration as it was.
int Register(const Options& options)
{
    std::error_code error;
    fs::path library;
    if (options.arguments.size() > 1) {
        // The registration outlives this process and its working directory, so a relative operand
        // such as `calibr.so` must be made absolute before it is recorded.
        library = fs::absolute(options.arguments[1], error);
    } else {
        library = kl58::platform::BesideProgram({kLibraryInstalled, kLibraryBesideTool});
    }
    // Resolves symbolic links and dot-dot parts, so "bin/../lib/calibr.so" is recorded without the
    // detour. The weak form accepts a path that does not exist, which leaves a missing file to the
    // check below. After an earlier error the step is skipped, as a successful call would clear
    // `error`.
    if (!error) library = fs::weakly_canonical(library, error);
    if (error || !fs::is_regular_file(library, error)) {
        return Failure("no library at " + library.string());
    }
    if (const std::string problem = LibraryProblem(library); !problem.empty()) return Failure(problem);
    if (FAILED(RegisterInprocServer(kl58::CLSID_CalibLibrary, library.string()))) {
        return Failure(ComLastError());
    }
    std::cout << "registered " << FormatGuid(kl58::CLSID_CalibLibrary) << ": " << library.string()
              << "\n";
    return kExitOk;
}

int Unregister()
{
    // S_OK means a registration was removed; another success status is reported as nothing to
    // remove. Both exit with 0, so a script may run `unregister` twice.
    HRESULT status = UnregisterServer(kl58::CLSID_CalibLibrary);
    if (FAILED(status)) return Failure(ComLastError());
    std::cout << (status == S_OK ? "unregistered " : "was not registered: ")
              << FormatGuid(kl58::CLSID_CalibLibrary) << "\n";
    return kExitOk;
}

// Which registration the component runtime uses, and whether its file is there.
int Status()
{
    const InprocRegistrations r = QueryInprocRegistrations(kl58::CLSID_CalibLibrary);
    const auto line = [](const char* whose, const std::string& path, bool missing, bool used) {
        std::cout << whose << (path.empty() ? "none" : path);
        if (!path.empty() && missing) std::cout << " (the registered file is missing)";
        if (used) std::cout << "  <- used";
        std::cout << "\n";
    };
    std::cout << "calibration library " << FormatGuid(kl58::CLSID_CalibLibrary) << "\n";
    // The user's registration counts as used whenever there is one, even with its file missing;
    // the installation's is marked only when the user has none.
    line("  your registration:         ", r.user, r.userFileMissing, !r.user.empty());
    line("  installation's registration: ", r.installation, r.installationFileMissing,
         r.user.empty() && !r.installation.empty());
    // The judgement follows the report, so both registrations are printed even when the command
    // fails. Only the registration in use decides the exit status: with a working one of the
    // user's, a missing installation file is shown above but the command still returns 0.
    if (r.UserRegistrationStale()) {
        return Failure("your own registration names " + r.user +
                       ", which is missing, and it wins over the installation's: remove it "
                       "(calibr unregister) or register a library that exists (calibr register LIBRARY)");
    }
    if (r.user.empty() && r.installation.empty()) {
        return Failure("the calibration library is not registered: calibr register");
    }
    if (r.user.empty() && r.installationFileMissing) {
        return Failure("the installation's registration names " + r.installation +
                       ", which is missing: reinstall the kl58r-calibr package or calibr register LIBRARY");
    }
    return kExitOk;
}

int List(const Options& options)
{
    CCalibStore store;
    if (int code = OpenStore(store, options)) return code;
    std::vector<std::string> types;
    std::vector<CalibrationRecord> records;
    // Both lists are read in full before anything is printed, so a storage failure leaves no
    // partial listing on standard output.
    if (FAILED(store.ListTypes(types)) || FAILED(store.ListRecords(records))) {
        return Failure(store.LastError());
    }
    for (const std::string& type : types) {
        // Printed before the records are looked at, so a type without any still gets its line.
        std::cout << type << "\n";
        for (const CalibrationRecord& record : records) {
            if (record.key.type != type) continue;
            std::cout << "  " << record.key.number << "  " << record.key.probe << "  "
                      << DateText(record.calibration.date) << "  "
                      << KindText(record.calibration.kind) << "\n";
        }
    }
    return kExitOk;
}

int Show(const Options& options)
{
    // The size includes the command: show, TYPE and NUMBER.
    if (options.arguments.size() != 3) return Usage();
    const std::string& type = options.arguments[1];
    const std::string& number = options.arguments[2];
    if (const std::string problem = NumberProblem(number); !problem.empty()) return Failure(problem);
    CCalibStore store;
    if (int code = OpenStore(store, options)) return code;
    std::vector<std::string> probes;
    if (FAILED(store.ListProbes(type, probes))) return Failure(store.LastError());

    bool found = false;
    for (const std::string& probe : probes) {
        // Declared inside the loop so that coefficients, date or kind read for one probe cannot
        // carry over into the next.
        Calibration calibration;
        // A probe with no record for this number is passed over, and so is one whose read fails.
        // If none can be read, `found` stays false and the command fails.
        if (FAILED(store.ReadCalibration({type, number, probe}, calibration))) continue;
        ProbeDefinition definition;
        // The result is ignored because a definition is only decoration here: while it stays
        // empty, the formula is left out and the coefficients are listed as c0, c1 and so on.
        store.ReadProbe(type, probe, definition);
        found = true;
        std::cout << type << " " << number << ", " << probe;
        if (!definition.formula.empty()) std::cout << " (" << definition.formula << ")";
        std::cout << "\n  date: " << DateText(calibration.date)
                  << "\n  kind: " << KindText(calibration.kind) << "\n";
        for (const auto& [index, value] : calibration.coefficients) {
            // With three names, index 3 prints as "c3". A negative index becomes a huge size_t in
            // the cast, so it fails the same comparison and never reaches the array.
            const bool named = static_cast<size_t>(index) < definition.names.size();
            std::cout << "  "
                      << (named ? definition.names[static_cast<size_t>(index)]
                                : "c" + std::to_string(index))
                      << " = " << FormatValue(value) << "\n";
        }
    }
    return found ? kExitOk : Failure("no calibration of " + type + " " + number);
}

// Checks the operands completely before it opens the store, so a mistyped coefficient or number
// changes nothing.
int Set(const Options& options)
{
    if (options.arguments.size() != 3 + kCaliperNames.size()) return Usage();
    Calibration change;
    for (size_t index = 0; index < kCaliperNames.size(); ++index) {
        const std::string& text = options.arguments[3 + index];
        double value = 0;
        // from_chars ignores the locale and takes neither leading blanks nor a plus sign. For
        // "1,5" it reads 1 and stops at the comma; result.ptr is then short of the end and the
        // text is refused instead of being stored as 1.
        auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
            return Failure(kCaliperNames[index] + ": \"" + text + "\" is not a number");
        }
        // from_chars reads "inf" and "nan" as valid numbers, so they need a test of their own.
        if (!std::isfinite(value)) return Failure(kCaliperNames[index] + ": \"" + text + "\" is not a finite number");
        change.coefficients[static_cast<int32_t>(index)] = value;
    }
    // Taken once, so the date confirmed at the end is the one handed to the store.
    change.date = OleDateNow();
    change.kind = KIND_TYPED;

    const InstrumentKey key{options.arguments[1], options.arguments[2], options.probe};
    if (key.type.empty()) return Failure("the type must not be empty");
    if (const std::string problem = NumberProblem(key.number); !problem.empty()) return Failure(problem);
    CCalibStore store;
    if (int code = OpenStore(store, options)) return code;
    ProbeDefinition known;
    // Only the default probe is defined on demand, because its formula and names are known here;
    // for another `--probe` no definition is written. DefineProbe runs only when ReadProbe gives
    // something other than S_OK, so an existing definition is not replaced.
    if (key.probe == kDefaultProbe && store.ReadProbe(key.type, key.probe, known) != S_OK &&
        FAILED(store.DefineProbe(key.type, key.probe, {kCaliperFormula, kCaliperNames}))) {
        return Failure(store.LastError());
    }
    if (FAILED(store.Commit(std::map<InstrumentKey, Calibration>{{key, change}}))) {
        return Failure(store.LastError());
    }
    std::cout << "set " << key.type << " " << key.number << ", " << key.probe << " ("
              << FormatDate(*change.date) << ", typed)\n";
    return kExitOk;
}

int Export(const Options& options)
{
    if (options.arguments.size() > 2) return Usage();
    CCalibStore store;
    if (int code = OpenStore(store, options)) return code;
    std::vector<CalibrationRecord> records;
    if (FAILED(store.ListRecords(records))) return Failure(store.LastError());
    // The text is complete before the output file is opened, because opening empties that file: a
    // store that cannot be read leaves an earlier export untouched.
    const std::string csv = WriteCsv(records);
    if (options.arguments.size() == 1) {
        std::cout << csv;
        return std::cout ? kExitOk : Failure("cannot write the standard output");
    }
    std::ofstream file(options.arguments[1], std::ios::binary);
    file << csv;
    return file ? kExitOk : Failure("cannot write " + options.arguments[1]);
}

// Parses the whole CSV before it opens the store, so one malformed line means that nothing is
// imported.
int Import(const Options& options)
{
    if (options.arguments.size() > 2) return Usage();
    std::string text;
    if (options.arguments.size() == 1) {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else if (std::string error; !ReadAll(options.arguments[1], text, error)) {
        return Failure(error);
    }
    std::vector<CalibrationRecord> records;
    std::string error;
    if (!ReadCsv(text, records, error)) return Failure(error);

    // All records go in one write; a record named twice takes its last line.
    std::map<InstrumentKey, Calibration> changes;
    // Assigning through the key is what lets a later line replace an earlier one. The calibration
    // is moved out, so `records` must not be read after this loop.
    for (CalibrationRecord& record : records) changes[record.key] = std::move(record.calibration);
    CCalibStore store;
    if (int code = OpenStore(store, options)) return code;
    if (FAILED(store.Commit(changes))) return Failure(store.LastError());
    // Counts distinct keys, not lines: three lines of which two share type, number and probe
    // report 2.
    std::cout << "imported " << changes.size() << " calibrations\n";
    return kExitOk;
}

// Options may stand before, between or after the operands, and a repeated one keeps its last
// value. False means that no command was given or that an option lacks its value.
bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        std::string* value = argument == "--store"   ? &options.store
                             : argument == "--probe" ? &options.probe
                                                     : nullptr;
        // Anything that is not a known option is kept as an operand, even with a leading dash.
        // `set` depends on this for negative coefficients such as -1.5; a misspelt option ends up
        // as a wrong command or a surplus operand.
        if (!value) {
            options.arguments.push_back(argument);
            continue;
        }
        // Steps onto the value, which is taken whatever it looks like: `--store --probe` names a
        // store "--probe".
        if (++i == argc) return false;
        *value = argv[i];
    }
    return !options.arguments.empty();
}

int Run(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) return Usage();
    const std::string& command = options.arguments[0];
    // Help that was asked for goes to standard output with status 0, unlike the same text printed
    // by Usage.
    if ((command == "--help" || command == "-h" || command == "help") && options.arguments.size() == 1) {
        std::cout << kUsage;
        return kExitOk;
    }
    // A wrong operand count fails the condition here and falls through to the final Usage(); the
    // commands from `show` on check their own counts.
    if (command == "register" && options.arguments.size() <= 2) return Register(options);
    if (command == "unregister" && options.arguments.size() == 1) return Unregister();
    if (command == "status" && options.arguments.size() == 1) return Status();
    if (command == "list" && options.arguments.size() == 1) return List(options);
    if (command == "show") return Show(options);
    if (command == "set") return Set(options);
    if (command == "export") return Export(options);
    if (command == "import") return Import(options);
    return Usage();
}

}  // namespace
}  // namespace calibr

int main(int argc, char** argv) { return calibr::Run(argc, argv); }
