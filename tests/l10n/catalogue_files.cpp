/*
 * Reads the catalogue files, the given rows and the key list, and fills message templates by
 * walking their parsed parts. One shared instance loads everything in its constructor, so an
 * unreadable file or a malformed key line shows up as an exception on first use. Tests take
 * templates and parameters from that instance, build argument lists with sampleArguments and pass
 * them to renderTemplate for the expected text. The parameter types come from the English
 * metadata, whichever language is rendered.
 */
#include "l10n/catalogue_files.h"

#include "build_settings.h"
#include "l10n/message_by_key.h"

#include <QUrl>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace mosalo::test {

namespace {

Json readJson(const std::string &path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return Json::parse(in);
}

// "key count" lines; blank lines and lines starting with '#' are comments.
QList<ListedKey> readKeyList(const std::string &path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    QList<ListedKey> keys;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line.front() == '#')
            continue;
        std::istringstream fields(line);
        std::string key;
        int count = -1;
        // "save 2" gives the key "save" and the count 2, while "save" alone or "save -1" throws.
        // If such a line were dropped, a message missing from every file could go unnoticed.
        if (!(fields >> key >> count) || count < 0)
            throw std::runtime_error(path + ": not a key and a parameter count: " + line);
        keys.append({ QString::fromStdString(key), count });
    }
    return keys;
}

QString insertion(const MessageParameter &parameter, Language language, const QVariant &arg)
{
    switch (parameter.type) {
    case MessageParameterType::integer:
        return parameter.decimalPattern ? decimalPatternNumber(language, arg.toLongLong())
                                        : QString::number(arg.toLongLong());
    case MessageParameterType::number:
    case MessageParameterType::fraction:
        return parameter.decimalPattern ? decimalPatternNumber(language, arg.toDouble())
                                        : plainNumber(arg.toDouble());
    case MessageParameterType::text:
        return arg.toString();
    case MessageParameterType::value:
        return valueOf(arg).text();
    }
    return {};
}

const MessageForm *formNamed(const MessagePart &part, const QString &name)
{
    for (const auto &form : part.forms) {
        if (QString::fromStdString(form.name) == name)
            return &form;
    }
    return nullptr;
}

QString pluralFormName(PluralForm form)
{
    switch (form) {
    case PluralForm::zero:
        return QStringLiteral("zero");
    case PluralForm::one:
        return QStringLiteral("one");
    case PluralForm::two:
        return QStringLiteral("two");
    case PluralForm::few:
        return QStringLiteral("few");
    case PluralForm::many:
        return QStringLiteral("many");
    case PluralForm::other:
        break;
    }
    return QStringLiteral("other");
}

// Reverses pluralFormName by trying each name in turn, so the names are written in one place. A
// name that matches none of the five counts as other.
PluralForm pluralFormFromName(const std::string &name)
{
    for (auto form :
        { PluralForm::zero, PluralForm::one, PluralForm::two, PluralForm::few, PluralForm::many }) {
        if (pluralFormName(form).toStdString() == name)
            return form;
    }
    return PluralForm::other;
}

// Appends to `out` part by part and calls itself for the chosen form with the same arguments, so
// {1} means the same argument at every depth.
void render(const std::vector<MessagePart> &parts,
    Language language,
    const std::vector<MessageParameter> &parameters,
    const QVariantList &args,
    QString &out)
{
    for (const auto &part : parts) {
        if (part.kind == MessagePart::Kind::text) {
            out += QString::fromStdString(part.text);
            continue;
        }
        // Argument numbers start at 1, indexes at 0. A number with no declared parameter throws
        // std::out_of_range here, while a list of arguments that is too short yields an invalid
        // QVariant.
        const auto &parameter = parameters.at(part.argument - 1);
        const QVariant arg = args.value(part.argument - 1);
        const MessageForm *chosen = nullptr;
        if (part.kind == MessagePart::Kind::argument) {
            out += insertion(parameter, language, arg);
            continue;
        }
        if (part.kind == MessagePart::Kind::plural) {
            // choosePluralForm is told which forms the message has, so they are all gathered
            // before the choice is made.
            PluralForms defined = 0;
            for (const auto &form : part.forms)
                defined = defined | pluralFormFromName(form.name);
            const PluralForm form = parameter.type == MessageParameterType::integer
                ? choosePluralForm(language, arg.toLongLong(), defined)
                : choosePluralForm(language, arg.toDouble(), defined);
            chosen = formNamed(part, pluralFormName(form));
        } else {
            const QString choice = parameter.type == MessageParameterType::value
                ? valueOf(arg).text()
                : arg.toString();
            chosen = formNamed(part, choice);
            // The full name has been tried first: "x.square" looks for a form of that name, then
            // for "square", the text after the last full stop.
            if (!chosen && choice.contains(u'.'))
                chosen = formNamed(part, choice.mid(choice.lastIndexOf(u'.') + 1));
        }
        // A choice that matched no form ends up here, so a plural or select part must have a form
        // named "other": the pointer is used next without a check.
        if (!chosen)
            chosen = formNamed(part, QStringLiteral("other"));
        render(chosen->parts, language, parameters, args, out);
    }
}

} // namespace

// The files are stored in the order of languages(), which file() relies on for its index and which
// makes the first one English.
CatalogueFiles::CatalogueFiles()
{
    const std::string folder = MOSALO_L10N_SOURCE_DIR;
    for (const QString &language : languages())
        files_.append(readJson(folder + "/app_" + language.toStdString() + ".json"));
    for (const auto &[key, value] : files_.first().items()) {
        if (!key.starts_with('@'))
            keys_.append(QString::fromStdString(key));
    }
    for (const auto &row : readJson(MOSALO_L10N_GIVEN_ROWS)) {
        givenRows_.append({ QString::fromStdString(row.at("key").get<std::string>()),
            QString::fromStdString(row.at("locale").get<std::string>()),
            QString::fromStdString(row.at("text").get<std::string>()) });
    }
    listedKeys_ = readKeyList(MOSALO_L10N_KEY_LIST);
}

const CatalogueFiles &CatalogueFiles::instance()
{
    // Built on the first call. If the constructor throws, the exception reaches that caller and
    // the next call tries again.
    static const CatalogueFiles files;
    return files;
}

QStringList CatalogueFiles::languages()
{
    return { QStringLiteral("en"),
        QStringLiteral("de"),
        QStringLiteral("es"),
        QStringLiteral("fr"),
        QStringLiteral("nl"),
        QStringLiteral("uk") };
}

// `language` must be one of languages(), since indexOf gives -1 for another code and that is no
// valid index.
const Json &CatalogueFiles::file(const QString &language) const
{
    return files_.at(languages().indexOf(language));
}

std::vector<MessageParameter> CatalogueFiles::parameters(const QString &key) const
{
    std::vector<MessageParameter> parameters;
    const Json &english = files_.first();
    const auto meta = english.find("@" + key.toStdString());
    if (meta == english.end())
        return parameters;
    for (const auto &parameter : meta->value("parameters", Json::array())) {
        // The order of the array gives the numbers, so its first entry is {1}. A type name that is
        // not recognised counts as a value.
        const auto type = parameterTypeFromName(parameter.value("type", std::string()));
        parameters.push_back({ type.value_or(MessageParameterType::value),
            parameter.value("format", std::string()) == "decimalPattern" });
    }
    return parameters;
}

// The addresses go in before the template is parsed. Only the host of the website is inserted, so
// kWebsite needs its scheme: QUrl finds no host in a bare domain name.
std::optional<std::string> CatalogueFiles::text(const QString &language, const QString &key) const
{
    const Json &json = file(language);
    const auto found = json.find(key.toStdString());
    if (found == json.end() || !found->is_string())
        return std::nullopt;
    // The build puts its own addresses where a text names them.
    return QString::fromStdString(found->get<std::string>())
        .replace(QStringLiteral("@supportEmail@"), QString::fromUtf8(build::kSupportEmail))
        .replace(QStringLiteral("@webDomain@"), QUrl(QString::fromUtf8(build::kWebsite)).host())
        .toStdString();
}

bool CatalogueFiles::isGiven(const QString &language, const QString &key) const
{
    return std::any_of(givenRows_.begin(), givenRows_.end(), [&](const GivenRow &row) {
        return row.locale == language && row.key == key;
    });
}

QString renderTemplate(const std::string &text,
    Language language,
    const std::vector<MessageParameter> &parameters,
    const QVariantList &args)
{
    QString out;
    render(parseMessageTemplate(text), language, parameters, args, out);
    return out;
}

// Builds eleven lists, one for each entry of `counts`. A message without parameters gets eleven
// empty lists, so it is still rendered and compared.
QList<QVariantList> sampleArguments(const std::vector<MessageParameter> &parameters)
{
    const QList<qint64> counts = { 0, 1, 2, 3, 5, 11, 21, 22, 101, 1234, 1000000 };
    const QList<double> numbers = { 0.0, 1.0, 2.0, 1.5, 0.5, 21.0, 22.0, 5.0, 1234.5, 0.25, 1e6 };
    const QStringList texts = { QStringLiteral("Studio"),
        QStringLiteral("crystalRound"),
        QStringLiteral("x.square"),
        QStringLiteral("hexagon"),
        QString(),
        QStringLiteral("«Ünï» {1}") };
    const QVariantList values = { QStringLiteral("Euro"), qint64(7), 1.5, 2.0 };
    QList<QVariantList> samples;
    for (int at = 0; at < counts.size(); ++at) {
        QVariantList args;
        for (std::size_t p = 0; p < parameters.size(); ++p) {
            // Each further parameter starts one entry later. With at = 10 the first integer is
            // 1000000 and the second wraps round to 0. Shorter lists repeat, so values[5 % 4] is
            // 7. A list longer than `counts` would not be used up by the first parameter.
            const auto shifted = at + static_cast<int>(p);
            switch (parameters[p].type) {
            case MessageParameterType::integer:
                args.append(counts[shifted % counts.size()]);
                break;
            case MessageParameterType::number:
            case MessageParameterType::fraction:
                args.append(numbers[shifted % numbers.size()]);
                break;
            case MessageParameterType::text:
                args.append(texts[shifted % texts.size()]);
                break;
            case MessageParameterType::value:
                args.append(values[shifted % values.size()]);
                break;
            }
        }
        samples.append(args);
    }
    return samples;
}

} // namespace mosalo::test
