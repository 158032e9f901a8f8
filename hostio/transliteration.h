// Texts for files that must stay readable by any reader: Russian written in Latin letters with a
// fixed table (the ICAO table used in travel documents: Ж Zh, Х Kh, Ц Ts, Щ Shch, Ъ Ie, Ь dropped,
// Ю Iu, Я Ia), or, where a reader is known to expect it, the same text in code page 1251.
// Either way only printable characters come out: control characters become blanks, and what the
// target cannot hold becomes '?'.
#pragma once

#include <string>
#include <string_view>

namespace kl58::host {

enum class TextEncoding {
    Ascii,   // printable ASCII, Cyrillic transliterated
    Cp1251,  // printable ASCII and the letters of code page 1251
};

// `utf8` in, printable ASCII out. A capital that becomes two or more letters is written in capitals
// when the letter after it (or, at the end of a word, before it) is a capital too: "ЩИТ" SHCHIT,
// "Щит" Shchit.
std::string TransliterateToAscii(std::string_view utf8);

// `utf8` in, printable code page 1251 out.
std::string ToPrintableCp1251(std::string_view utf8);

std::string EncodeText(std::string_view utf8, TextEncoding encoding);

}  // namespace kl58::host
