#include "services/kit_symbols.h"

#include "services/run_off_thread.h"
#include "utils/json.h"
#include "utils/logger.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPromise>
#include <QSaveFile>
#include <QUrl>

#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

namespace mosalo {

namespace {

// Stored member names; changing them makes every kit's symbols unreadable.
constexpr const char *kNumberKey = "number";
constexpr const char *kCharacterKey = "char";
constexpr const char *kOutlineKey = "outline";
constexpr const char *kPictureKey = "picture";

const QString kFolderName = QStringLiteral("kit_symbols");

Json symbolJson(const KitSymbol &symbol)
{
    Json json = Json::object();
    if (symbol.number)
        json[kNumberKey] = *symbol.number;
    if (symbol.character)
        json[kCharacterKey] = symbol.character->toStdString();
    if (symbol.outline)
        json[kOutlineKey] = symbol.outline->toStdString();
    if (symbol.picture)
        json[kPictureKey] = symbol.picture->toBase64().toStdString();
    return json;
}

[[noreturn]] void refuse(const QString &colorId, const std::string &what)
{
    throw std::invalid_argument(
        "The symbol of colour " + colorId.left(100).toStdString() + " " + what);
}

std::optional<QString> textMember(const Json &json, const char *key, const QString &colorId)
{
    const auto found = json.find(key);
    if (found == json.end())
        return std::nullopt;
    if (!found->is_string())
        refuse(colorId,
            std::string("has a \"") + key + "\" that is not a text: " + jsonExcerpt(*found));
    return QString::fromStdString(found->get_ref<const std::string &>());
}

KitSymbol symbolFromJson(const QString &colorId, const Json &json)
{
    if (!json.is_object())
        refuse(colorId, "is not an object: " + jsonExcerpt(json));
    KitSymbol symbol;
    if (const auto number = json.find(kNumberKey); number != json.end()) {
        const bool fits = number->is_number_unsigned()
            ? number->get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<int>::max())
            : number->is_number_integer()
                && number->get<std::int64_t>() >= std::numeric_limits<int>::min()
                && number->get<std::int64_t>() <= std::numeric_limits<int>::max();
        if (!fits)
            refuse(colorId, "has a \"number\" that is not an integer: " + jsonExcerpt(*number));
        symbol.number = number->get<int>();
    }
    symbol.character = textMember(json, kCharacterKey, colorId);
    symbol.outline = textMember(json, kOutlineKey, colorId);
    if (const auto picture = json.find(kPictureKey);
        picture != json.end() && picture->is_string()) {
        const std::string &text = picture->get_ref<const std::string &>();
        auto decoded = QByteArray::fromBase64Encoding(
            QByteArray::fromRawData(text.data(), qsizetype(text.size())),
            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            refuse(colorId, "has a \"picture\" that is not base64");
        symbol.picture = std::move(*decoded);
    }
    return symbol;
}

// Off the UI thread: the kit's symbols as stored; none when the file does not exist.
KitSymbols readSymbolsFile(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("The file cannot be opened: " + file.errorString().toStdString());
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error("The file cannot be read: " + file.errorString().toStdString());
    return kitSymbolsFromFileText(std::string_view(text.constData(), std::size_t(text.size())));
}

// Off the UI thread: replaces the file as a whole, so a reader never sees half of it.
bool writeSymbolsFile(const QString &path, const QByteArray &text)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw std::runtime_error("The folder " + folder.toStdString() + " cannot be made");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        throw std::runtime_error("The file " + path.toStdString()
            + " cannot be written: " + file.errorString().toStdString());
    return true;
}

// The outline's tokens, read left to right; see kitSymbolPath.
class OutlineTokens {
public:
    struct Token {
        QChar command; // null for a number
        double number = 0;
        bool valid = true; // false for a number beyond the range of a double
    };

    explicit OutlineTokens(const QString &text)
        : text_(text)
    {
    }

    std::optional<Token> next()
    {
        while (at_ < text_.size()) {
            const QChar c = text_[at_];
            if (c == u'M' || c == u'L' || c == u'Q' || c == u'C' || c == u'Z') {
                ++at_;
                return Token { c };
            }
            if (const qsizetype end = numberEnd(at_); end > at_) {
                Token token = numberToken(at_, end);
                at_ = end;
                return token;
            }
            ++at_; // blanks, commas and anything else only separate
        }
        return std::nullopt;
    }

private:
    [[nodiscard]] bool isDigit(qsizetype i) const
    {
        return i < text_.size() && text_[i] >= u'0' && text_[i] <= u'9';
    }

    // The end of a number starting at `start`, or `start` when none starts there: an optional
    // "-", then digits with at most one "." that end in a digit.
    [[nodiscard]] qsizetype numberEnd(qsizetype start) const
    {
        qsizetype i = start;
        if (text_[i] == u'-')
            ++i;
        qsizetype end = start;
        bool seenPoint = false;
        for (; i < text_.size(); ++i) {
            if (isDigit(i))
                end = i + 1;
            else if (text_[i] == u'.' && !seenPoint && isDigit(i + 1))
                seenPoint = true;
            else
                break;
        }
        return end;
    }

    [[nodiscard]] Token numberToken(qsizetype start, qsizetype end) const
    {
        const std::string digits = text_.mid(start, end - start).toStdString();
        Token token;
        const auto [last, error]
            = std::from_chars(digits.data(), digits.data() + digits.size(), token.number);
        token.valid = error == std::errc() && std::isfinite(token.number);
        return token;
    }

    const QString &text_;
    qsizetype at_ = 0;
};

// The kit's symbols as stored; a file that cannot be read is logged and reads as none, so the
// next write replaces it.
QCoro::Task<KitSymbols> readStored(QString kitId, QString path)
{
    try {
        // The task is made before it is awaited: GCC 12 destroys temporaries of an awaited
        // expression twice.
        std::function<KitSymbols()> work = [path] { return readSymbolsFile(path); };
        auto reading = runOffThread<KitSymbols>(std::move(work));
        co_return co_await std::move(reading);
    } catch (const std::exception &error) {
        logger().w(QStringLiteral("The symbols of kit %1 could not be read: %2")
                       .arg(kitId, QString::fromStdString(error.what())));
    }
    co_return KitSymbols();
}

QCoro::Task<> writeStored(QString path, QByteArray text)
{
    std::function<bool()> work = [path, text] { return writeSymbolsFile(path, text); };
    auto writing = runOffThread<bool>(std::move(work));
    co_await std::move(writing);
}

} // namespace

bool KitSymbol::isEmpty() const
{
    return !character && !outline && !picture;
}

QString KitSymbol::toString() const
{
    const QString number = this->number ? QString::number(*this->number) : QStringLiteral("null");
    QString shown;
    if (character)
        shown = *character;
    else if (outline)
        shown = QStringLiteral("drawing");
    else if (picture)
        shown = QStringLiteral("picture");
    else
        shown = QStringLiteral("blank");
    return QStringLiteral("KitSymbol(%1, %2)").arg(number, shown);
}

size_t qHash(const KitSymbol &symbol, size_t seed)
{
    return qHashMulti(seed,
        symbol.number.has_value(),
        symbol.number.value_or(0),
        symbol.character.has_value(),
        symbol.character.value_or(QString()),
        symbol.outline.has_value(),
        symbol.outline.value_or(QString()),
        symbol.picture.has_value(),
        symbol.picture.value_or(QByteArray()));
}

KitSymbols::KitSymbols(std::initializer_list<std::pair<QString, KitSymbol>> entries)
{
    for (const auto &[colorId, symbol] : entries)
        set(colorId, symbol);
}

const KitSymbol *KitSymbols::find(const QString &colorId) const
{
    for (const auto &entry : entries_) {
        if (entry.first == colorId)
            return &entry.second;
    }
    return nullptr;
}

void KitSymbols::set(const QString &colorId, KitSymbol symbol)
{
    for (auto &entry : entries_) {
        if (entry.first == colorId) {
            entry.second = std::move(symbol);
            return;
        }
    }
    entries_.append({ colorId, std::move(symbol) });
}

bool KitSymbols::remove(const QString &colorId)
{
    return entries_.removeIf([&](const auto &entry) { return entry.first == colorId; }) > 0;
}

QStringList KitSymbols::colorIds() const
{
    QStringList ids;
    ids.reserve(entries_.size());
    for (const auto &entry : entries_)
        ids.append(entry.first);
    return ids;
}

QByteArray kitSymbolsFileText(const KitSymbols &symbols)
{
    Json json = Json::object();
    for (const auto &[colorId, symbol] : symbols.entries())
        json[colorId.toStdString()] = symbolJson(symbol);
    return QByteArray::fromStdString(json.dump(-1, ' ', false, Json::error_handler_t::replace));
}

KitSymbols kitSymbolsFromFileText(std::string_view text)
{
    Json json;
    try {
        json = parseJson(text);
    } catch (const Json::parse_error &error) {
        throw std::invalid_argument(
            "The symbols are not JSON (at byte " + std::to_string(error.byte) + ")");
    }
    if (!json.is_object())
        throw std::invalid_argument("The symbols are not a JSON object: " + jsonExcerpt(json));
    KitSymbols symbols;
    for (const auto &[key, value] : json.items()) {
        const QString colorId = QString::fromStdString(key);
        symbols.set(colorId, symbolFromJson(colorId, value));
    }
    return symbols;
}

std::optional<QPainterPath> kitSymbolPath(const QString &outline, qreal side)
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    QChar command;
    double pending[6] = {};
    int pendingCount = 0;
    OutlineTokens tokens(outline);
    while (const auto token = tokens.next()) {
        if (!token->command.isNull()) {
            if (pendingCount > 0)
                return std::nullopt;
            if (token->command == u'Z')
                path.closeSubpath();
            command = token->command;
            continue;
        }
        const double value = token->number * side / 100;
        if (!token->valid || !std::isfinite(value))
            return std::nullopt;
        if (command != u'M' && command != u'L' && command != u'Q' && command != u'C')
            return std::nullopt;
        pending[pendingCount++] = value;
        const double *p = pending;
        if (command == u'M' && pendingCount == 2)
            path.moveTo(p[0], p[1]);
        else if (command == u'L' && pendingCount == 2)
            path.lineTo(p[0], p[1]);
        else if (command == u'Q' && pendingCount == 4)
            path.quadTo(p[0], p[1], p[2], p[3]);
        else if (command == u'C' && pendingCount == 6)
            path.cubicTo(p[0], p[1], p[2], p[3], p[4], p[5]);
        else
            continue;
        pendingCount = 0;
    }
    if (pendingCount > 0)
        return std::nullopt;
    return path;
}

KitSymbolsStore::KitSymbolsStore(QObject *parent)
    : QObject(parent)
{
}

KitSymbolsStore::~KitSymbolsStore() = default;

// One call's place in its kit's line: ready() waits for the call before it, and the next call
// may start once this one is destroyed, whether the call ended well or by an exception.
class LocalKitSymbolsStore::Turn {
public:
    Turn(QFuture<void> previous, std::shared_ptr<QPromise<void>> mine)
        : previous_(std::move(previous))
        , mine_(std::move(mine))
    {
    }
    Turn(Turn &&) = default;
    Turn &operator=(Turn &&) = default;
    ~Turn()
    {
        if (mine_)
            mine_->finish();
    }

    [[nodiscard]] QFuture<void> previous() const { return previous_; }

private:
    QFuture<void> previous_;
    std::shared_ptr<QPromise<void>> mine_;
};

LocalKitSymbolsStore::LocalKitSymbolsStore(QString folder, QObject *parent)
    : KitSymbolsStore(parent)
    , folder_(std::move(folder))
{
}

LocalKitSymbolsStore::~LocalKitSymbolsStore() = default;

LocalKitSymbolsStore::Turn LocalKitSymbolsStore::takeTurn(const QString &kitId)
{
    lastCalls_.removeIf([](const auto &entry) { return entry.value().isFinished(); });
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> previous = lastCalls_.value(kitId);
    lastCalls_.insert(kitId, promise->future());
    return Turn(std::move(previous), std::move(promise));
}

QCoro::Task<KitSymbols> LocalKitSymbolsStore::read(QString kitId)
{
    const QString path = pathOf(kitId);
    const Turn turn = takeTurn(kitId);
    if (QFuture<void> previous = turn.previous(); previous.isValid())
        co_await previous;
    auto reading = readStored(kitId, path);
    co_return co_await std::move(reading);
}

QCoro::Task<> LocalKitSymbolsStore::put(QString kitId, KitSymbols symbols)
{
    if (symbols.isEmpty())
        co_return;
    // The edit and the task are named, not temporaries of the awaited expression: GCC 12
    // destroys those twice.
    std::function<bool(KitSymbols &)> edit = [symbols = std::move(symbols)](KitSymbols &stored) {
        for (const auto &[colorId, symbol] : symbols.entries())
            stored.set(colorId, symbol);
        return true;
    };
    auto changing = change(std::move(kitId), std::move(edit));
    co_await std::move(changing);
}

QCoro::Task<> LocalKitSymbolsStore::remove(QString kitId, QStringList colorIds)
{
    std::function<bool(KitSymbols &)> edit = [colorIds = std::move(colorIds)](KitSymbols &stored) {
        bool dropped = false;
        for (const QString &colorId : colorIds)
            dropped = stored.remove(colorId) || dropped;
        return dropped;
    };
    auto changing = change(std::move(kitId), std::move(edit));
    co_await std::move(changing);
}

QCoro::Task<> LocalKitSymbolsStore::change(
    QString kitId, std::function<bool(KitSymbols &stored)> edit)
{
    QPointer<LocalKitSymbolsStore> self(this);
    const QString path = pathOf(kitId);
    const Turn turn = takeTurn(kitId);
    if (QFuture<void> previous = turn.previous(); previous.isValid())
        co_await previous;
    auto reading = readStored(kitId, path);
    KitSymbols stored = co_await std::move(reading);
    if (!edit(stored))
        co_return;
    auto writing = writeStored(path, kitSymbolsFileText(stored));
    co_await std::move(writing);
    if (self)
        Q_EMIT self->symbolsChanged(kitId);
}

QString LocalKitSymbolsStore::pathOf(const QString &kitId) const
{
    // Percent-encoding as for a URI component keeps "/" and "\" out of the name; ".json" after
    // it makes even "." and ".." plain file names inside the folder.
    const QByteArray name = QUrl::toPercentEncoding(kitId, "!*'()");
    return folder_ + u'/' + kFolderName + u'/' + QString::fromLatin1(name)
        + QStringLiteral(".json");
}

} // namespace mosalo
