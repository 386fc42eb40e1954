/*
 * Keeps the custom colours in memory and gives both kinds of change one path: refuse if the stored
 * list was unreadable, edit a copy, publish it, then hand the document to the backend's write.
 * Deliveries from the backend enter through publishStored and end in the same publishing step,
 * which also rebuilds the index by id. The entries kept aside from the last delivery go along with
 * each write.
 */
#include "repos/custom_colors_repository.h"

#include "sync/sync_schema.h"
#include "utils/logger.h"

#include <QRandomGenerator>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace mosalo {

namespace {
constexpr int kIdLetters = 10;
} // namespace

QString newCustomColorId(QRandomGenerator &random)
{
    // The upper limit is excluded, so this gives 0 to 10. With 3, the first three letters come
    // from a to z and the other seven from A to Z, until the shuffle mixes them.
    const int lowerCount = static_cast<int>(random.bounded(kIdLetters + 1));
    QString letters;
    letters.reserve(kIdLetters);
    for (int i = 0; i < kIdLetters; ++i) {
        const char first = i < lowerCount ? 'a' : 'A';
        letters.append(QLatin1Char(static_cast<char>(first + random.bounded(26))));
    }
    // Fisher-Yates, so that the lower-case letters are not all in front.
    for (qsizetype i = letters.size() - 1; i > 0; --i) {
        // The + 1 lets j equal i, so a letter can also stay where it is.
        const auto j = static_cast<qsizetype>(random.bounded(static_cast<quint32>(i + 1)));
        std::swap(letters[i], letters[j]);
    }
    return QStringLiteral("custom_") + letters;
}

StoredCustomColorsUnreadable::StoredCustomColorsUnreadable()
    : std::runtime_error("The stored custom colors could not be read, so they are not changed")
{
}

CustomColorsRepository::CustomColorsRepository(QObject *parent)
    : QObject(parent)
{
}

CustomColorsRepository::~CustomColorsRepository() = default;

std::optional<ColorCodeItem> CustomColorsRepository::colorById(const QString &colorId) const
{
    const auto found = byId_.constFind(colorId);
    if (found == byId_.constEnd())
        return std::nullopt;
    return colors_.at(*found);
}

ColorCodeItem CustomColorsRepository::addNewCustomColor(
    std::optional<QColor> color, std::optional<QString> code, std::optional<QString> name)
{
    requireReadableStore();
    ColorCodeItem item;
    item.colorId = newCustomColorId(*QRandomGenerator::system());
    item.colorCode = std::move(code);
    item.colorName = std::move(name);
    item.color = std::move(color);
    QList<ColorCodeItem> next = colors_;
    next.append(item);
    publishAndWrite(std::move(next));
    return item;
}

void CustomColorsRepository::updateCustomColor(std::optional<QColor> color,
    std::optional<QString> code,
    const QString &colorId,
    std::optional<QString> name)
{
    requireReadableStore();
    // The edit goes into a copy, because colors_ changes only in onCustomColorsUpdated, together
    // with its index.
    QList<ColorCodeItem> next = colors_;
    const auto found = std::find_if(next.begin(),
        next.end(),
        [&colorId](const ColorCodeItem &item) { return item.colorId == colorId; });
    if (found == next.end())
        throw std::logic_error("No custom color with the id " + colorId.toStdString());
    found->colorName = std::move(name);
    found->colorCode = std::move(code);
    found->color = std::move(color);
    publishAndWrite(std::move(next));
}

void CustomColorsRepository::close()
{
    if (closed_)
        return;
    // Set before the backend stops, so that a delivery arriving meanwhile is no longer published.
    closed_ = true;
    stopWatching();
}

void CustomColorsRepository::publishStored(const std::function<StoredCustomColors()> &read)
{
    StoredCustomColors stored;
    try {
        stored = read();
        // Reached only when read() did not throw, so one good delivery allows changes again.
        storedUnreadable_ = false;
    } catch (const std::exception &error) {
        storedUnreadable_ = true;
        logger().e(
            QStringLiteral("Error parsing custom colors row: ") + QString::fromUtf8(error.what()));
    }
    // After a failure `stored` is still empty, which also drops the entries kept from an earlier
    // delivery; storedUnreadable_ then keeps the emptied list from being written.
    unreadable_ = std::move(stored.unreadable);
    onCustomColorsUpdated(std::move(stored.colors));
}

void CustomColorsRepository::onCustomColorsUpdated(QList<ColorCodeItem> colors)
{
    if (closed_)
        return;
    colors_ = std::move(colors);
    byId_.clear();
    byId_.reserve(colors_.size());
    for (qsizetype i = 0; i < colors_.size(); ++i)
        byId_.insert(colors_.at(i).colorId, i);
    Q_EMIT customColorsChanged(colors_);
}

void CustomColorsRepository::requireReadableStore() const
{
    if (storedUnreadable_)
        throw StoredCustomColorsUnreadable();
}

void CustomColorsRepository::publishAndWrite(QList<ColorCodeItem> colors)
{
    // Passed as a copy, since the next line moves the list into the document.
    onCustomColorsUpdated(colors);
    writeCustomColors(customColorsDocument({ std::move(colors), unreadable_ }));
}

} // namespace mosalo
