#pragma once

#include "models/sponsor_tier.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace mosalo {

class FilledShape;
class Icon;
class SponsorPageStateHolder;
class SponsorTierSource;

// The card that shows an account's sponsor tier: the tier's gradient and shadow, its icon,
// "Thank you!" over "You are a …". Hidden for none.
class SponsorTierBadge final : public QWidget {
    Q_OBJECT
public:
    explicit SponsorTierBadge(QWidget *parent = nullptr);
    void setTier(SponsorTier tier);
    [[nodiscard]] SponsorTier tier() const { return tier_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    SponsorTier tier_ = SponsorTier::none;
    Icon *icon_ = nullptr;
    QLabel *thanks_ = nullptr;
    QLabel *title_ = nullptr;
};

// Thanks the user for supporting the app and shows their tier, following the account's tier
// as it changes (SponsorPageStateHolder). Opening it is recorded through `recordOpened` (the
// analytics event). Its colours come from the theme in effect and the application's style
// sheet; its texts follow the language.
class SponsorPage final : public QWidget {
    Q_OBJECT
public:
    SponsorPage(SponsorTierSource *tiers,
        const std::function<void()> &recordOpened,
        QWidget *parent = nullptr);

    [[nodiscard]] const SponsorPageStateHolder &holder() const { return *holder_; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void restyle();
    void render();

    SponsorPageStateHolder *holder_ = nullptr;
    QLabel *titleBarText_ = nullptr;
    FilledShape *heartCircle_ = nullptr;
    Icon *heart_ = nullptr;
    QLabel *title_ = nullptr;
    QLabel *description_ = nullptr;
    SponsorTierBadge *badge_ = nullptr;
};

} // namespace mosalo
