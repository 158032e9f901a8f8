// A locale of the tests' own, compiled with localedef into a fresh folder, so that the date text and
// the number format can be seen to follow the locale on a machine that has only "C" installed. Its
// date and time formats differ from "C" and hold Cyrillic, and a character that code page 1251
// lacks; its decimal point is a comma.
#pragma once

#include <string>

namespace kl58::test {

// The fixture's formats as the locale source states them (UTF-8).
inline constexpr const char* FIXTURE_DATE_FORMAT = "%d.%m.%Y г.";
inline constexpr const char* FIXTURE_TIME_FORMAT = "%H∶%M∶%S";
inline constexpr const char* FIXTURE_NOT_IN_CP1251 = "∶";  // U+2236 RATIO

struct FixtureLocale {
    std::string folder;  // the LOCPATH under which setlocale finds it
    std::string name;    // empty when localedef or its character maps are missing here
};

// Compiled on the first call (about half a second) and removed when the process ends.
const FixtureLocale& GetFixtureLocale();

// Sets one environment variable and restores its earlier value (or its absence) when it goes.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* m_name;
    bool m_wasSet;
    std::string m_previous;
};

// Switches one category of the process's locale and restores the previous one when it goes.
class ScopedLocale {
public:
    ScopedLocale(int category, const std::string& name);
    explicit ScopedLocale(int category, const FixtureLocale& fixture);
    ~ScopedLocale();
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

    bool ok() const { return m_ok; }

private:
    int m_category;
    std::string m_previous;
    bool m_ok = false;
};

}  // namespace kl58::test
