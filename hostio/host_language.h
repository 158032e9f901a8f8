// The language of the host's own texts, as the command line or the environment asks for it.
// English is the source language; Russian comes from the translation built into the host (see
// hostio/translation.h). Plain C++: the option parser reads it without the toolkit.
#pragma once

#include <string_view>

namespace kl58::host {

enum class HostLanguage { English, Russian };

// The language the environment asks for: the first of LC_ALL, LC_MESSAGES and LANG that is set
// and not empty; Russian when it begins with "ru", English otherwise (and when none is set).
HostLanguage LanguageOfEnvironment();

// "ru" or "en"; false for anything else.
bool ParseHostLanguage(std::string_view text, HostLanguage& out);

}  // namespace kl58::host
