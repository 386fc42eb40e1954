#pragma once

#include "models/color_code_item.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace mosalo {

// Where one built-in colour catalogue is read from and the name it is shown under.
struct ColorCatalogueSource {
    QString name;
    QString path;

    bool operator==(const ColorCatalogueSource &) const = default;
};

// One built-in colour catalogue: its display name and its colours in table order.
struct ColorsCatalogue {
    QString name;
    QList<ColorCodeItem> colors;

    bool operator==(const ColorsCatalogue &) const = default;
};

// The four tables compiled into the application, in catalogue order.
[[nodiscard]] QList<ColorCatalogueSource> shippedColorCatalogues();

// Holds the built-in colour catalogues that kits, drill stock and the colour pickers look their
// colours up in. Loading starts in the constructor and runs off the UI thread; start-up awaits
// loaded() before anything reads the catalogues. A table that cannot be read stays an empty
// catalogue, and a malformed row is left out of its catalogue; neither stops the loading.
// The service lives as long as the application and never reloads.
class ColorCodesService final : public QObject {
    Q_OBJECT
public:
    explicit ColorCodesService(
        QList<ColorCatalogueSource> sources = shippedColorCatalogues(), QObject *parent = nullptr);

    // Completes once every catalogue is loaded; at once when that has already happened.
    [[nodiscard]] QCoro::Task<> loaded();
    [[nodiscard]] bool isLoaded() const { return loaded_; }

    // In the order of the sources. Throws std::logic_error before loading has finished.
    [[nodiscard]] const QList<ColorsCatalogue> &colorCatalogues() const;
    // The catalogue colour of an id; none for unknown ids and before loading has finished.
    // An id listed by several catalogues gives the item of the last of them.
    [[nodiscard]] std::optional<ColorCodeItem> colorById(const QString &colorId) const;
    // The name of the catalogue that colorById takes the colour from; none for unknown ids and
    // before loading has finished.
    [[nodiscard]] std::optional<QString> catalogueNameByColorId(const QString &colorId) const;

    // Reads one table: a header row, then rows of three cells (id, name, colour) or four cells
    // (id, code, name, colour), ";"-separated, cells optionally double-quoted. A row that cannot
    // be read is left out, a colour cell that cannot be read leaves the colour without swatch;
    // both are logged as warnings naming `catalogueName`.
    [[nodiscard]] static QList<ColorCodeItem> processColorsFileString(
        const QString &text, const QString &catalogueName);

Q_SIGNALS:
    void colorsLoaded();

private:
    QCoro::Task<> load(QList<ColorCatalogueSource> sources);

    bool loaded_ = false;
    QList<ColorsCatalogue> catalogues_;
    QHash<QString, ColorCodeItem> colorsById_;
    QHash<QString, QString> catalogueNamesById_;
};

} // namespace mosalo
