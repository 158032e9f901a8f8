#include "kl58platform/code_page.h"

#include <iconv.h>

#include <cerrno>

namespace kl58::platform {
namespace {

// One converter per direction and thread, opened on first use: opening one costs far more than
// converting a short text.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (Valid()) iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool Valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t Handle()
    {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
        return m_cd;
    }

private:
    iconv_t m_cd;
};

// Converts through iconv in one pass; the output grows as needed. Output is raw bytes of the
// target encoding, collected in a std::basic_string of the target's unit type.
template <typename Out>
bool Convert(Converter& converter, const void* input, size_t inputBytes, Out& out)
{
    out.clear();
    if (!converter.Valid()) return false;
    iconv_t cd = converter.Handle();

    std::string buffer(inputBytes * 4 + 16, '\0');
    char* in = const_cast<char*>(static_cast<const char*>(input));
    size_t inLeft = inputBytes;
    size_t used = 0;
    bool ok = true;
    while (inLeft > 0) {
        char* dst = buffer.data() + used;
        size_t dstLeft = buffer.size() - used;
        size_t rc = iconv(cd, &in, &inLeft, &dst, &dstLeft);
        used = buffer.size() - dstLeft;
        if (rc != static_cast<size_t>(-1)) continue;
        if (errno == E2BIG) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        ok = false;  // EILSEQ or EINVAL: not valid in its encoding, or not representable
        break;
    }
    if (!ok) return false;
    using Unit = typename Out::value_type;
    out.assign(reinterpret_cast<const Unit*>(buffer.data()), used / sizeof(Unit));
    return true;
}

template <typename Out>
bool Checked(bool converted, Out& out)
{
    if (!converted) out.clear();
    return converted;
}

}  // namespace

bool Utf8ToCp1251(std::string_view utf8, std::string& out)
{
    thread_local Converter converter("CP1251", "UTF-8");
    return Checked(Convert(converter, utf8.data(), utf8.size(), out), out);
}

bool Cp1251ToUtf8(std::string_view cp1251, std::string& out)
{
    thread_local Converter converter("UTF-8", "CP1251");
    return Checked(Convert(converter, cp1251.data(), cp1251.size(), out), out);
}

bool Cp1251ToUtf16(std::string_view cp1251, std::u16string& out)
{
    thread_local Converter converter("UTF-16LE", "CP1251");
    return Checked(Convert(converter, cp1251.data(), cp1251.size(), out), out);
}

bool Utf16ToCp1251(std::u16string_view utf16, std::string& out)
{
    thread_local Converter converter("CP1251", "UTF-16LE");
    return Checked(Convert(converter, utf16.data(), utf16.size() * sizeof(char16_t), out), out);
}

std::string Cp1251(std::string_view utf8)
{
    std::string out;
    Utf8ToCp1251(utf8, out);
    return out;
}

std::string Utf8(std::string_view cp1251)
{
    std::string out;
    Cp1251ToUtf8(cp1251, out);
    return out;
}

}  // namespace kl58::platform
