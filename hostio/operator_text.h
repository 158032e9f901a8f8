// A text for the operator that the terminal prints in English and the console shows in the crew's
// language: an English source with the places %1..%n and what goes in each place, either given as
// it is (a path, a number already written with the decimal point, the driver's or the system's own
// words) or itself a text for the operator, so that "line lost at %1 (%2)" carries its reason
// translated too. The terminal's messages stay English, word for word, whatever the language.
//
// A source is a string literal marked for the translation: OperatorText::Say("…"), or
// OperatorText::Form("…") where a table keeps it (the translation tools take both for translating
// calls of the "OperatorText" context, see KL58_LUPDATE_OPTIONS in hostio/CMakeLists.txt). Its
// translation is looked up when the text is shown, in the language the host installed then (see
// hostio/translation.h). All but Shown() is plain C++, without Qt, so that the recording's reader
// builds alone (the fuzz targets).
#pragma once

#include <concepts>
#include <exception>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class QString;

// Names a class's translation context for the translation tools (as Q_DECLARE_TR_FUNCTIONS does);
// the compiler sees nothing.
#define KL58_TEXT_CONTEXT(context)

namespace kl58::host {

class OperatorText {
    KL58_TEXT_CONTEXT(OperatorText)

public:
    OperatorText() = default;
    // `source` is a string literal, marked as above: it is kept, not copied.
    static OperatorText Say(const char* source);
    // A source as a table keeps it, marked for the translation.
    static constexpr const char* Form(const char* source) { return source; }
    // Shown as it is in either language.
    static OperatorText Verbatim(std::string text);
    // The text as the first of `forms` (sources as Say takes them) that gives it word for word,
    // each place taken as it is unless it is itself one of the forms; the text as it is when none
    // does. For the words of another program, such as the tool's report, that come as plain text.
    static OperatorText Recognised(const std::string& text, std::span<const char* const> forms);

    // The next place, %1 first: another text for the operator, or words given as they are.
    template <typename Value>
    OperatorText& Arg(Value&& value) &
    {
        m_args.push_back(Piece(std::forward<Value>(value)));
        return *this;
    }
    template <typename Value>
    OperatorText Arg(Value&& value) &&
    {
        m_args.push_back(Piece(std::forward<Value>(value)));
        return std::move(*this);
    }

    // The text as the terminal prints it.
    std::string English() const;
    // The text in the language installed, as the console shows it (hostio/operator_text_shown.cpp).
    QString Shown() const;
    bool Empty() const { return !m_source && m_verbatim.empty(); }

private:
    static OperatorText Piece(OperatorText text) { return text; }
    static OperatorText Piece(std::string text) { return Verbatim(std::move(text)); }
    static OperatorText Piece(const char* text) { return Verbatim(text); }
    template <std::integral Number>
        requires(!std::same_as<Number, bool> && !std::same_as<Number, char>)
    static OperatorText Piece(Number n)
    {
        return Verbatim(std::to_string(n));
    }

    // `source` with each place %k (k <= pieces) replaced by pieces[k - 1], in one pass.
    static std::string Fill(const std::string& source, const std::vector<std::string>& pieces);

    const char* m_source = nullptr;  // null: m_verbatim is the text
    std::string m_verbatim;
    std::vector<OperatorText> m_args;
};

// A failure told to the operator: what() is the English text, Text() the text to show.
class OperatorError : public std::runtime_error {
public:
    explicit OperatorError(OperatorText text);
    // A text of no translation, shown as it is.
    explicit OperatorError(const std::string& text) : OperatorError(OperatorText::Verbatim(text)) {}
    explicit OperatorError(const char* text) : OperatorError(OperatorText::Verbatim(text)) {}
    const OperatorText& Text() const { return m_text; }

private:
    OperatorText m_text;
};

// What a failure says to the operator: an OperatorError's text, or what() as it is.
OperatorText TextOf(const std::exception& e);
// The same of a failure caught as a pointer (null: nothing failed; not an exception: said so).
OperatorText TextOf(const std::exception_ptr& e);

}  // namespace kl58::host
