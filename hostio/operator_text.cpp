#include "hostio/operator_text.h"

#include <cstddef>

namespace kl58::host {
namespace {

// Places are %1..%99: a third digit belongs to the text.
constexpr size_t MAX_PLACE_DIGITS = 2;
constexpr size_t DECIMAL_BASE = 10;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A form split at its places: the text before each place and after the last, and the places' numbers.
struct FormPieces {
    std::vector<std::string> literals;  // one more than the places
    std::vector<size_t> places;         // 1-based
};

FormPieces Split(const std::string& form)
{
    FormPieces f;
    f.literals.emplace_back();
    for (size_t i = 0; i < form.size(); ++i) {
        size_t end = i + 1;
        size_t place = 0;
        while (form[i] == '%' && end < form.size() && end - i <= MAX_PLACE_DIGITS && IsDigit(form[end])) {
            place = place * DECIMAL_BASE + static_cast<size_t>(form[end] - '0');
            ++end;
        }
        if (place == 0) {
            f.literals.back() += form[i];
            continue;
        }
        f.places.push_back(place);
        f.literals.emplace_back();
        i = end - 1;
    }
    return f;
}

// Whether `text` from `at` on is the form from its place `k` on (the text before that place taken
// already); `captured` gets each place's words, the shortest that do (so "%1: %2" takes the first
// colon).
bool MatchFrom(const std::string& text, size_t at, const FormPieces& f, size_t k, std::vector<std::string>& captured)
{
    // A form without places: its text, taken already, is all there is.
    if (k == f.places.size()) return at == text.size();
    const std::string& next = f.literals[k + 1];
    if (k + 1 == f.places.size()) {
        // The last place takes what lies before the form's tail.
        if (text.size() < at + 1 + next.size() || text.compare(text.size() - next.size(), next.size(), next) != 0) {
            return false;
        }
        captured[k] = text.substr(at, text.size() - next.size() - at);
        return true;
    }
    for (size_t end = at + 1; end <= text.size(); ++end) {
        end = next.empty() ? end : text.find(next, end);
        if (end == std::string::npos) return false;
        captured[k] = text.substr(at, end - at);
        if (MatchFrom(text, end + next.size(), f, k + 1, captured)) return true;
    }
    return false;
}

}  // namespace

OperatorText OperatorText::Say(const char* source)
{
    OperatorText t;
    t.m_source = source;
    return t;
}

OperatorText OperatorText::Verbatim(std::string text)
{
    OperatorText t;
    t.m_verbatim = std::move(text);
    return t;
}

OperatorText OperatorText::Recognised(const std::string& text, std::span<const char* const> forms)
{
    for (const char* form : forms) {
        const FormPieces f = Split(form);
        if (text.compare(0, f.literals[0].size(), f.literals[0]) != 0) continue;
        std::vector<std::string> captured(f.places.size());
        if (!MatchFrom(text, f.literals[0].size(), f, 0, captured)) continue;
        OperatorText t = Say(form);
        t.m_args.resize(f.places.size());
        for (size_t i = 0; i < f.places.size() && f.places[i] <= t.m_args.size(); ++i) {
            // Shorter than the whole, so the look goes down to words no form gives.
            t.m_args[f.places[i] - 1] = captured[i].size() < text.size() ? Recognised(captured[i], forms) : Verbatim(captured[i]);
        }
        // A form whose places are not 1..n in some order does not give the text back.
        if (t.English() == text) return t;
    }
    return Verbatim(text);
}

std::string OperatorText::Fill(const std::string& source, const std::vector<std::string>& pieces)
{
    const FormPieces f = Split(source);
    std::string out = f.literals[0];
    for (size_t i = 0; i < f.places.size(); ++i) {
        const size_t place = f.places[i];
        // A place with nothing given for it stays as written.
        out += place <= pieces.size() ? pieces[place - 1] : "%" + std::to_string(place);
        out += f.literals[i + 1];
    }
    return out;
}

std::string OperatorText::English() const
{
    if (!m_source) return m_verbatim;
    std::vector<std::string> pieces;
    pieces.reserve(m_args.size());
    for (const OperatorText& arg : m_args) pieces.push_back(arg.English());
    return Fill(m_source, pieces);
}

OperatorError::OperatorError(OperatorText text) : std::runtime_error(text.English()), m_text(std::move(text)) {}

OperatorText TextOf(const std::exception& e)
{
    if (const auto* told = dynamic_cast<const OperatorError*>(&e)) return told->Text();
    return OperatorText::Verbatim(e.what());
}

OperatorText TextOf(const std::exception_ptr& e)
{
    if (!e) return {};
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& failure) {
        return TextOf(failure);
    } catch (...) {
        return OperatorText::Say("an unknown error");
    }
}

}  // namespace kl58::host
