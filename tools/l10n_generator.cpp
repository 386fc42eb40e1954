// Writes the typed accessors of the message catalogue from assets/l10n/app_<language>.json:
// AppLocalizationsKeys with a pure virtual member per common key, one class per feature area
// (texts/<area>_texts.h) with the members of the keys that areas.json gives that area, one class
// per language whose members build their texts from the parsed templates, and a table that
// renders any key by name for the tests. A feature's views include only their area's header, so
// that a text added to one feature recompiles that feature and the languages, not every view. Every
// fault of the catalogue files stops the build here, naming the file and the key, so that no
// message can fail at run time.
//
// Usage: mosalo_l10n_generator <catalogue folder> <output folder> [name=value ...]
//
// A few texts name an address that is a setting of the build (the support e-mail, the web
// domain). They write it as @name@, and each name=value argument puts its value there, so a
// build for other addresses shows its own; a @name@ without a value is kept and warned about.

#include "l10n/message_template.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using namespace mosalo;

namespace {

struct LanguageInfo {
    const char *code;
    const char *className;
    const char *enumName;
};

constexpr std::array kLanguages = {
    LanguageInfo { "en", "AppLocalizationsEn", "Language::en" },
    LanguageInfo { "de", "AppLocalizationsDe", "Language::de" },
    LanguageInfo { "es", "AppLocalizationsEs", "Language::es" },
    LanguageInfo { "fr", "AppLocalizationsFr", "Language::fr" },
    LanguageInfo { "nl", "AppLocalizationsNl", "Language::nl" },
    LanguageInfo { "uk", "AppLocalizationsUk", "Language::uk" },
};

// Keys that C++ or Qt reserve, or that AppLocalizations uses itself, get a trailing underscore
// as their member name.
const std::vector<std::string> kReservedWords = { "alignas",
    "alignof",
    "and",
    "and_eq",
    "asm",
    "auto",
    "bitand",
    "bitor",
    "bool",
    "break",
    "case",
    "catch",
    "char",
    "char8_t",
    "char16_t",
    "char32_t",
    "class",
    "compl",
    "concept",
    "const",
    "consteval",
    "constexpr",
    "constinit",
    "const_cast",
    "continue",
    "co_await",
    "co_return",
    "co_yield",
    "decltype",
    "default",
    "delete",
    "do",
    "double",
    "dynamic_cast",
    "else",
    "enum",
    "explicit",
    "export",
    "extern",
    "false",
    "float",
    "for",
    "friend",
    "goto",
    "if",
    "inline",
    "int",
    "long",
    "mutable",
    "namespace",
    "new",
    "noexcept",
    "not",
    "not_eq",
    "nullptr",
    "operator",
    "or",
    "or_eq",
    "private",
    "protected",
    "public",
    "register",
    "reinterpret_cast",
    "requires",
    "return",
    "short",
    "signed",
    "sizeof",
    "static",
    "static_assert",
    "static_cast",
    "struct",
    "switch",
    "template",
    "this",
    "thread_local",
    "throw",
    "true",
    "try",
    "typedef",
    "typeid",
    "typename",
    "union",
    "unsigned",
    "using",
    "virtual",
    "void",
    "volatile",
    "wchar_t",
    "while",
    "xor",
    "xor_eq",
    "emit",
    "signals",
    "slots",
    "foreach",
    "forever",
    "localeName",
    "of",
    "isSupported",
    "supportedLocales" };

struct Message {
    std::string key;
    std::string english;
    std::vector<MessageParameter> parameters;
    std::vector<std::string> descriptions;
    // The feature area ("pages/stats", "desktop/projects") whose class declares the member;
    // empty for the common keys of AppLocalizations.
    std::string area;
};

// A feature area of the catalogue and the names of its generated class and header.
struct Area {
    std::string name;
    std::string className;
    std::string header;
};

struct Catalogue {
    std::vector<Message> messages;
    // Per language, per message (same order): the parsed template.
    std::vector<std::vector<std::vector<MessagePart>>> templates;
    std::vector<Area> areas;
};

std::vector<std::string> problems;

std::vector<std::string> warnings;

// The build's settings that texts may name, as given on the command line.
std::vector<std::pair<std::string, std::string>> settings;

bool isSettingNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// `text` with every @name@ of a known setting replaced by its value; an @ that does not start
// such a token stays. Sets `unknown` to the first @name@ without a value.
std::string withSettings(const std::string &text, std::string &unknown)
{
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find('@', at);
        if (open == std::string::npos) {
            out += text.substr(at);
            break;
        }
        out += text.substr(at, open - at);
        std::size_t end = open + 1;
        while (end < text.size() && isSettingNameChar(text[end]))
            ++end;
        if (end == open + 1 || end >= text.size() || text[end] != '@') {
            out += '@';
            at = open + 1;
            continue;
        }
        const std::string name = text.substr(open + 1, end - open - 1);
        const auto found = std::find_if(
            settings.begin(), settings.end(), [&name](const auto &s) { return s.first == name; });
        if (found == settings.end()) {
            if (unknown.empty())
                unknown = name;
            out += text.substr(open, end - open + 1);
        } else {
            out += found->second;
        }
        at = end + 1;
    }
    return out;
}

void report(const fs::path &file, const std::string &key, const std::string &problem)
{
    problems.push_back(file.string() + ": key \"" + key + "\": " + problem);
}

Json readJson(const fs::path &file)
{
    std::ifstream in(file);
    if (!in) {
        problems.push_back(file.string() + ": cannot be read");
        return Json::object();
    }
    try {
        return Json::parse(in);
    } catch (const Json::exception &error) {
        problems.push_back(file.string() + ": not valid JSON: " + error.what());
        return Json::object();
    }
}

std::string memberName(const std::string &key)
{
    const bool reserved
        = std::find(kReservedWords.begin(), kReservedWords.end(), key) != kReservedWords.end();
    return reserved ? key + "_" : key;
}

bool isIdentifier(const std::string &key)
{
    if (key.empty() || !std::islower(static_cast<unsigned char>(key.front())))
        return false;
    return std::all_of(key.begin(), key.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0;
    });
}

std::vector<Message> readEnglish(const fs::path &file, const Json &json)
{
    std::vector<Message> messages;
    if (!json.is_object()) {
        problems.push_back(file.string() + ": the catalogue must be a JSON object");
        return messages;
    }
    for (const auto &[key, value] : json.items()) {
        if (key.starts_with('@'))
            continue;
        if (!isIdentifier(key)) {
            report(file, key, "a key must be a lowerCamelCase identifier");
            continue;
        }
        if (!value.is_string()) {
            report(file, key, "the template must be a text");
            continue;
        }
        Message message { key, value.get<std::string>(), {}, {}, {} };
        if (const auto meta = json.find("@" + key); meta != json.end()) {
            const auto parameters = meta->find("parameters");
            if (parameters == meta->end() || !parameters->is_array()) {
                report(file, key, "\"@" + key + "\" has no parameters list");
            } else {
                for (const auto &parameter : *parameters) {
                    const auto typeName = parameter.value("type", std::string());
                    const auto type = parameterTypeFromName(typeName);
                    if (!type) {
                        report(file, key, "unknown parameter type \"" + typeName + "\"");
                        continue;
                    }
                    const auto format = parameter.value("format", std::string());
                    if (!format.empty() && format != "decimalPattern")
                        report(file, key, "unknown number format \"" + format + "\"");
                    if (format == "decimalPattern" && *type != MessageParameterType::integer
                        && *type != MessageParameterType::number)
                        report(file, key, "only an int or a num can take the decimal pattern");
                    message.parameters.push_back({ *type, format == "decimalPattern" });
                    message.descriptions.push_back(parameter.value("description", std::string()));
                }
            }
        }
        messages.push_back(std::move(message));
    }
    for (const auto &[key, value] : json.items()) {
        if (key.starts_with('@') && key != "@@locale" && !json.contains(key.substr(1)))
            report(file, key.substr(1), "metadata for a key that does not exist");
    }
    return messages;
}

std::vector<std::vector<MessagePart>> readLanguage(const fs::path &file,
    const Json &json,
    const LanguageInfo &language,
    const std::vector<Message> &messages)
{
    std::vector<std::vector<MessagePart>> templates(messages.size());
    if (!json.is_object())
        return templates;
    if (json.value("@@locale", std::string()) != language.code)
        problems.push_back(file.string() + ": \"@@locale\" must be \"" + language.code + "\"");
    for (std::size_t at = 0; at < messages.size(); ++at) {
        const auto &message = messages[at];
        const auto found = json.find(message.key);
        if (found == json.end()) {
            report(file, message.key, "missing in this language");
            continue;
        }
        if (!found->is_string()) {
            report(file, message.key, "the template must be a text");
            continue;
        }
        std::string unknown;
        const auto text = withSettings(found->get<std::string>(), unknown);
        // Not a fault of the file: a build started before its settings were passed on runs
        // this once without them, and the text keeps the name until the next run.
        if (!unknown.empty())
            warnings.push_back(file.string() + ": key \"" + message.key
                + "\": no value for the build setting @" + unknown + "@");
        const auto templateProblems = messageTemplateProblems(text, message.parameters);
        for (const auto &problem : templateProblems)
            report(file, message.key, problem);
        if (templateProblems.empty())
            templates[at] = parseMessageTemplate(text);
    }
    for (const auto &[key, value] : json.items()) {
        if (key.starts_with('@'))
            continue;
        const bool known = std::any_of(
            messages.begin(), messages.end(), [&key](const auto &m) { return m.key == key; });
        if (!known)
            report(file, key, "not a key of the English catalogue");
    }
    return templates;
}

bool isFolderName(const std::string &name)
{
    return !name.empty() && std::islower(static_cast<unsigned char>(name.front()))
        && std::all_of(name.begin(), name.end(), [](char c) {
               return std::islower(static_cast<unsigned char>(c)) != 0
                   || std::isdigit(static_cast<unsigned char>(c)) != 0 || c == '_';
           });
}

// "legend_scan" → "LegendScan".
std::string camelCase(const std::string &folder)
{
    std::string out;
    bool upper = true;
    for (const char c : folder) {
        if (c == '_') {
            upper = true;
            continue;
        }
        out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        upper = false;
    }
    return out;
}

// Reads which feature area each key belongs to, { "<pages|desktop>/<feature>": [keys] }, and
// marks the messages; a key no area lists is common. A catalogue without the file has only
// common keys.
std::vector<Area> readAreas(const fs::path &file, std::vector<Message> &messages)
{
    std::vector<Area> areas;
    if (!fs::exists(file))
        return areas;
    const Json json = readJson(file);
    if (!json.is_object()) {
        problems.push_back(file.string() + ": the areas must be a JSON object");
        return areas;
    }
    for (const auto &[name, keys] : json.items()) {
        const auto slash = name.find('/');
        const std::string floor = name.substr(0, slash);
        const std::string folder = slash == std::string::npos ? "" : name.substr(slash + 1);
        if ((floor != "pages" && floor != "desktop") || !isFolderName(folder)) {
            problems.push_back(file.string() + ": area \"" + name
                + "\": an area is a feature folder, pages/<folder> or desktop/<folder>");
            continue;
        }
        Area area { name,
            (floor == "desktop" ? "Desktop" : "") + camelCase(folder) + "Texts",
            (floor == "desktop" ? "desktop_" : "") + folder + "_texts.h" };
        const auto clash = std::find_if(areas.begin(), areas.end(), [&area](const Area &other) {
            return other.className == area.className;
        });
        if (clash != areas.end()) {
            problems.push_back(file.string() + ": area \"" + name + "\": its class "
                + area.className + " is also the class of \"" + clash->name + "\"");
            continue;
        }
        if (!keys.is_array()) {
            problems.push_back(file.string() + ": area \"" + name + "\": must be a list of keys");
            continue;
        }
        for (const auto &key : keys) {
            if (!key.is_string()) {
                problems.push_back(file.string() + ": area \"" + name + "\": a key must be a text");
                continue;
            }
            const auto text = key.get<std::string>();
            const auto message = std::find_if(messages.begin(),
                messages.end(),
                [&text](const Message &m) { return m.key == text; });
            if (message == messages.end())
                report(file, text, "not a key of the English catalogue");
            else if (message->area == name)
                report(file, text, "listed twice in \"" + name + "\"");
            else if (!message->area.empty())
                report(file,
                    text,
                    "listed in two areas, \"" + message->area + "\" and \"" + name + "\"");
            else
                message->area = name;
        }
        areas.push_back(std::move(area));
    }
    return areas;
}

// ---- code emission -------------------------------------------------------------------------

std::string cppString(const std::string &text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char octal[8];
                std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned char>(c));
                out += octal;
            } else {
                out += c;
            }
        }
    }
    return out;
}

// A template as one line of a comment.
std::string commentText(const std::string &text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\\')
            out += "\\\\";
        else if (c != '\r')
            out += c;
    }
    return out;
}

std::string parameterDeclaration(const MessageParameter &parameter)
{
    switch (parameter.type) {
    case MessageParameterType::integer:
        return "qint64";
    case MessageParameterType::number:
    case MessageParameterType::fraction:
        return "double";
    case MessageParameterType::text:
        return "const QString &";
    case MessageParameterType::value:
        return "const MessageValue &";
    }
    return "const MessageValue &";
}

std::string signature(const Message &message, const std::vector<int> &named, bool withNames)
{
    std::string out = memberName(message.key) + "(";
    for (std::size_t at = 0; at < message.parameters.size(); ++at) {
        if (at > 0)
            out += ", ";
        const int number = static_cast<int>(at) + 1;
        std::string type = parameterDeclaration(message.parameters[at]);
        const bool name = withNames && std::find(named.begin(), named.end(), number) != named.end();
        if (name)
            out += type + (type.ends_with('&') ? "" : " ") + "arg" + std::to_string(number);
        else
            out += type;
    }
    return out + ") const";
}

std::string argumentName(int number)
{
    return "arg" + std::to_string(number);
}

std::string insertion(const Message &message, int number, const LanguageInfo &language)
{
    const auto &parameter = message.parameters[number - 1];
    const auto name = argumentName(number);
    switch (parameter.type) {
    case MessageParameterType::integer:
        return parameter.decimalPattern
            ? "decimalPatternNumber(" + std::string(language.enumName) + ", " + name + ")"
            : "QString::number(" + name + ")";
    case MessageParameterType::number:
        return parameter.decimalPattern
            ? "decimalPatternNumber(" + std::string(language.enumName) + ", " + name + ")"
            : "plainNumber(" + name + ")";
    case MessageParameterType::text:
        return name;
    case MessageParameterType::value:
    case MessageParameterType::fraction:
        return name + ".text()";
    }
    return name;
}

void emitParts(std::ostream &out,
    const std::vector<MessagePart> &parts,
    const Message &message,
    const LanguageInfo &language,
    const std::string &indent)
{
    for (const auto &part : parts) {
        switch (part.kind) {
        case MessagePart::Kind::text:
            out << indent << "text += QStringView(u\"" << cppString(part.text) << "\");\n";
            break;
        case MessagePart::Kind::argument:
            out << indent << "text += " << insertion(message, part.argument, language) << ";\n";
            break;
        case MessagePart::Kind::plural: {
            out << indent << "switch (choosePluralForm(" << language.enumName << ", "
                << argumentName(part.argument) << ", PluralForms(0)";
            for (const auto &form : part.forms)
                out << " | PluralForm::" << form.name;
            out << ")) {\n";
            const MessageForm *other = nullptr;
            for (const auto &form : part.forms) {
                if (form.name == "other") {
                    other = &form;
                    continue;
                }
                out << indent << "case PluralForm::" << form.name << ":\n";
                emitParts(out, form.parts, message, language, indent + "    ");
                out << indent << "    break;\n";
            }
            out << indent << "default:\n";
            emitParts(out, other->parts, message, language, indent + "    ");
            out << indent << "    break;\n" << indent << "}\n";
            break;
        }
        case MessagePart::Kind::select: {
            const bool isValue
                = message.parameters[part.argument - 1].type == MessageParameterType::value;
            out << indent << "switch (selectCase(" << argumentName(part.argument)
                << (isValue ? ".text()" : "") << ", {";
            std::vector<const MessageForm *> cases;
            const MessageForm *other = nullptr;
            for (const auto &form : part.forms) {
                if (form.name == "other") {
                    other = &form;
                    continue;
                }
                out << (cases.empty() ? "" : ", ") << "u\"" << form.name << "\"";
                cases.push_back(&form);
            }
            out << "})) {\n";
            for (std::size_t at = 0; at < cases.size(); ++at) {
                out << indent << "case " << at << ":\n";
                emitParts(out, cases[at]->parts, message, language, indent + "    ");
                out << indent << "    break;\n";
            }
            out << indent << "default:\n";
            emitParts(out, other->parts, message, language, indent + "    ");
            out << indent << "    break;\n" << indent << "}\n";
            break;
        }
        }
    }
}

const char *kNotice = "// Generated by mosalo_l10n_generator from assets/l10n; do not edit.\n";

// Writes only when the text differs, so that an unchanged language is not compiled again.
void writeIfChanged(const fs::path &file, const std::string &text)
{
    {
        std::ifstream in(file, std::ios::binary);
        if (in) {
            std::stringstream existing;
            existing << in.rdbuf();
            if (existing.str() == text)
                return;
        }
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) {
        std::cerr << file.string() << ": cannot be written\n";
        std::exit(1);
    }
}

// The pure virtual members of the keys of one area ("" for the common keys), in catalogue order.
void writeMembers(std::ostream &out, const std::vector<Message> &messages, const std::string &area)
{
    for (const auto &message : messages) {
        if (message.area != area)
            continue;
        out << "\n    // \"" << commentText(message.english) << "\"\n";
        for (std::size_t at = 0; at < message.descriptions.size(); ++at) {
            if (!message.descriptions[at].empty())
                out << "    // {" << at + 1 << "} "
                    << parameterTypeName(message.parameters[at].type) << ": "
                    << commentText(message.descriptions[at]) << "\n";
        }
        std::vector<int> all;
        for (std::size_t at = 0; at < message.parameters.size(); ++at)
            all.push_back(static_cast<int>(at) + 1);
        out << "    [[nodiscard]] virtual QString " << signature(message, all, true) << " = 0;\n";
    }
}

std::string keysHeader(const std::vector<Message> &messages)
{
    std::ostringstream out;
    out << "#pragma once\n\n" << kNotice << "\n";
    out << "#include \"l10n/message_format.h\"\n\n#include <QString>\n\nnamespace mosalo {\n\n";
    out << "// One member per common message key, the texts in the English catalogue's words.\n";
    out << "class AppLocalizationsKeys {\npublic:\n";
    out << "    AppLocalizationsKeys() = default;\n";
    out << "    AppLocalizationsKeys(const AppLocalizationsKeys &) = delete;\n";
    out << "    AppLocalizationsKeys &operator=(const AppLocalizationsKeys &) = delete;\n";
    out << "    virtual ~AppLocalizationsKeys() = default;\n";
    writeMembers(out, messages, {});
    out << "};\n\n} // namespace mosalo\n";
    return out.str();
}

std::string areaHeader(const std::vector<Message> &messages, const Area &area)
{
    std::ostringstream out;
    out << "#pragma once\n\n" << kNotice << "\n";
    out << "#include \"l10n/app_localizations.h\"\n\nnamespace mosalo {\n\n";
    out << "// The texts of " << area.name << ": one member per key of the area, the common texts\n"
        << "// inherited, in the English catalogue's words.\n";
    out << "class " << area.className << " : public virtual AppLocalizations {\npublic:\n";
    out << "    // The installed catalogue's texts, asked for by `context`; see "
           "AppLocalizations::of.\n";
    out << "    [[nodiscard]] static const " << area.className
        << " &of(const QObject *context = nullptr)\n    {\n        return dynamic_cast<const "
        << area.className << " &>(AppLocalizations::of(context));\n    }\n";
    writeMembers(out, messages, area.name);
    out << "};\n\n} // namespace mosalo\n";
    return out.str();
}

void includeAreaHeaders(std::ostream &out, const std::vector<Area> &areas)
{
    out << "#include \"l10n/app_localizations.h\"\n";
    for (const auto &area : areas)
        out << "#include \"l10n/texts/" << area.header << "\"\n";
}

// The constructors of the language classes, for lookupAppLocalizations: it need not see the
// classes, whose headers change with every key.
std::string languagesHeader()
{
    std::ostringstream out;
    out << "#pragma once\n\n" << kNotice << "\n";
    out << "#include <QString>\n\n#include <memory>\n\nnamespace mosalo {\n\n"
        << "class AppLocalizations;\n\n";
    for (const auto &language : kLanguages)
        out << "[[nodiscard]] std::unique_ptr<AppLocalizations> new" << language.className
            << "(QString localeName);\n";
    out << "\n} // namespace mosalo\n";
    return out.str();
}

std::string languageHeader(const Catalogue &catalogue, const LanguageInfo &language)
{
    std::ostringstream out;
    out << "#pragma once\n\n" << kNotice << "\n";
    includeAreaHeaders(out, catalogue.areas);
    out << "\nnamespace mosalo {\n\n";
    out << "class " << language.className << " final : public virtual AppLocalizations";
    for (const auto &area : catalogue.areas)
        out << ",\n                                 public " << area.className;
    out << " {\npublic:\n";
    out << "    explicit " << language.className << "(QString localeName = QStringLiteral(\""
        << language.code << "\"))\n        : AppLocalizations(std::move(localeName))\n    {\n"
        << "    }\n\n";
    for (const auto &message : catalogue.messages)
        out << "    [[nodiscard]] QString " << signature(message, {}, false) << " override;\n";
    out << "};\n\n} // namespace mosalo\n";
    return out.str();
}

std::string languageSource(const Catalogue &catalogue, std::size_t languageIndex)
{
    const auto &language = kLanguages[languageIndex];
    std::ostringstream out;
    out << kNotice << "\n#include \"l10n/app_localizations_" << language.code << ".h\"\n";
    out << "#include \"l10n/app_localizations_languages.h\"\n\n";
    out << "namespace mosalo {\n\n";
    out << "std::unique_ptr<AppLocalizations> new" << language.className
        << "(QString localeName)\n{\n    return std::make_unique<" << language.className
        << ">(std::move(localeName));\n}\n";
    for (std::size_t at = 0; at < catalogue.messages.size(); ++at) {
        const auto &message = catalogue.messages[at];
        const auto &parts = catalogue.templates[languageIndex][at];
        out << "\nQString " << language.className
            << "::" << signature(message, usedParameters(parts), true) << "\n{\n";
        if (parts.empty()) {
            out << "    return QString();\n}\n";
            continue;
        }
        if (parts.size() == 1 && parts.front().kind == MessagePart::Kind::text) {
            out << "    return QStringLiteral(\"" << cppString(parts.front().text) << "\");\n}\n";
            continue;
        }
        out << "    QString text;\n";
        emitParts(out, parts, message, language, "    ");
        out << "    return text;\n}\n";
    }
    out << "\n} // namespace mosalo\n";
    return out.str();
}

// For the tests: renders any key by name from a list of arguments, numbers as double or
// qint64 and texts as QString, so that every message can be compared with its template.
std::string byKeySource(const Catalogue &catalogue)
{
    const auto &messages = catalogue.messages;
    std::ostringstream out;
    out << kNotice << "\n#include \"l10n/message_by_key.h\"\n\n";
    includeAreaHeaders(out, catalogue.areas);
    out << "\n#include <QHash>\n\n";
    out << "namespace mosalo::test {\n\nnamespace {\n\n";
    // A plain function pointer: a std::function per key would instantiate its templates once
    // for each of the thousand lambdas, which makes this one file take over a minute to compile.
    out << "using Render = QString (*)(const AppLocalizations &, const QVariantList &);\n\n";
    out << "const QHash<QString, Render> &renderers()\n{\n";
    out << "    static const QHash<QString, Render> table = {\n";
    for (const auto &message : messages) {
        out << "        {QStringLiteral(\"" << message.key
            << "\"), [](const AppLocalizations &l10n, const QVariantList &"
            << (message.parameters.empty() ? "" : "args") << ") { return ";
        if (message.area.empty()) {
            out << "l10n.";
        } else {
            const auto area = std::find_if(catalogue.areas.begin(),
                catalogue.areas.end(),
                [&message](const Area &a) { return a.name == message.area; });
            out << "dynamic_cast<const " << area->className << " &>(l10n).";
        }
        out << memberName(message.key) << "(";
        for (std::size_t at = 0; at < message.parameters.size(); ++at) {
            if (at > 0)
                out << ", ";
            switch (message.parameters[at].type) {
            case MessageParameterType::integer:
                out << "args.value(" << at << ").toLongLong()";
                break;
            case MessageParameterType::number:
            case MessageParameterType::fraction:
                out << "args.value(" << at << ").toDouble()";
                break;
            case MessageParameterType::text:
                out << "args.value(" << at << ").toString()";
                break;
            case MessageParameterType::value:
                out << "valueOf(args.value(" << at << "))";
                break;
            }
        }
        out << "); }},\n";
    }
    out << "    };\n    return table;\n}\n\n} // namespace\n\n";
    out << "std::optional<QString> renderMessageByKey(const AppLocalizations &l10n,\n"
           "                                          const QString &key,\n"
           "                                          const QVariantList &args)\n{\n"
           "    const auto found = renderers().find(key);\n"
           "    if (found == renderers().end())\n        return std::nullopt;\n"
           "    return found.value()(l10n, args);\n}\n\n";
    out << "QStringList messageKeys()\n{\n    return {\n";
    for (const auto &message : messages)
        out << "        QStringLiteral(\"" << message.key << "\"),\n";
    out << "    };\n}\n\n} // namespace mosalo::test\n";
    return out.str();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::cerr << "usage: mosalo_l10n_generator <catalogue folder> <output folder>"
                     " [name=value ...]\n";
        return 2;
    }
    const fs::path input = argv[1];
    const fs::path output = argv[2];
    for (int at = 3; at < argc; ++at) {
        const std::string setting = argv[at];
        const auto equals = setting.find('=');
        const std::string name = setting.substr(0, equals);
        if (equals == std::string::npos || name.empty()
            || !std::all_of(name.begin(), name.end(), isSettingNameChar)) {
            std::cerr << "not a setting of the form name=value: " << setting << "\n";
            return 2;
        }
        settings.emplace_back(name, setting.substr(equals + 1));
    }

    Catalogue catalogue;
    const auto englishFile = input / "app_en.json";
    catalogue.messages = readEnglish(englishFile, readJson(englishFile));
    catalogue.areas = readAreas(input / "areas.json", catalogue.messages);
    for (const auto &language : kLanguages) {
        const auto file = input / ("app_" + std::string(language.code) + ".json");
        catalogue.templates.push_back(
            readLanguage(file, readJson(file), language, catalogue.messages));
    }
    for (const auto &warning : warnings)
        std::cerr << "warning: " << warning << "\n";
    if (!problems.empty()) {
        for (const auto &problem : problems)
            std::cerr << problem << "\n";
        std::cerr << problems.size() << " problem(s) in the message catalogue\n";
        return 1;
    }

    fs::create_directories(output / "texts");
    writeIfChanged(output / "app_localizations_keys.h", keysHeader(catalogue.messages));
    for (const auto &area : catalogue.areas)
        writeIfChanged(output / "texts" / area.header, areaHeader(catalogue.messages, area));
    writeIfChanged(output / "app_localizations_languages.h", languagesHeader());
    for (std::size_t at = 0; at < kLanguages.size(); ++at) {
        const std::string base = "app_localizations_" + std::string(kLanguages[at].code);
        writeIfChanged(output / (base + ".h"), languageHeader(catalogue, kLanguages[at]));
        writeIfChanged(output / (base + ".cpp"), languageSource(catalogue, at));
    }
    writeIfChanged(output / "message_by_key.cpp", byKeySource(catalogue));
    return 0;
}
