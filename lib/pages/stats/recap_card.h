#pragma once

#include "services/stats/stats_recap.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QPainter;

namespace mosalo {

class StatsTexts;
class PhotoThumbnails;

// The recap card: a picture of the user's year, 1080 × 1350 pixels, painted by one function for
// the preview on screen (scaled) and for the PNG file alike, so both look the same.

inline constexpr QSize kRecapCardSize { 1080, 1350 };
// Covers are decoded with their shorter side at this many pixels.
inline constexpr int kRecapCoverSide = 256;

// The families the card writes with: words in the recap font, except in Ukrainian where the
// interface font is used; numbers and the product name always in the recap font.
struct RecapFonts final {
    QString words;
    QString numbers;
    bool operator==(const RecapFonts &) const = default;
};
// The bundled recap font's family; the first call registers it (a QGuiApplication must exist).
[[nodiscard]] QString recapFontFamily();
[[nodiscard]] RecapFonts recapFontsFor(const QString &localeName);

// What the card shows.
struct RecapCardContent final {
    StatsRecap recap;
    // The loaded cover images (at most nine are drawn).
    QList<QImage> covers;
    bool showCovers = true;
    bool showHours = true;

    // Covers are drawn when switched on and at least one image loaded.
    [[nodiscard]] bool drawsCovers() const;
    // Hours are drawn when switched on and the recap holds at least one hour.
    [[nodiscard]] bool drawsHours() const;
};

// Paints the card into the 1080 × 1350 box at the painter's origin (scale the painter for
// other sizes). The card keeps its own light colours whatever the theme.
void paintRecapCard(QPainter &painter, const RecapCardContent &content, const StatsTexts &l10n);
// The card at 1080 × 1350 pixels, pixel ratio 1.
[[nodiscard]] QImage renderRecapImage(const RecapCardContent &content, const StatsTexts &l10n);
// The card as PNG bytes; empty when encoding failed.
[[nodiscard]] QByteArray renderRecapPng(const RecapCardContent &content, const StatsTexts &l10n);

// The year drawing: whether the cell (row 0–25, column 0–45) of the 46 × 26 grid is lit by the
// year's digits.
[[nodiscard]] bool recapYearCellLit(int year, int row, int column);

// "mosalo-2025.png".
[[nodiscard]] QString recapFileName(int year);

// The small mosaic badge beside recap banners: `side` logical pixels square, with round or
// square cells.
class RecapMiniMosaic final : public QWidget {
    Q_OBJECT
public:
    explicit RecapMiniMosaic(int side, bool round, QWidget *parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int side_;
    bool round_;
};

// One shown recap: its covers (loaded once through the photo cache, thumbnail first, then the
// full photo), the covers and hours switches, and the PNG. A new recap of the same year keeps
// the loaded covers when their addresses are unchanged. Emits changed() on every change.
class RecapCardController final : public QObject {
    Q_OBJECT
public:
    RecapCardController(PhotoThumbnails &photos, StatsRecap recap, QObject *parent = nullptr);
    ~RecapCardController() override;

    [[nodiscard]] const StatsRecap &recap() const { return recap_; }
    void setRecap(StatsRecap recap);
    [[nodiscard]] bool showCovers() const { return showCovers_; }
    void setShowCovers(bool show);
    [[nodiscard]] bool showHours() const { return showHours_; }
    void setShowHours(bool show);

    // Before the covers are loaded true; afterwards only when at least one image loaded.
    [[nodiscard]] bool offersCovers() const;
    // The recap holds at least one hour.
    [[nodiscard]] bool offersHours() const;
    [[nodiscard]] bool coversLoaded() const { return coversLoaded_; }
    [[nodiscard]] const QList<QImage> &coverImages() const { return covers_; }
    // "mosalo-" + year + ".png".
    [[nodiscard]] QString fileName() const;

    // What the card shows now.
    [[nodiscard]] RecapCardContent content() const;

    // Loads the covers once per set of addresses; a second call joins the pending load. A cover
    // whose thumbnail and full photo both fail is left out.
    QCoro::Task<> loadCovers();
    // Waits for the covers, then renders the card.
    QCoro::Task<QByteArray> png(const StatsTexts &l10n);

Q_SIGNALS:
    void changed();

private:
    void startLoad();
    // Takes the covers the photo cache has answered; publishes them once all have answered.
    void pollLoad();
    void dropPendingLoad();

    PhotoThumbnails &photos_;
    StatsRecap recap_;
    bool showCovers_ = true;
    bool showHours_ = true;
    QList<QImage> covers_;
    bool coversLoaded_ = false;
    // The load of the current covers, shared by every caller until it finishes.
    struct PendingLoad;
    std::shared_ptr<PendingLoad> pending_;
    std::shared_ptr<bool> alive_;
};

// The card on screen, scaled to fit its box with the card's proportions; it follows the
// controller and repaints on a language change.
class RecapCard final : public QWidget {
    Q_OBJECT
public:
    explicit RecapCard(RecapCardController &controller, QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QPointer<RecapCardController> controller_;
};

} // namespace mosalo
