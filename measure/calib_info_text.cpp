#include "measure/calib_info_text.h"

#include <initializer_list>

#include "kl58platform/c_numbers.h"
#include "kl58platform/code_page.h"

namespace kl58 {
namespace {

constexpr int G_PRECISION = 6;     // %g's default number of significant digits

// The texts as the host receives them, in code page 1251, converted once from the UTF-8 sources.
struct Texts {
    std::string dateLine = platform::Cp1251("; Дата калибровки каверномера %s");
    std::string metrology = platform::Cp1251("\nКалибровка в метрологии");
    std::string typed = platform::Cp1251("\nРучной ввод коэффициентов");
    std::string body = platform::Cp1251(
        "%s\nRi = ai*ri + bi\nКалибровочные коэффициенты:\n"
        "Для r1: a1 = %g, b1 = %g\nДля r2: a2 = %g, b2 = %g\n"
        "Для r3: a3 = %g, b3 = %g\nДля r4: a4 = %g, b4 = %g");
};

const Texts& GetTexts()
{
    static const Texts texts;
    return texts;
}

// %g as the "C" locale writes it. The host's toolkit sets the process's numeric locale from the
// environment, where the decimal point may be a comma; this conversion never looks at it.
void AppendG(double value, std::string& out) { out += platform::NumberTextG(value, G_PRECISION); }

// Fills the format's one %s with `text` and its %g, in order, with `numbers`; the formats above
// hold no other conversion.
std::string Fill(std::string_view format, std::string_view text,
                 std::initializer_list<double> numbers)
{
    std::string out;
    const double* number = numbers.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == 's') {
                out += text;
                ++i;
                continue;
            }
            if (format[i + 1] == 'g' && number != numbers.end()) {
                AppendG(*number++, out);
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

}  // namespace

std::string BuildCalibInfoText(const CalibCoefficients& c, bool dateValid,
                               std::string_view dateText, uint8_t kind)
{
    const Texts& texts = GetTexts();
    std::string prefix;
    if (dateValid) prefix = Fill(texts.dateLine, dateText, {});
    if (kind != CALIB_KIND_NONE) prefix += kind == CALIB_KIND_TYPED ? texts.typed : texts.metrology;
    return Fill(texts.body, prefix,
                {c.a[0], c.b[0], c.a[1], c.b[1], c.a[2], c.b[2], c.a[3], c.b[3]});
}

}  // namespace kl58
