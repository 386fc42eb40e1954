// Reads the table of analytics events (assets/analytics/events.tsv) and writes the class
// AnalyticsEvents: one method per event that builds the event's parameters in the table's
// order and hands them to record(). A line that does not read stops the build with the file,
// the line and the problem. For the tests it writes as well analyticsEventCalls(), which calls
// each method by its name, so that a test can take the events from the table itself.
//
// Usage: mosalo_analytics_generator <events.tsv> <output folder>

#include <nlohmann/json.hpp>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::json;

// The four ways to write a parameter: `key:type` is an argument, `key:type?` an optional one,
// `key:type?=value` an optional one with a default, and `key=value` a fixed value, which takes no
// argument in the generated method.
enum class Kind { argument, optional, optionalWithDefault, fixed };

// The key goes into the event unchanged, and through camelCase() it also names the C++ argument.
struct Parameter {
    std::string key;
    Kind kind = Kind::argument;
    std::string type; // text, int, real, flag; empty for a fixed value
    Json value; // the default or the fixed value
};

// `method` is the C++ name and `name` the one that is recorded. The parameters keep the line's
// order, which the signatures, the bodies and the test calls all follow.
struct Event {
    std::string method;
    std::string name;
    std::vector<Parameter> parameters;
};

// A problem within one line, thrown without its place; readTable() adds the file and line number.
class TableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Drops empty parts, so several separators in a row count as one. readEvent() doesn't use it for
// the tabs, where an empty column has to keep its position.
std::vector<std::string> split(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream stream(text);
    while (std::getline(stream, part, separator)) {
        if (!part.empty())
            parts.push_back(part);
    }
    return parts;
}

// Keys and method names are pasted into C++ code, so they must start with a letter and go on with
// letters, digits or underscores. The casts are needed because the character functions are
// undefined for negative values.
bool isIdentifier(const std::string &text)
{
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text.front())))
        return false;
    for (const char c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    }
    return true;
}

// An underscore is dropped and raises the next character: "screen_name" becomes "screenName". The
// first letter stays as it is.
std::string camelCase(const std::string &key)
{
    std::string name;
    bool upper = false;
    for (const char c : key) {
        if (c == '_') {
            upper = true;
            continue;
        }
        name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        upper = false;
    }
    return name;
}

// The last return stands for "flag", so the type must have been checked before the call. A whole
// number such as 5 also fits "real", but 5.0 does not fit "int".
bool valueFitsType(const Json &value, const std::string &type)
{
    if (type == "text")
        return value.is_string();
    if (type == "int")
        return value.is_number_integer();
    if (type == "real")
        return value.is_number();
    return value.is_boolean();
}

Json readJsonValue(const std::string &text, const std::string &what)
{
    // With exceptions off, a text that does not parse gives a discarded value, so the error can
    // say which parameter it belongs to. Texts need their JSON quotes: "abc" is read, a bare abc
    // is refused.
    Json value = Json::parse(text, nullptr, false);
    if (value.is_discarded() || value.is_object() || value.is_array() || value.is_null())
        throw TableError(what + " is not a JSON text, number or flag: " + text);
    return value;
}

Parameter readParameter(const std::string &text)
{
    Parameter parameter;
    const auto colon = text.find(':');
    const auto equals = text.find('=');
    // Whichever sign comes first decides. In `link="a:b"` the equals sign leads, so it is a fixed
    // value and the colon belongs to the text; in `count:int?=5` the colon leads, so it is typed.
    if (colon == std::string::npos || (equals != std::string::npos && equals < colon)) {
        if (equals == std::string::npos)
            throw TableError("parameter without a type or a value: " + text);
        parameter.key = text.substr(0, equals);
        parameter.kind = Kind::fixed;
        parameter.value
            = readJsonValue(text.substr(equals + 1), "the fixed value of " + parameter.key);
    } else {
        parameter.key = text.substr(0, colon);
        std::string type = text.substr(colon + 1);
        if (const auto mark = type.find('?'); mark != std::string::npos) {
            // Taken before `type` is cut short. From `int?=5` this leaves "=5" here and "int" as
            // the type.
            const std::string rest = type.substr(mark + 1);
            type = type.substr(0, mark);
            if (rest.empty()) {
                parameter.kind = Kind::optional;
            } else if (rest.front() == '=') {
                parameter.kind = Kind::optionalWithDefault;
                parameter.value = readJsonValue(rest.substr(1), "the default of " + parameter.key);
            } else {
                throw TableError("unreadable type of " + parameter.key + ": " + text);
            }
        }
        // Also catches a default without the question mark: `count:int=5` arrives here with the
        // type "int=5".
        if (type != "text" && type != "int" && type != "real" && type != "flag")
            throw TableError("unknown type of " + parameter.key + ": " + type);
        parameter.type = type;
        // Comes after the type check, because valueFitsType() would treat an unknown type as a
        // flag.
        if (parameter.kind == Kind::optionalWithDefault && !valueFitsType(parameter.value, type))
            throw TableError("the default of " + parameter.key + " is no " + type);
    }
    // Checked for both forms at once; an empty key, as in `:int`, ends here too.
    if (!isIdentifier(parameter.key))
        throw TableError("parameter key is not a name: " + parameter.key);
    return parameter;
}

Event readEvent(const std::string &line)
{
    std::vector<std::string> columns;
    std::string column;
    std::istringstream stream(line);
    while (std::getline(stream, column, '\t'))
        columns.push_back(column);
    // A tab at the very end adds no column, so an event without parameters may have one. An empty
    // method or event name in between is kept as a column and refused by the checks below.
    if (columns.size() < 2 || columns.size() > 3)
        throw TableError("expected method, event name and parameters separated by tabs");
    Event event { columns[0], columns[1], {} };
    if (!isIdentifier(event.method))
        throw TableError("method is not a name: " + event.method);
    if (!isIdentifier(event.name))
        throw TableError("event name is not a name: " + event.name);
    std::set<std::string> keys;
    if (columns.size() == 3) {
        // A space ends a parameter even between the quotes of a text value.
        for (const std::string &text : split(columns[2], ' ')) {
            Parameter parameter = readParameter(text);
            // A second parameter of the same key would overwrite the first in the JSON object and
            // repeat an argument's name in the signature.
            if (!keys.insert(parameter.key).second)
                throw TableError("parameter given twice: " + parameter.key);
            event.parameters.push_back(std::move(parameter));
        }
    }
    return event;
}

std::vector<Event> readTable(const std::filesystem::path &path)
{
    std::ifstream file(path);
    if (!file)
        throw std::runtime_error(path.string() + ": cannot be read");
    std::vector<Event> events;
    std::set<std::string> methods;
    std::string line;
    int number = 0;
    while (std::getline(file, line)) {
        // Counted before blank lines and comments are skipped, so that the number in an error
        // matches the line in the file.
        ++number;
        if (line.empty() || line.front() == '#')
            continue;
        try {
            Event event = readEvent(line);
            // The method name must be unique, as it is also the key of the test calls' hash. Two
            // methods may record the same event name.
            if (!methods.insert(event.method).second)
                throw TableError("method given twice: " + event.method);
            events.push_back(std::move(event));
        } catch (const std::exception &error) {
            // The first faulty line ends the reading, reported as `path:line: problem`.
            throw std::runtime_error(
                path.string() + ":" + std::to_string(number) + ": " + error.what());
        }
    }
    return events;
}

// The result ends in "&" or a space, so that the argument's name can be appended directly: "qint64
// " and "count" give "qint64 count".
std::string cppType(const Parameter &parameter)
{
    std::string type;
    if (parameter.type == "text")
        type = "QString";
    else if (parameter.type == "int")
        type = "qint64";
    else if (parameter.type == "real")
        type = "double";
    else
        type = "bool";
    if (parameter.kind == Kind::optional || parameter.kind == Kind::optionalWithDefault)
        return "const std::optional<" + type + "> &";
    return type == "QString" ? "const QString &" : type + " ";
}

// The C++ text of a JSON value for the Json the event is built in.
std::string jsonLiteral(const Json &value)
{
    // dump() adds the quotes and escapes quotes and backslashes within the text, as a C++ literal
    // needs them.
    if (value.is_string())
        return "std::string(" + Json(value).dump() + ")";
    if (value.is_boolean())
        return value.get<bool>() ? "true" : "false";
    // The cast gives a written integer the same type as an "int" argument has.
    if (value.is_number_integer())
        return "qint64(" + value.dump() + ")";
    return value.dump();
}

// A QString is turned into a std::string for the JSON value. An optional has to come in as
// "(*name)", because without the parentheses the call would bind before the star.
std::string jsonOf(const Parameter &parameter, const std::string &expression)
{
    return parameter.type == "text" ? expression + ".toStdString()" : expression;
}

// The header asks for the default arguments and the source does not, since C++ allows them in one
// declaration only.
std::string signature(const Event &event, bool withDefaults)
{
    // Optional parameters at the end may be left out of a call.
    std::size_t firstDefaulted = event.parameters.size();
    // Walks back from the end to find where the default arguments may begin, as C++ wants none
    // without a default after one that has it. For `a:text b:int? c=1 d:flag?` it passes d, c and
    // b and stops at a, so b and d get `= std::nullopt`.
    while (firstDefaulted > 0) {
        const Parameter &previous = event.parameters[firstDefaulted - 1];
        if (previous.kind == Kind::fixed) {
            --firstDefaulted;
            continue;
        }
        // An optional parameter with a default value stops the walk as well: a caller has to pass
        // std::nullopt in so many words to have the default recorded.
        if (previous.kind != Kind::optional)
            break;
        --firstDefaulted;
    }
    std::string text = event.method + "(";
    bool first = true;
    for (std::size_t i = 0; i < event.parameters.size(); ++i) {
        const Parameter &parameter = event.parameters[i];
        if (parameter.kind == Kind::fixed)
            continue;
        // A flag rather than the index, because a fixed value at the start is skipped and must
        // leave no comma.
        if (!first)
            text += ", ";
        first = false;
        text += cppType(parameter) + camelCase(parameter.key);
        if (withDefaults && i >= firstDefaulted)
            text += " = std::nullopt";
    }
    return text + ")";
}

void writeHeader(const std::vector<Event> &events, std::ostream &out)
{
    out << "// Generated from assets/analytics/events.tsv by mosalo_analytics_generator: edit the\n"
           "// table, not this file.\n"
           "#pragma once\n\n"
           "#include \"utils/json.h\"\n\n"
           "#include <QString>\n\n"
           "#include <optional>\n\n"
           "namespace mosalo {\n\n"
           "// Every event of the table as a method, which builds the event's parameters in the\n"
           "// table's order and hands them to record().\n"
           "class AnalyticsEvents {\n"
           "public:\n"
           "    virtual ~AnalyticsEvents() = default;\n\n";
    for (const Event &event : events)
        out << "    void " << signature(event, true) << ";\n";
    out << "\nprotected:\n"
           "    // `parameters` is a JSON object in the order of the event's line, or null for an\n"
           "    // event without parameters.\n"
           "    virtual void record(const QString &name, const Json &parameters) = 0;\n"
           "};\n\n"
           "} // namespace mosalo\n";
}

void writeSource(const std::vector<Event> &events, std::ostream &out)
{
    out << "// Generated from assets/analytics/events.tsv by mosalo_analytics_generator: edit the\n"
           "// table, not this file.\n"
           "#include \"services/analytics_events.h\"\n\n"
           "namespace mosalo {\n";
    for (const Event &event : events) {
        out << "\nvoid AnalyticsEvents::" << signature(event, false) << "\n{\n";
        const std::string name = "QStringLiteral(" + Json(event.name).dump() + ")";
        // Without parameters in the table the event gets a null value. One whose optional
        // parameters are all absent still gets an object, an empty one.
        if (event.parameters.empty()) {
            out << "    record(" << name << ", Json());\n}\n";
            continue;
        }
        out << "    Json parameters = Json::object();\n";
        for (const Parameter &parameter : event.parameters) {
            const std::string slot = "    parameters[" + Json(parameter.key).dump() + "] = ";
            const std::string argument = camelCase(parameter.key);
            switch (parameter.kind) {
            case Kind::argument:
                out << slot << jsonOf(parameter, argument) << ";\n";
                break;
            case Kind::optional:
                // An absent optional leaves its key out of the event altogether.
                out << "    if (" << argument << ")\n"
                    << "    " << slot << jsonOf(parameter, "(*" + argument + ")") << ";\n";
                break;
            case Kind::optionalWithDefault:
                // Here the key is written either way. Both branches are wrapped in Json to give
                // the conditional one type: `count:int?=5` yields `count ? Json((*count)) :
                // Json(qint64(5))`. The test is for presence, so a flag given as false is recorded
                // as false.
                out << slot << argument << " ? Json(" << jsonOf(parameter, "(*" + argument + ")")
                    << ") : Json(" << jsonLiteral(parameter.value) << ");\n";
                break;
            case Kind::fixed:
                out << slot << jsonLiteral(parameter.value) << ";\n";
                break;
            }
        }
        out << "    record(" << name << ", parameters);\n}\n";
    }
    out << "\n} // namespace mosalo\n";
}

// The argument `index` of a call as the parameter's C++ type; an invalid QVariant is an absent
// optional.
std::string argumentOf(const Parameter &parameter, std::size_t index)
{
    // value() gives an invalid QVariant beyond the end of the list, so a test may leave out
    // trailing optionals.
    const std::string slot = "arguments.value(" + std::to_string(index) + ")";
    std::string type;
    std::string value;
    if (parameter.type == "text") {
        type = "QString";
        value = slot + ".toString()";
    } else if (parameter.type == "int") {
        type = "qint64";
        value = slot + ".toLongLong()";
    } else if (parameter.type == "real") {
        type = "double";
        value = slot + ".toDouble()";
    } else {
        type = "bool";
        value = slot + ".toBool()";
    }
    if (parameter.kind == Kind::argument)
        return value;
    // Used for optionals with a default too: the absent value is passed on, and the generated
    // method puts in the default.
    return slot + ".isValid() ? std::optional<" + type + ">(" + value + ") : std::nullopt";
}

void writeCalls(const std::vector<Event> &events, std::ostream &out)
{
    out << "// Generated from assets/analytics/events.tsv by mosalo_analytics_generator: edit the\n"
           "// table, not this file.\n"
           "#include \"services/analytics_events.h\"\n\n"
           "#include <QHash>\n"
           "#include <QVariant>\n\n"
           "#include <functional>\n\n"
           "namespace mosalo::test {\n\n"
           "using AnalyticsEventCall = std::function<void(AnalyticsEvents &, const QVariantList "
           "&)>;\n\n"
           "// Every method of the table by its name, called with one argument per parameter of\n"
           "// its line that is no fixed value, in the line's order.\n"
           "const QHash<QString, AnalyticsEventCall> &analyticsEventCalls()\n"
           "{\n"
           "    static const QHash<QString, AnalyticsEventCall> calls {\n";
    for (const Event &event : events) {
        std::string arguments;
        // Counts the arguments, not the table's parameters: for `a:text b=1 c:int`, a is argument
        // 0 and c is argument 1.
        std::size_t index = 0;
        for (const Parameter &parameter : event.parameters) {
            if (parameter.kind == Kind::fixed)
                continue;
            arguments += (index > 0 ? ", " : "") + argumentOf(parameter, index);
            ++index;
        }
        // The lambda's list stays unnamed when the method takes no arguments, which avoids a
        // warning about an unused parameter.
        out << "        { QStringLiteral(" << Json(event.method).dump()
            << "),\n            [](AnalyticsEvents &events, const QVariantList &"
            << (index > 0 ? "arguments" : "") << ") {\n"
            << "                events." << event.method << "(" << arguments << ");\n"
            << "            } },\n";
    }
    out << "    };\n"
           "    return calls;\n"
           "}\n\n"
           "} // namespace mosalo::test\n";
}

void writeFile(const std::filesystem::path &path, const std::string &text)
{
    // Replaces what the file held. A failed open marks the stream as well, so the check after the
    // write reports that too.
    std::ofstream file(path, std::ios::trunc);
    file << text;
    if (!file)
        throw std::runtime_error(path.string() + ": cannot be written");
}

} // namespace

// Returns 2 for a wrong number of arguments, 1 for any reported error and 0 on success, so that a
// build can stop on it.
int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::cerr << "usage: mosalo_analytics_generator <events.tsv> <output folder>\n";
        return 2;
    }
    try {
        // The whole table is read before anything is written, so a faulty line leaves earlier
        // output as it was.
        const std::vector<Event> events = readTable(argv[1]);
        const std::filesystem::path folder(argv[2]);
        // A folder that is already there is no error.
        std::filesystem::create_directories(folder);
        std::ostringstream header;
        writeHeader(events, header);
        std::ostringstream source;
        writeSource(events, source);
        writeFile(folder / "analytics_events.h", header.str());
        writeFile(folder / "analytics_events.cpp", source.str());
        std::ostringstream calls;
        writeCalls(events, calls);
        writeFile(folder / "analytics_event_calls.cpp", calls.str());
    } catch (const std::exception &error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
    return 0;
}
