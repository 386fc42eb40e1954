/*
 * Turns a message text into a tree of MessagePart and checks such a tree against the parameters a
 * message declares. Parser moves one cursor forward through the text, with parseMessage and
 * parsePlaceholder calling each other for nested forms. It throws at the first fault, while
 * checkParts walks a finished tree and gathers problems in a list, so one run can report several.
 * messageTemplateProblems joins the two steps and turns a parse error into a list entry.
 */
#include "l10n/message_template.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <set>
#include <utility>

namespace mosalo {

namespace {

// Names are matched exactly, so "One" is unknown. Only plural forms are held to this list; a
// select case may have any name that parseName accepts.
constexpr std::array kPluralForms = { "zero", "one", "two", "few", "many", "other" };
// Deeper than any message needs; parsing, checking and formatting all recurse per level.
constexpr int kMaxPlaceholderNesting = 16;

MessagePart textPart(std::string text)
{
    MessagePart part;
    part.text = std::move(text);
    return part;
}

// Good for one parse: pos_ and depth_ start at zero and are not reset. Each parse method begins at
// pos_ and leaves it just behind what it consumed.
class Parser {
public:
    explicit Parser(const std::string &text)
        : text_(text)
    {
    }

    std::vector<MessagePart> parseAll()
    {
        auto parts = parseMessage();
        // parseMessage also stops at a "}" without consuming it. At the top level no placeholder
        // is waiting for that brace: "a}" stops at position 1 of 2 and fails here.
        if (pos_ < text_.size())
            fail("unmatched }");
        return parts;
    }

private:
    // Text and placeholders up to an unmatched "}" or the end.
    std::vector<MessagePart> parseMessage()
    {
        std::vector<MessagePart> parts;
        std::string literal;
        while (pos_ < text_.size() && text_[pos_] != '}') {
            if (text_[pos_] == '{') {
                // Flushing the literal first keeps the written order: "a{1}b" becomes text,
                // argument, text. The exchange also empties the literal for the text that follows.
                if (!literal.empty())
                    parts.push_back(textPart(std::exchange(literal, {})));
                parts.push_back(parsePlaceholder());
            } else {
                literal += text_[pos_++];
            }
        }
        if (!literal.empty())
            parts.push_back(textPart(std::move(literal)));
        return parts;
    }

    MessagePart parsePlaceholder()
    {
        // Counts open placeholders, not their total, since both returns lower it again. Sixteen
        // levels pass and the seventeenth throws, which bounds the recursion here and in the
        // functions that walk the tree later.
        if (++depth_ > kMaxPlaceholderNesting)
            fail("placeholders nested deeper than " + std::to_string(kMaxPlaceholderNesting)
                + " levels");
        expect('{');
        skipSpaces();
        MessagePart part;
        part.kind = MessagePart::Kind::argument;
        part.argument = parseNumber();
        skipSpaces();
        if (peek() == '}') {
            ++pos_;
            --depth_;
            return part;
        }
        expect(',');
        skipSpaces();
        const std::string kind = parseName();
        if (kind == "plural")
            part.kind = MessagePart::Kind::plural;
        else if (kind == "select")
            part.kind = MessagePart::Kind::select;
        else
            fail("unknown placeholder kind \"" + kind + "\"");
        skipSpaces();
        expect(',');
        skipSpaces();
        // At the end of the text peek() gives '\0', which is not "}", so the loop is entered and
        // atEnd() reports the unclosed placeholder.
        while (peek() != '}') {
            if (atEnd())
                fail("unclosed " + kind);
            MessageForm form;
            form.name = parseName();
            skipSpaces();
            expect('{');
            // Recurses for the form's content, which may hold further placeholders. The call
            // returns at a "}" or at the end, and the next expect tells the two apart.
            form.parts = parseMessage();
            expect('}');
            part.forms.push_back(std::move(form));
            skipSpaces();
        }
        if (part.forms.empty())
            fail(kind + " without forms");
        ++pos_;
        --depth_;
        return part;
    }

    int parseNumber()
    {
        const auto start = pos_;
        // The cast matters because isdigit is undefined for negative values, and bytes of
        // non-ASCII UTF-8 text are negative where char is signed.
        while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_])))
            ++pos_;
        if (start == pos_)
            fail("a placeholder must start with a parameter number");
        // Checked before stoi, so the conversion cannot overflow. Leading zeros count as digits:
        // "001" reads as 1, "0001" is refused.
        if (pos_ - start > 3)
            fail("parameter number too large");
        const int number = std::stoi(text_.substr(start, pos_ - start));
        if (number < 1)
            fail("parameter numbers start at 1");
        return number;
    }

    std::string parseName()
    {
        const auto start = pos_;
        while (pos_ < text_.size()
            && (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
            ++pos_;
        if (start == pos_)
            fail("expected a name");
        return text_.substr(start, pos_ - start);
    }

    void skipSpaces()
    {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_])))
            ++pos_;
    }

    void expect(char c)
    {
        if (peek() != c)
            fail(std::string("expected \"") + c + "\"");
        ++pos_;
    }

    // The '\0' lets callers compare without a bounds check of their own; expect therefore fails at
    // the end of the text too.
    [[nodiscard]] char peek() const { return atEnd() ? '\0' : text_[pos_]; }
    [[nodiscard]] bool atEnd() const { return pos_ >= text_.size(); }

    [[noreturn]] void fail(const std::string &what) const
    {
        // The position is where the cursor stands, counted from 0, which can be behind the faulty
        // piece: "{1234}" reports position 5, after the digits.
        throw MessageTemplateError(what + " at position " + std::to_string(pos_));
    }

    // Only a reference, so the text must outlive the parser.
    const std::string &text_;
    std::size_t pos_ = 0;
    int depth_ = 0;
};

// Appends to problems depth first in template order; a missing "other" is reported after the
// problems inside the choice's forms.
void checkParts(const std::vector<MessagePart> &parts,
    const std::vector<MessageParameter> &parameters,
    std::vector<std::string> &problems)
{
    for (const auto &part : parts) {
        if (part.kind == MessagePart::Kind::text)
            continue;
        const std::string name = "{" + std::to_string(part.argument) + "}";
        // Without a declared parameter there is no type to check, but the nested forms are still
        // visited. Skipping the rest also keeps the index below in range; its lower bound holds
        // because the parser refuses numbers under 1.
        if (part.argument > static_cast<int>(parameters.size())) {
            problems.push_back("unknown parameter " + name + " (the message has "
                + std::to_string(parameters.size()) + ")");
            for (const auto &form : part.forms)
                checkParts(form.parts, parameters, problems);
            continue;
        }
        const auto type = parameters[part.argument - 1].type;
        const std::string typeName = parameterTypeName(type);
        const bool isNumber = type == MessageParameterType::integer
            || type == MessageParameterType::number || type == MessageParameterType::fraction;
        if (part.kind == MessagePart::Kind::argument) {
            if (type == MessageParameterType::fraction)
                problems.push_back("type mismatch: " + name
                    + " (double) only chooses a plural form and is not inserted");
            continue;
        }
        const bool plural = part.kind == MessagePart::Kind::plural;
        const std::string kind = plural ? "plural" : "select";
        // Integer, number and fraction parameters choose plural forms; text and value parameters
        // choose select cases.
        if (plural && !isNumber)
            problems.push_back(
                "type mismatch: " + name + " (" + typeName + ") cannot choose a plural form");
        if (!plural && isNumber)
            problems.push_back(
                "type mismatch: " + name + " (" + typeName + ") cannot choose a select case");
        std::set<std::string> seen;
        for (const auto &form : part.forms) {
            if (plural
                && std::find(kPluralForms.begin(), kPluralForms.end(), form.name)
                    == kPluralForms.end())
                problems.push_back(
                    kind + " of " + name + " has an unknown form \"" + form.name + "\"");
            // insert reports false for a name already in the set, so a form written three times is
            // reported twice.
            if (!seen.insert(form.name).second)
                problems.push_back(kind + " of " + name + " defines \"" + form.name + "\" twice");
            checkParts(form.parts, parameters, problems);
        }
        if (!seen.contains("other"))
            problems.push_back(kind + " of " + name + " has no other form");
    }
}

// Counts the parameter a choice depends on as well as those inside its forms: "{2, plural,
// other{{1}}}" uses 1 and 2.
void collectParameters(const std::vector<MessagePart> &parts, std::set<int> &used)
{
    for (const auto &part : parts) {
        if (part.kind != MessagePart::Kind::text)
            used.insert(part.argument);
        for (const auto &form : part.forms)
            collectParameters(form.parts, used);
    }
}

} // namespace

std::string parameterTypeName(MessageParameterType type)
{
    switch (type) {
    case MessageParameterType::integer:
        return "int";
    case MessageParameterType::number:
        return "num";
    case MessageParameterType::fraction:
        return "double";
    case MessageParameterType::text:
        return "String";
    case MessageParameterType::value:
        return "value";
    }
    return "value";
}

std::optional<MessageParameterType> parameterTypeFromName(const std::string &name)
{
    // Searching through parameterTypeName keeps the spellings in one place. A new type must also
    // join this list, or its name is not found.
    for (auto type : { MessageParameterType::integer,
             MessageParameterType::number,
             MessageParameterType::fraction,
             MessageParameterType::text,
             MessageParameterType::value }) {
        if (parameterTypeName(type) == name)
            return type;
    }
    return std::nullopt;
}

std::vector<MessagePart> parseMessageTemplate(const std::string &text)
{
    return Parser(text).parseAll();
}

std::vector<std::string> messageTemplateProblems(
    const std::string &text, const std::vector<MessageParameter> &parameters)
{
    std::vector<std::string> problems;
    try {
        // Parsing finishes before checkParts starts, so a template that does not parse yields
        // exactly one problem.
        checkParts(parseMessageTemplate(text), parameters, problems);
    } catch (const MessageTemplateError &error) {
        problems.push_back(std::string("template does not parse: ") + error.what());
    }
    return problems;
}

std::vector<int> usedParameters(const std::vector<MessagePart> &parts)
{
    std::set<int> used;
    collectParameters(parts, used);
    return { used.begin(), used.end() };
}

} // namespace mosalo
