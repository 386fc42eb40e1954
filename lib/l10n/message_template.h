#pragma once

// Plain C++ on purpose: the catalogue generator, a host tool without Qt, compiles this file too,
// so the build and the file test read the templates with the same parser.

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace mosalo {

// The parameter types the English catalogue declares: int, num, double, String and value.
enum class MessageParameterType { integer, number, fraction, text, value };

struct MessageParameter {
    MessageParameterType type = MessageParameterType::text;
    // The number is written with the grouping and decimal sign of the message's language.
    bool decimalPattern = false;
};

// The name the catalogue file uses for `type` ("int", "num", "double", "String", "value").
[[nodiscard]] std::string parameterTypeName(MessageParameterType type);
[[nodiscard]] std::optional<MessageParameterType> parameterTypeFromName(const std::string &name);

struct MessageForm;

// One piece of a parsed template: literal text, an inserted parameter, or a plural or select
// choice over a parameter with its forms.
struct MessagePart {
    enum class Kind { text, argument, plural, select };
    Kind kind = Kind::text;
    std::string text;
    // 1-based parameter number of an argument, plural or select.
    int argument = 0;
    // Plural forms or select cases in written order.
    std::vector<MessageForm> forms;
};

struct MessageForm {
    std::string name;
    std::vector<MessagePart> parts;
};

class MessageTemplateError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses "{1}", "{1, plural, one{…} other{…}}" and "{1, select, a{…} other{…}}" placeholders;
// everything else, apostrophes included, is literal. Throws MessageTemplateError naming the
// byte position of the fault, also for placeholders nested more than 16 deep.
[[nodiscard]] std::vector<MessagePart> parseMessageTemplate(const std::string &text);

// Every problem of `text` as a message with `parameters`: a template that does not parse, an
// unknown parameter, a plural or select without other, a repeated or unknown form, a parameter
// used against its type. Empty when the template is sound.
[[nodiscard]] std::vector<std::string> messageTemplateProblems(
    const std::string &text, const std::vector<MessageParameter> &parameters);

// The parameter numbers a template inserts or chooses on, ascending, each once.
[[nodiscard]] std::vector<int> usedParameters(const std::vector<MessagePart> &parts);

} // namespace mosalo
