#pragma once

#include "models/currency.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

namespace mosalo {
class AccountPreferences;
class AnalyticsManager;

// What the kits that follow the default currency do when it changes: keep the old one as their
// own, or follow the new default. Their amounts never change.
enum class OlderKitsChoice { keep, follow };

// The route name of the older-kits question, reported as the screen shown.
inline const QString kOlderKitsRouteName = QStringLiteral("Older Kits Dialog");

// One answer of the older-kits question: a rounded surface, filled and bordered as given, with
// its title in bold over a smaller note; the whole surface is the button.
class OlderKitsChoiceButton final : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        QColor text;
        QColor fill; // invalid: transparent
        QColor border; // invalid: no border
    };

    explicit OlderKitsChoiceButton(QWidget *parent = nullptr);
    void setTexts(const QString &title, const QString &note);
    void setLook(Look look);
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString note() const;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look look_;
    QLabel *title_ = nullptr;
    QLabel *note_ = nullptr;
};

// The question asked when the default currency changes while kits with amounts but without a
// currency of their own exist: keep those `count` kits in `previous`, or show them in `next`.
// Its answers close its route with the choice; Cancel closes it with none.
class OlderKitsDialog final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 400;

    OlderKitsDialog(int count, Currency previous, Currency next, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void restyle();

    int count_ = 0;
    Currency previous_;
    Currency next_;
    QLabel *title_ = nullptr;
    QLabel *text_ = nullptr;
    OlderKitsChoiceButton *keep_ = nullptr;
    OlderKitsChoiceButton *follow_ = nullptr;
    QPushButton *cancel_ = nullptr;
};

// Shows the older-kits question over the navigator of `context` and completes with the answer,
// or none when it was cancelled or dismissed.
[[nodiscard]] QCoro::Task<std::optional<OlderKitsChoice>> askAboutOlderKits(
    QWidget *context, int count, const Currency &previous, const Currency &next);

// Makes `currency` the account's default currency, as both settings screens do: when kits follow
// the old default with an amount, it first asks whether they keep the old currency (and then
// re-labels them in the same transaction that stores the new default), then stores the default
// and records "currency_changed". Completes with true when the default changed. Without account
// preferences, for the current currency, or when the question is cancelled, nothing changes.
// A failed count or write changes nothing either: it is logged and shown over `context` in a
// message, and the result is false.
QCoro::Task<bool> changeDefaultCurrency(QWidget *context,
    AccountPreferences *preferences,
    AnalyticsManager &analytics,
    Currency currency);

} // namespace mosalo
