/*
 * Checks that the template checker, the parser and the rendering of messages agree with each
 * other. The first line of the input describes the arguments and the rest is the template. A
 * template that fails to parse must have been reported by the checker, and one without problems
 * must use its parameters in order and within range. Only such a template is rendered, once in
 * each listed language, and the run is judged by its failures, not by the text produced.
 */
#include "fuzz_support.h"

#include "l10n/message_format.h"
#include "l10n/message_template.h"

#include <QString>

#include <array>
#include <variant>
#include <vector>

namespace mosalo {

namespace {

// Plural choice and decimal patterns take the language as an input, so one template can follow
// different paths through render() for each entry.
constexpr std::array kLanguages
    = { Language::en, Language::de, Language::es, Language::fr, Language::nl, Language::uk };

struct Argument {
    MessageParameter parameter;
    QString text; // as given
};

// "int:3;num*:1234.5;String:round;value:7": the parameters in order, each a catalogue type
// name, "*" for the decimal pattern, and the argument after the colon. An unknown type name
// counts as value.
std::vector<Argument> argumentsFrom(std::string_view line)
{
    std::vector<Argument> arguments;
    // Without this return the loop below would make one argument with an empty text out of an
    // empty line.
    if (line.empty())
        return arguments;
    std::size_t start = 0;
    // The bound includes line.size() so that a trailing semicolon gives one more, empty field. For
    // "int:3;value:7", 13 characters long, start goes 0, 6, 14 and the loop ends after two fields;
    // for "int:3;" it goes 0, 6, 7, and the second field is empty.
    while (start <= line.size()) {
        const std::size_t end = std::min(line.find(';', start), line.size());
        const std::string_view field = line.substr(start, end - start);
        start = end + 1;
        // A field without a colon is all type name, and its text stays empty. Only the first colon
        // divides, so "String:a:b" gives the text "a:b".
        const std::size_t colon = std::min(field.find(':'), field.size());
        std::string type(field.substr(0, colon));
        Argument argument;
        // The star has to come off before the lookup: "num*" sets decimalPattern and is then
        // looked up as "num".
        if (type.ends_with('*')) {
            argument.parameter.decimalPattern = true;
            type.pop_back();
        }
        argument.parameter.type = parameterTypeFromName(type).value_or(MessageParameterType::value);
        const std::string_view value = colon < field.size() ? field.substr(colon + 1) : "";
        argument.text = QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

// A value parameter takes whatever a caller passes: a whole number, a number or a text.
MessageValue messageValueOf(const QString &text)
{
    bool whole = false;
    const qint64 integer = text.toLongLong(&whole);
    if (whole)
        return MessageValue(integer);
    bool number = false;
    const double real = text.toDouble(&number);
    if (number)
        return MessageValue(real);
    return MessageValue(text);
}

QString insertion(const Argument &argument, Language language)
{
    const MessageParameter &parameter = argument.parameter;
    switch (parameter.type) {
    case MessageParameterType::integer: {
        const qint64 value = argument.text.toLongLong();
        return parameter.decimalPattern ? decimalPatternNumber(language, value)
                                        : QString::number(value);
    }
    case MessageParameterType::number:
    case MessageParameterType::fraction: {
        const double value = argument.text.toDouble();
        return parameter.decimalPattern ? decimalPatternNumber(language, value)
                                        : plainNumber(value);
    }
    case MessageParameterType::text:
        return argument.text;
    case MessageParameterType::value:
        return messageValueOf(argument.text).text();
    }
    return {};
}

// Read in both directions: pluralName() goes from form to name, definedForms() from name to form.
constexpr std::array<std::pair<PluralForm, const char *>, 6> kPluralNames { {
    { PluralForm::zero, "zero" },
    { PluralForm::one, "one" },
    { PluralForm::two, "two" },
    { PluralForm::few, "few" },
    { PluralForm::many, "many" },
    { PluralForm::other, "other" },
} };

const char *pluralName(PluralForm form)
{
    for (const auto &[candidate, name] : kPluralNames) {
        if (candidate == form)
            return name;
    }
    return "other";
}

// Collects the plural forms a part defines as a set of flags, from which choosePluralForm() is to
// choose. A part with the forms one and other gives PluralForm::one | PluralForm::other; a name
// outside kPluralNames adds nothing.
PluralForms definedForms(const MessagePart &part)
{
    PluralForms defined = 0;
    for (const MessageForm &form : part.forms) {
        for (const auto &[candidate, name] : kPluralNames) {
            if (form.name == name)
                defined = defined | candidate;
        }
    }
    return defined;
}

// Returns the first form of that name, or null. The pointer leads into part.forms, so it holds
// only while the part is alive and unchanged.
const MessageForm *formNamed(const MessagePart &part, QStringView name)
{
    for (const MessageForm &form : part.forms) {
        if (QString::fromStdString(form.name) == name)
            return &form;
    }
    return nullptr;
}

// The select case of `choice` as the generated code finds it: the case named exactly so, else
// the case named as the part after the last full stop, else other.
const MessageForm *selectedForm(const MessagePart &part, const QString &choice)
{
    if (const MessageForm *exact = formNamed(part, choice))
        return exact;
    for (const MessageForm &form : part.forms) {
        const QString name = QString::fromStdString(form.name);
        // Each name is offered alone, so index 0 can only mean this form. For the choice
        // "Shade.red" with the cases red and other, the exact search finds nothing and this loop
        // returns red.
        if (selectCase(choice, { QStringView(name) }) == 0)
            return &form;
    }
    return formNamed(part, u"other");
}

// Fills a sound template in as the generated message functions do.
void render(const std::vector<MessagePart> &parts,
    Language language,
    const std::vector<Argument> &arguments,
    QString &out)
{
    for (const MessagePart &part : parts) {
        if (part.kind == MessagePart::Kind::text) {
            out += QString::fromStdString(part.text);
            continue;
        }
        // Parameters are numbered from 1 and the vector from 0, so parameter 1 is arguments[0].
        // The caller checks the range of the used parameters first; at() would throw
        // std::out_of_range for a number beyond them.
        const Argument &argument = arguments.at(static_cast<std::size_t>(part.argument - 1));
        if (part.kind == MessagePart::Kind::argument) {
            out += insertion(argument, language);
            continue;
        }
        const MessageForm *chosen = nullptr;
        if (part.kind == MessagePart::Kind::plural) {
            const PluralForms defined = definedForms(part);
            // Whole numbers and reals go to different overloads, so an integer parameter is not
            // widened to double before its form is chosen.
            const PluralForm form = argument.parameter.type == MessageParameterType::integer
                ? choosePluralForm(language, argument.text.toLongLong(), defined)
                : choosePluralForm(language, argument.text.toDouble(), defined);
            chosen = formNamed(part, QString::fromLatin1(pluralName(form)));
        } else {
            // A value parameter goes through the same conversion as in insertion(), so the case is
            // chosen by the text that would be shown.
            const QString choice = argument.parameter.type == MessageParameterType::value
                ? messageValueOf(argument.text).text()
                : argument.text;
            chosen = selectedForm(part, choice);
        }
        // Sound templates always have other, and the choice gives only forms they define.
        if (!chosen)
            fuzz::fail("A sound template chose a form it does not have");
        // A nested part counts its parameters from the same list, so the whole argument vector is
        // passed down, and the text is appended to the same string.
        render(chosen->parts, language, arguments, out);
    }
}

} // namespace

int fuzzMessageTemplate(const std::uint8_t *data, std::size_t size)
{
    const std::string_view input = fuzz::textOf(data, size);
    const std::size_t lineEnd = input.find('\n');
    // Without a line break there are no arguments and the whole input is the template.
    // "int:3\nabc" gives one argument and the template "abc".
    const std::vector<Argument> arguments = argumentsFrom(
        lineEnd == std::string_view::npos ? std::string_view() : input.substr(0, lineEnd));
    const std::string text(lineEnd == std::string_view::npos ? input : input.substr(lineEnd + 1));

    std::vector<MessageParameter> parameters;
    for (const Argument &argument : arguments)
        parameters.push_back(argument.parameter);
    // Asked before parsing, so that a parse failure below can be held against the checker's
    // verdict. The demand goes one way: a template may parse and still have problems.
    const std::vector<std::string> problems = messageTemplateProblems(text, parameters);

    std::vector<MessagePart> parts;
    try {
        parts = parseMessageTemplate(text);
    } catch (const MessageTemplateError &) {
        if (problems.empty())
            fuzz::fail("A template that does not parse was found sound");
        return 0;
    }
    if (!problems.empty())
        return 0; // the generator stops the build with these

    const std::vector<int> used = usedParameters(parts);
    // The numbers must rise strictly and lie between 1 and the parameter count. With three
    // parameters 1, 3 passes, while 3, 1 and 1, 1 and 0 each fail.
    for (std::size_t at = 0; at < used.size(); ++at) {
        if (used[at] < 1 || used[at] > static_cast<int>(parameters.size())
            || (at > 0 && used[at] <= used[at - 1])) {
            fuzz::fail("A sound template uses parameter {" + std::to_string(used[at]) + "}");
        }
    }
    for (const Language language : kLanguages) {
        QString out;
        render(parts, language, arguments, out);
    }
    return 0;
}

} // namespace mosalo
