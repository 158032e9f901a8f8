#include "measure/calib_info_text.h"

#include <charconv>
#include <initializer_list>

namespace kl58 {
namespace {

constexpr int G_PRECISION = 6;     // %g's default number of significant digits

constexpr std::string_view kDateLine = "; Дата калибровки каверномера %s";
constexpr std::string_view kMetrology = "\nКалибровка в метрологии";
constexpr std::string_view kTyped = "\nРучной ввод коэффициентов";
constexpr std::string_view kBody =
    "%s\nRi = ai*ri + bi\nКалибровочные коэффициенты:\n"
    "Для r1: a1 = %g, b1 = %g\nДля r2: a2 = %g, b2 = %g\n"
    "Для r3: a3 = %g, b3 = %g\nДля r4: a4 = %g, b4 = %g";

// %g as the "C" locale writes it. The host's toolkit sets the process's numeric locale from the
// environment, where the decimal point may be a comma; this conversion never looks at it.
void AppendG(double value, std::string& out)
{
    char text[32];  // "-1.23457e-308": far less
    const std::to_chars_result r =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, G_PRECISION);
    out.append(text, r.ptr);
}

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
    std::string prefix;
    if (dateValid) prefix = Fill(kDateLine, dateText, {});
    if (kind != CALIB_KIND_NONE) prefix += kind == CALIB_KIND_TYPED ? kTyped : kMetrology;
    return Fill(kBody, prefix,
                {c.a[0], c.b[0], c.a[1], c.b[1], c.a[2], c.b[2], c.a[3], c.b[3]});
}

}  // namespace kl58
