// kl58r-settings: shows and edits the per-user settings store for an operator or a support
// engineer. Reading is the default; a change needs a flag that says so.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "kl58platform/code_page.h"
#include "kl58platform/settings_store.h"

namespace {

using namespace kl58::platform;

constexpr int EXIT_FAILED = 1;  // the store answered with an error
constexpr int EXIT_USAGE = 2;   // the command line was not understood or not allowed

constexpr char HELP[] =
    "Usage:\n"
    "  kl58r-settings [--list] [KEY]          list KEY (the whole store when omitted) with its\n"
    "                                         values and everything below it\n"
    "  kl58r-settings KEY NAME                print the value NAME of KEY\n"
    "  kl58r-settings --read KEY [NAME]       the same; without NAME the key's default value\n"
    "  kl58r-settings --write KEY NAME TEXT   store TEXT as the plain string value NAME of KEY,\n"
    "                                         creating the key when it is missing\n"
    "  kl58r-settings --delete KEY NAME       delete the value NAME of KEY\n"
    "  kl58r-settings --help                  show this text\n"
    "\n"
    "Shows and edits the per-user settings store of the caliper driver, the file\n"
    "${XDG_CONFIG_HOME:-$HOME/.config}/kl58r/registry.sqlite. KEY is a path with\n"
    "components separated by one backslash, for example 'Software\\Корвел\\Vesk\\Kl_58R'\n"
    "(quote it for the shell). Key paths and value names are matched without regard to\n"
    "letter case; an empty NAME ('') is the key's default value.\n"
    "\n"
    "Values are shown by type: strings as text, raw bytes in hexadecimal, 32-bit numbers\n"
    "in decimal. Texts on the command line are UTF-8 and are stored in code page 1251;\n"
    "a written string has no terminating NUL.\n"
    "\n"
    "Nothing is changed without --write or --delete. A store file that is damaged or is\n"
    "not a settings store is reported and left as it is.\n"
    "\n"
    "Exit status: 0 done, 1 the store reported an error, 2 the command line was wrong.\n";

// Prints whatever SettingsLastError() says at the time of the call and returns exit status 1, so a
// command can end with `return Failed();`. The text goes to stderr, which keeps stdout for values
// and listings.
int Failed()
{
    std::fprintf(stderr, "kl58r-settings: %s\n", SettingsLastError().c_str());
    return EXIT_FAILED;
}

// For a command line that is refused. main() makes these returns before it calls a command, so
// exit status 2 also means that this run has not touched the store.
int Usage(const std::string& message)
{
    std::fprintf(stderr, "kl58r-settings: %s\nTry 'kl58r-settings --help'.\n", message.c_str());
    return EXIT_USAGE;
}

// Code page 1251 text for the terminal. The one byte 1251 leaves undefined becomes U+FFFD, so
// that a stray byte in stored data still shows.
std::string ForTerminal(std::string_view cp1251)
{
    // The whole text is converted in one go when it can be. One undefined byte makes that fail,
    // and the text is then converted byte by byte, which works because code page 1251 uses one
    // byte per character. For example, 'A', 0x98, 'B' comes out as A, U+FFFD, B.
    std::string out;
    if (Cp1251ToUtf8(cp1251, out)) return out;
    // The failed attempt may have left part of its output here; without the clear that part would
    // be shown twice.
    out.clear();
    for (char c : cp1251) {
        std::string one;
        out += Cp1251ToUtf8(std::string_view(&c, 1), one) ? one : "\uFFFD";
    }
    return out;
}

// `what` names the operand in the message, for example "key path". `error` is written only on
// failure, and `cp1251` is to be used only after a true result.
bool FromTerminal(const char* utf8, const char* what, std::string& cp1251, std::string& error)
{
    if (Utf8ToCp1251(utf8, cp1251)) return true;
    error = std::string("the ") + what + " '" + utf8 + "' holds a character that code page 1251 cannot hold";
    return false;
}

// One value as read from the store, filled by FetchValue() or QueryValue(). `data` holds the raw
// bytes; Readable() decides from `type` how to show them.
struct Value {
    std::string name;  // code page 1251
    uint32_t type = 0;
    std::vector<uint8_t> data;
};

std::string TypeName(uint32_t type)
{
    switch (type) {
    case SETTINGS_STRING: return "string";
    case SETTINGS_EXPAND_STRING: return "expandable string";
    case SETTINGS_BINARY: return "bytes";
    case SETTINGS_DWORD: return "dword";
    // A type without a name here is still listed, with its number: 11 gives "type 11", and
    // Readable() shows its data in hexadecimal.
    default: return "type " + std::to_string(type);
    }
}

// Two lower-case digits per byte with a space between bytes: 0x0A, 0xFF gives "0a ff", and empty
// data gives an empty string. The four chars of `byte` are just enough for the space, two digits
// and the NUL.
std::string Hex(const std::vector<uint8_t>& data)
{
    std::string out;
    char byte[4];
    for (uint8_t b : data) {
        std::snprintf(byte, sizeof byte, out.empty() ? "%02x" : " %02x", b);
        out += byte;
    }
    return out;
}

// The data as an operator reads it. Strings lose one terminating NUL, if they were written with it.
std::string Readable(const Value& v)
{
    switch (v.type) {
    case SETTINGS_STRING:
    case SETTINGS_EXPAND_STRING: {
        std::string_view text(reinterpret_cast<const char*>(v.data.data()), v.data.size());
        if (!text.empty() && text.back() == '\0') text.remove_suffix(1);
        return ForTerminal(text);
    }
    case SETTINGS_DWORD:
        if (v.data.size() == sizeof(uint32_t)) {
            uint32_t n = 0;
            // The number is stored with its lowest byte first, whatever the byte order of the
            // machine: 2C 01 00 00 gives 0x2C + 0x100 = 300. The cast comes before the shift
            // because a uint8_t would be promoted to a signed int, which a shift by 24 can
            // overflow.
            for (size_t i = 0; i < sizeof n; ++i) n |= static_cast<uint32_t>(v.data[i]) << (8 * i);
            return std::to_string(n);
        }
        // A dword whose data is not exactly four bytes is shown as raw bytes, not as a number made
        // from part of them.
        [[fallthrough]];
    default:
        return Hex(v.data);
    }
}

// Fetches with a size query first; a writer in another process may grow the value between the
// two calls, so a value that no longer fits is asked for again.
int32_t FetchValue(SettingsKey* key, uint32_t index, Value& v)
{
    for (;;) {
        uint32_t nameChars = 0, dataBytes = 0;
        // With null buffers the call reports sizes only. An index past the last value ends here
        // with SETTINGS_NO_MORE_ITEMS, which ListKey() takes as the normal end.
        if (int32_t st = SettingsEnumValue(key, index, nullptr, &nameChars, nullptr, nullptr, &dataBytes)) return st;
        std::string name(nameChars + 1, '\0');
        v.data.assign(dataBytes, 0);
        // The size query counts the name without its NUL, but the capacity passed in must include
        // it: a name of 4 characters needs a buffer of 5. After the second call nameChars is the
        // bare length again, so the resize below drops the NUL.
        nameChars += 1;
        const int32_t st = SettingsEnumValue(key, index, name.data(), &nameChars, &v.type, v.data.data(), &dataBytes);
        if (st == SETTINGS_MORE_DATA) continue;
        if (st) return st;
        name.resize(nameChars);
        v.name = std::move(name);
        // The value may also have shrunk since the size query; the cut removes the zero bytes left
        // over from the larger size.
        v.data.resize(dataBytes);
        return SETTINGS_OK;
    }
}

// Looks a value up by name with the same two calls and retry as FetchValue(). An empty name asks
// for the key's default value. On an error `v` may be partly filled, so its content counts only
// after SETTINGS_OK.
int32_t QueryValue(SettingsKey* key, const std::string& name, Value& v)
{
    for (;;) {
        uint32_t dataBytes = 0;
        if (int32_t st = SettingsQueryValue(key, name.c_str(), nullptr, nullptr, &dataBytes)) return st;
        v.data.assign(dataBytes, 0);
        const int32_t st = SettingsQueryValue(key, name.c_str(), &v.type, v.data.data(), &dataBytes);
        if (st == SETTINGS_MORE_DATA) continue;
        if (st) return st;
        v.name = name;
        v.data.resize(dataBytes);
        return SETTINGS_OK;
    }
}

// The counterpart of FetchValue() for the names of subkeys. `name` is the last path component
// alone; ListKey() joins it to the parent's path.
int32_t FetchSubkey(SettingsKey* key, uint32_t index, std::string& name)
{
    for (;;) {
        uint32_t nameChars = 0;
        if (int32_t st = SettingsEnumKey(key, index, nullptr, &nameChars)) return st;
        name.assign(nameChars + 1, '\0');
        nameChars += 1;
        const int32_t st = SettingsEnumKey(key, index, name.data(), &nameChars);
        if (st == SETTINGS_MORE_DATA) continue;
        if (st) return st;
        name.resize(nameChars);
        return SETTINGS_OK;
    }
}

// Prints the key at `path` (1251) and everything below it. False after an error of the store.
bool ListKey(const std::string& path)
{
    SettingsKey* key = nullptr;
    if (SettingsOpenKey(path.c_str(), &key)) return false;
    // Values and subkey names are all collected before anything is printed. The key can then be
    // closed before the recursion, so a deep tree does not hold one open key per level, and a key
    // that cannot be read in full prints nothing of its own.
    std::vector<Value> values;
    int32_t st = SETTINGS_OK;
    // Runs until FetchValue() returns something other than SETTINGS_OK, be it the end of the
    // values or an error.
    for (uint32_t i = 0; st == SETTINGS_OK; ++i) {
        Value v;
        if ((st = FetchValue(key, i, v)) == SETTINGS_OK) values.push_back(std::move(v));
    }
    std::vector<std::string> subkeys;
    // The normal end of the values becomes SETTINGS_OK, so that the subkey loop starts. A real
    // error is carried over instead: the loop is skipped, the key is still closed, and the check
    // after it returns false.
    int32_t subStatus = st == SETTINGS_NO_MORE_ITEMS ? SETTINGS_OK : st;
    for (uint32_t i = 0; subStatus == SETTINGS_OK; ++i) {
        std::string name;
        if ((subStatus = FetchSubkey(key, i, name)) == SETTINGS_OK) subkeys.push_back(std::move(name));
    }
    SettingsCloseKey(key);
    if (subStatus != SETTINGS_NO_MORE_ITEMS) return false;

    // The root is shown only when it holds values of its own.
    if (!path.empty() || !values.empty()) std::printf("[%s]\n", path.empty() ? "(root)" : ForTerminal(path).c_str());
    for (const Value& v : values) {
        const std::string name = v.name.empty() ? "(default)" : ForTerminal(v.name);
        const bool text = v.type == SETTINGS_STRING || v.type == SETTINGS_EXPAND_STRING;
        std::printf("  %s (%s) = %s%s%s\n", name.c_str(), TypeName(v.type).c_str(), text ? "\"" : "",
                    Readable(v).c_str(), text ? "\"" : "");
    }
    // Subkeys are listed depth first. Below the root the name stands alone, as a path has no
    // leading backslash: "Software" first, then "Software\Корвел". The first failure ends the
    // whole listing; what was printed before it stays on the terminal.
    for (const std::string& name : subkeys)
        if (!ListKey(path.empty() ? name : path + '\\' + name)) return false;
    return true;
}

// Tests only that something stands at the store's path. Whether it is a usable store shows when a
// key is opened.
bool StoreExists()
{
    struct stat info {};
    return stat(SettingsStorePath().c_str(), &info) == 0;
}

// An absent store is a normal answer here, with exit status 0, whereas Read() treats it as a
// failure because it has no value to give. An empty `path` lists from the root.
int List(const std::string& path)
{
    // Looking must not create a store where there is none.
    if (!StoreExists()) {
        std::printf("The settings store \u201C%s\u201D does not exist yet.\n", SettingsStorePath().c_str());
        return 0;
    }
    std::printf("Store: %s\n", SettingsStorePath().c_str());
    return ListKey(path) ? 0 : Failed();
}

int Read(const std::string& path, const std::string& name)
{
    if (!StoreExists()) {
        // Goes to stderr, so that a script capturing stdout does not take the message for the
        // value.
        std::fprintf(stderr, "kl58r-settings: the settings store \u201C%s\u201D does not exist yet.\n",
                     SettingsStorePath().c_str());
        return EXIT_FAILED;
    }
    SettingsKey* key = nullptr;
    if (SettingsOpenKey(path.c_str(), &key)) return Failed();
    Value v;
    // The status is kept in `st` so that the key is closed on success and on failure alike before
    // the result is judged.
    const int32_t st = QueryValue(key, name, v);
    SettingsCloseKey(key);
    if (st) return Failed();
    // Prints the bare value, without the name, type and quotes that ListKey() adds.
    std::printf("%s\n", Readable(v).c_str());
    return 0;
}

// Stores the text by its length without the NUL: "abc" takes 3 bytes and an empty text takes 0.
// All three strings are expected in code page 1251 already; main() converts them.
int Write(const std::string& path, const std::string& name, const std::string& text)
{
    SettingsKey* key = nullptr;
    if (SettingsCreateKey(path.c_str(), &key)) return Failed();
    const int32_t st = SettingsSetValue(key, name.c_str(), SETTINGS_STRING,
                                        reinterpret_cast<const uint8_t*>(text.data()),
                                        static_cast<uint32_t>(text.size()));
    SettingsCloseKey(key);
    return st ? Failed() : 0;
}

// Opens the key instead of creating it, so a mistyped path is reported as an error and does not
// leave a new empty key behind. Only the value is deleted; the key stays.
int Delete(const std::string& path, const std::string& name)
{
    SettingsKey* key = nullptr;
    if (SettingsOpenKey(path.c_str(), &key)) return Failed();
    const int32_t st = SettingsDeleteValue(key, name.c_str());
    SettingsCloseKey(key);
    return st ? Failed() : 0;
}

}  // namespace

// Works in stages: parse the arguments, settle the action, check the number of operands, convert
// them to code page 1251, then run one command. No command starts before every check has passed,
// so a refused command line changes nothing.
int main(int argc, char** argv)
{
    std::string_view action;
    std::vector<const char*> operands;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Acts as soon as it is reached, so an unknown option further left is reported first,
        // while one further right is not looked at.
        if (arg == "--help" || arg == "-h") {
            std::fputs(HELP, stdout);
            return 0;
        }
        if (arg == "--list" || arg == "--read" || arg == "--write" || arg == "--delete") {
            // Repeating the same flag is allowed; two different ones are refused, so that neither
            // silently wins.
            if (!action.empty() && action != arg) return Usage("choose one of --list, --read, --write and --delete");
            action = arg;
        } else if (arg == "--") {
            // Everything after "--" is an operand, even with a leading dash. This is how such a
            // text can be stored: --write KEY NAME -- -5.
            operands.insert(operands.end(), argv + i + 1, argv + argc);
            break;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return Usage("unknown option '" + std::string(arg) + "'");
        } else {
            // A lone "-" and an empty argument also arrive here. The empty one has a meaning: as
            // NAME it is the default value, as KEY it is the root.
            operands.push_back(argv[i]);
        }
    }

    // Three operands without a flag look like a write; nothing is changed without --write.
    if (action.empty()) {
        if (operands.size() == 3) return Usage("writing a value needs --write; nothing was changed");
        // Two operands read a value; none or one list. Four or more also become a list here and
        // are then refused by the count check below.
        action = operands.size() == 2 ? "--read" : "--list";
    }
    const size_t count = operands.size();
    // The last branch stands for --delete, the one action left by then.
    const bool fits = action == "--list"     ? count <= 1
                      : action == "--read"   ? count == 1 || count == 2
                      : action == "--write"  ? count == 3
                                             : count == 2;
    if (!fits) return Usage("wrong number of operands for " + std::string(action));

    // Operands that were not given stay empty: `--read KEY` leaves `name` empty and so reads the
    // key's default value.
    std::string path, name, text, error;
    if (count > 0 && !FromTerminal(operands[0], "key path", path, error)) return Usage(error);
    if (count > 1 && !FromTerminal(operands[1], "value name", name, error)) return Usage(error);
    if (count > 2 && !FromTerminal(operands[2], "text", text, error)) return Usage(error);

    // The store's root holds keys only: a value needs a key to stand in.
    if ((action == "--write" || action == "--delete") && path.empty()) {
        return Usage(std::string(action) + " needs a key path: the KEY given is empty; nothing was changed");
    }

    if (action == "--list") return List(path);
    if (action == "--read") return Read(path, name);
    if (action == "--write") return Write(path, name, text);
    return Delete(path, name);
}
