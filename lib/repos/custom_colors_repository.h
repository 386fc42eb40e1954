#pragma once

#include "models/color_code_item.h"
#include "utils/json.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

class QRandomGenerator;
namespace mosalo {
struct StoredCustomColors;

// The stored custom colours do not read as a list (another version or a damaged row), so the
// list may not be changed here.
class StoredCustomColorsUnreadable final : public std::runtime_error {
public:
    StoredCustomColorsUnreadable();
};

// A new custom colour id: "custom_" and ten ASCII letters, a random number of them lower case
// and the rest upper case, in random order.
[[nodiscard]] QString newCustomColorId(QRandomGenerator &random);

// The colours the user made for kits whose legend no catalogue has. The whole list is stored as
// one document; every change publishes first (customColorsChanged, no replay: a new listener
// reads customColors() first) and then starts writing the list, logging a failed write.
// Entries of the stored list that this version cannot read are kept aside and written back
// unchanged after the readable ones, so that a change here never deletes another device's data.
class CustomColorsRepository : public QObject {
    Q_OBJECT
public:
    explicit CustomColorsRepository(QObject *parent = nullptr);
    ~CustomColorsRepository() override;

    [[nodiscard]] const QList<ColorCodeItem> &customColors() const { return colors_; }
    // Of two colours with one id, the later in the list.
    [[nodiscard]] std::optional<ColorCodeItem> colorById(const QString &colorId) const;

    // Both changes throw StoredCustomColorsUnreadable, before anything is published or written,
    // while the stored list does not read as a whole: writing would replace it with only what
    // this device has in memory.
    ColorCodeItem addNewCustomColor(
        std::optional<QColor> color, std::optional<QString> code, std::optional<QString> name);
    // Changes the first colour with the id in place. Throws std::logic_error, before anything
    // is published or written, when no colour has the id.
    void updateCustomColor(std::optional<QColor> color,
        std::optional<QString> code,
        const QString &colorId,
        std::optional<QString> name);

    // Stops the backend's watch and publishes nothing more. Safe to call again.
    virtual void close();
    [[nodiscard]] bool isClosed() const { return closed_; }

Q_SIGNALS:
    void customColorsChanged(const QList<mosalo::ColorCodeItem> &colors);

protected:
    // Starts storing the whole list (readable colours, then the entries kept aside) without
    // waiting; a failure is logged.
    virtual void writeCustomColors(const Json &document) = 0;
    // Stops the backend's watch or subscription; called once, by close().
    virtual void stopWatching() = 0;

    // Publishes what `read` gives for a delivery of the stored list; when it throws, logs the
    // failure, publishes an empty list and refuses changes until a delivery reads again.
    void publishStored(const std::function<StoredCustomColors()> &read);

private:
    void onCustomColorsUpdated(QList<ColorCodeItem> colors);
    void publishAndWrite(QList<ColorCodeItem> colors);
    void requireReadableStore() const;

    QList<ColorCodeItem> colors_;
    // The stored entries that do not read as colours, in their stored order and form.
    QList<Json> unreadable_;
    QHash<QString, qsizetype> byId_;
    bool storedUnreadable_ = false;
    bool closed_ = false;
};

} // namespace mosalo
