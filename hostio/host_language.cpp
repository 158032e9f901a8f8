#include "hostio/host_language.h"

#include <cstdlib>

namespace kl58::host {

HostLanguage LanguageOfEnvironment()
{
    // The order in which the C library itself looks for the language of messages.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            return std::string_view(value).starts_with("ru") ? HostLanguage::Russian : HostLanguage::English;
        }
    }
    return HostLanguage::English;
}

bool ParseHostLanguage(std::string_view text, HostLanguage& out)
{
    if (text == "ru") {
        out = HostLanguage::Russian;
    } else if (text == "en") {
        out = HostLanguage::English;
    } else {
        return false;
    }
    return true;
}

}  // namespace kl58::host
