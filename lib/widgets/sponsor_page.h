#pragma once

#include "models/sponsor_tier.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;

namespace mosalo {

class AppTheme;
class FilledShape;
class Icon;
class SponsorTierSource;

struct SponsorPageTexts {
    QString supportDevelopment; // the title bar
    QString supportMosalo;
    QString sponsorDescription;
    QString thankYou;
    // "You are a {1}" with the tier's name.
    std::function<QString(const QString &tierName)> youAreASponsor;
};

// The card that shows an account's sponsor tier: the tier's gradient and shadow, its icon,
// "Thank you!" over "You are a …". Hidden for none.
class SponsorTierBadge final : public QWidget {
    Q_OBJECT
public:
    SponsorTierBadge(SponsorPageTexts texts, QWidget *parent = nullptr);
    void setTier(SponsorTier tier);
    [[nodiscard]] SponsorTier tier() const { return tier_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SponsorPageTexts texts_;
    SponsorTier tier_ = SponsorTier::none;
    Icon *icon_ = nullptr;
    QLabel *thanks_ = nullptr;
    QLabel *title_ = nullptr;
};

// Thanks the user for supporting the app and shows their tier, following the account's tier
// as it changes. Opening it is recorded through `recordOpened` (the analytics event).
class SponsorPage final : public QWidget {
    Q_OBJECT
public:
    SponsorPage(SponsorTierSource *tiers, const AppTheme &theme, SponsorPageTexts texts,
                const std::function<void()> &recordOpened, QWidget *parent = nullptr);

private:
    void restyle();

    QPointer<SponsorTierSource> tiers_;
    const AppTheme &theme_;
    QWidget *titleBar_ = nullptr;
    QLabel *titleBarText_ = nullptr;
    FilledShape *heartCircle_ = nullptr;
    Icon *heart_ = nullptr;
    QLabel *title_ = nullptr;
    QLabel *description_ = nullptr;
    SponsorTierBadge *badge_ = nullptr;
};

} // namespace mosalo
