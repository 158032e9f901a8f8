/*
 * Writes a locale source, has localedef compile it into a scratch folder, and offers scoped
 * switches for the locale and the environment. The result is built once and shared; an empty name
 * in it means there is no usable locale, and a switch to it then reports failure through ok(). The
 * scoped objects save the old value first and put it back on destruction, so nested ones must end
 * in reverse order.
 */
#include "support/fixture_locale.h"

#include <stdlib.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/scratch_folder.h"

namespace kl58::test {
namespace {

namespace fs = std::filesystem;

// Serves as both the compiled folder's name and the name given to setlocale, which looks for that
// folder under LOCPATH.
constexpr const char* FIXTURE_NAME = "kl58test.UTF-8";

std::string LocaleSource()
{
    // Only the two categories the tests switch; localedef -c writes them despite the others
    // missing.
    return std::string("escape_char /\ncomment_char %\n"
                       "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \"\"\ngrouping -1\n"
                       "END LC_NUMERIC\n"
                       "LC_TIME\n"
                       "abday \"Sun\";\"Mon\";\"Tue\";\"Wed\";\"Thu\";\"Fri\";\"Sat\"\n"
                       "day \"Sunday\";\"Monday\";\"Tuesday\";\"Wednesday\";\"Thursday\";"
                       "\"Friday\";\"Saturday\"\n"
                       "abmon \"Jan\";\"Feb\";\"Mar\";\"Apr\";\"May\";\"Jun\";\"Jul\";\"Aug\";"
                       "\"Sep\";\"Oct\";\"Nov\";\"Dec\"\n"
                       "mon \"January\";\"February\";\"March\";\"April\";\"May\";\"June\";"
                       "\"July\";\"August\";\"September\";\"October\";\"November\";\"December\"\n"
                       "d_t_fmt \"%a %b %e %H:%M:%S %Y\"\n"
                       "d_fmt \"") +
           FIXTURE_DATE_FORMAT + "\"\nt_fmt \"" + FIXTURE_TIME_FORMAT +
           "\"\nt_fmt_ampm \"%I:%M:%S %p\"\nam_pm \"AM\";\"PM\"\nEND LC_TIME\n";
}

struct Compiled {
    ScratchFolder scratch{"kl58-locale"};
    FixtureLocale locale;

    Compiled()
    {
        if (scratch.folder.empty()) return;
        locale.folder = scratch.folder.string();
        const fs::path source = fs::path(locale.folder) / "source";
        // The temporary stream closes at the end of this statement, so the text is on file before
        // localedef reads it.
        std::ofstream(source) << LocaleSource();
        const fs::path target = fs::path(locale.folder) / FIXTURE_NAME;
        // The target holds a slash, which makes localedef write a folder there instead of adding
        // to the system's locale archive.
        const std::string command = "localedef --quiet -c -f UTF-8 -i '" + source.string() +
                                    "' '" + target.string() + "' >/dev/null 2>&1";
        // The exit status only says whether there were warnings; the compiled files tell.
        [[maybe_unused]] const int status = std::system(command.c_str());
        if (fs::exists(target / "LC_TIME") && fs::exists(target / "LC_NUMERIC")) {
            locale.name = FIXTURE_NAME;
        }
    }
};

}  // namespace

const FixtureLocale& GetFixtureLocale()
{
    // A local static is initialised once even when threads race to the first call, and the
    // returned reference stays valid until exit.
    static const Compiled compiled;
    return compiled.locale;
}

ScopedEnvironment::ScopedEnvironment(const char* name, const std::string& value) : m_name(name)
{
    const char* previous = std::getenv(name);
    m_wasSet = previous != nullptr;
    // Copied now, because setenv may invalidate the pointer from getenv. The separate flag tells a
    // variable set to empty from one not set.
    if (previous) m_previous = previous;
    setenv(name, value.c_str(), 1);
}

ScopedEnvironment::~ScopedEnvironment()
{
    if (m_wasSet) {
        setenv(m_name, m_previous.c_str(), 1);
    } else {
        unsetenv(m_name);
    }
}

ScopedLocale::ScopedLocale(int category, const std::string& name)
    : m_category(category), m_previous(std::setlocale(category, nullptr))
{
    // An empty name would make setlocale take the locale from the environment, so it counts as
    // failure.
    m_ok = !name.empty() && std::setlocale(category, name.c_str()) != nullptr;
}

// The locale's files are read while it is set, so LOCPATH is needed for that moment only (while it
// is set, setlocale looks nowhere else).
ScopedLocale::ScopedLocale(int category, const FixtureLocale& fixture)
    : m_category(category), m_previous(std::setlocale(category, nullptr))
{
    if (fixture.name.empty()) return;
    const ScopedEnvironment path("LOCPATH", fixture.folder);
    m_ok = std::setlocale(category, fixture.name.c_str()) != nullptr;
}

ScopedLocale::~ScopedLocale()
{
    std::setlocale(m_category, m_previous.c_str());
}

}  // namespace kl58::test
