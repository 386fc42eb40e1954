#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPainterPath>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string_view>
#include <utility>

namespace mosalo {

// What a kit's legend prints for one colour: its number in the legend, a character, an outline
// drawing (see kitSymbolPath) or a picture of the printed symbol. All four may be absent.
struct KitSymbol {
    std::optional<int> number;
    std::optional<QString> character;
    std::optional<QString> outline;
    // An encoded image (PNG, JPEG, …).
    std::optional<QByteArray> picture;

    bool operator==(const KitSymbol &) const = default;
    // No character, no outline and no picture: drawn as a plain swatch.
    [[nodiscard]] bool isEmpty() const;
    // "KitSymbol(3, ★)"; without a character "drawing", "picture" or "blank" in its place.
    [[nodiscard]] QString toString() const;
};

[[nodiscard]] size_t qHash(const KitSymbol &symbol, size_t seed = 0);

// Colour id → symbol, in the order of the kit's file: a replaced symbol keeps its place, a new
// one goes to the end.
class KitSymbols {
public:
    KitSymbols() = default;
    KitSymbols(std::initializer_list<std::pair<QString, KitSymbol>> entries);

    [[nodiscard]] const KitSymbol *find(const QString &colorId) const;
    void set(const QString &colorId, KitSymbol symbol);
    // True when the colour had a symbol.
    bool remove(const QString &colorId);
    [[nodiscard]] QStringList colorIds() const;
    [[nodiscard]] const QList<std::pair<QString, KitSymbol>> &entries() const { return entries_; }
    [[nodiscard]] bool isEmpty() const { return entries_.isEmpty(); }
    [[nodiscard]] qsizetype size() const { return entries_.size(); }

    bool operator==(const KitSymbols &) const = default;

private:
    QList<std::pair<QString, KitSymbol>> entries_;
};

// The text of a kit's symbols file: one JSON object of colour id → {"number", "char",
// "outline", "picture" (standard base64)}, each member present only when the symbol has it,
// written without indentation in the order of `symbols`.
[[nodiscard]] QByteArray kitSymbolsFileText(const KitSymbols &symbols);
// Reads that text. Throws std::invalid_argument for text that is not a JSON object of such
// objects (a "number" that is not an integer, a "char" or "outline" that is not a string, a
// "picture" string that is not base64); a "picture" of another type only gives no picture.
[[nodiscard]] KitSymbols kitSymbolsFromFileText(std::string_view text);

// The fillable shape of an outline drawing in a square of `side`, or none when the outline is
// invalid. The outline is a list of commands, "M" move, "L" line, "Q" quadratic curve (control,
// end), "C" cubic curve (two controls, end) and "Z" close, each followed by its coordinates as
// percentages of the side (0 to 100 from the top left); a command stays in force for further
// complete groups of coordinates. Anything but capitals and numbers only separates tokens.
// Figures fill by the even-odd rule, so an inner figure cuts a hole.
[[nodiscard]] std::optional<QPainterPath> kitSymbolPath(const QString &outline, qreal side);

// The symbols each kit's legend gave its colours, one store for the program. Every call reads
// the stored symbols again; the store keeps no copy.
class KitSymbolsStore : public QObject {
    Q_OBJECT
public:
    explicit KitSymbolsStore(QObject *parent = nullptr);
    ~KitSymbolsStore() override;

    // The kit's symbols; none stored, or symbols that cannot be read (logged), read as empty.
    virtual QCoro::Task<KitSymbols> read(QString kitId) = 0;
    // Sets the given symbols over the stored ones and stores the whole; nothing happens for an
    // empty map. A write failure reaches the caller as std::runtime_error.
    virtual QCoro::Task<> put(QString kitId, KitSymbols symbols) = 0;
    // Drops the symbols of the colours; stores only when one was dropped. A write failure
    // reaches the caller as std::runtime_error.
    virtual QCoro::Task<> remove(QString kitId, QStringList colorIds) = 0;

Q_SIGNALS:
    // A kit's stored symbols changed (after the write).
    void symbolsChanged(const QString &kitId);
};

// The store over one JSON file per kit in the folder "kit_symbols" below `folder` (the
// program's application data folder). Writes of one kit run one after the other, each reading
// what the one before wrote, so two writes started together both count.
class LocalKitSymbolsStore final : public KitSymbolsStore {
    Q_OBJECT
public:
    explicit LocalKitSymbolsStore(QString folder, QObject *parent = nullptr);
    ~LocalKitSymbolsStore() override;

    QCoro::Task<KitSymbols> read(QString kitId) override;
    QCoro::Task<> put(QString kitId, KitSymbols symbols) override;
    QCoro::Task<> remove(QString kitId, QStringList colorIds) override;

    // The kit's file: "<folder>/kit_symbols/<kit id percent-encoded>.json"; always inside the
    // "kit_symbols" folder, whatever the id holds.
    [[nodiscard]] QString pathOf(const QString &kitId) const;

private:
    class Turn;
    // Waits until the calls for the kit started before this one have ended.
    [[nodiscard]] Turn takeTurn(const QString &kitId);
    // In the kit's turn: reads the stored symbols, lets `edit` change them and, when it says it
    // did, writes them and tells.
    QCoro::Task<> change(QString kitId, std::function<bool(KitSymbols &stored)> edit);

    QString folder_;
    // The last call started for each kit; a new call waits for it. Ended calls are dropped.
    QHash<QString, QFuture<void>> lastCalls_;
};

} // namespace mosalo
