#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QTimer;

namespace mosalo {

class AppLocalizations;

struct SnackBarAction {
    QString label; // "Undo" in most places, from the catalogue
    std::function<void()> onPressed;
};

// The "Undo" action of the catalogue's language.
[[nodiscard]] SnackBarAction undoAction(const AppLocalizations &l10n, std::function<void()> onUndo);

struct SnackBarMessage {
    QString text;
    std::chrono::milliseconds duration { 4000 };
    std::optional<SnackBarAction> action {};
    // A second action shown right after the text ("View"), before `action`.
    std::optional<SnackBarAction> inlineAction {};
};

// The one place where short messages of a window (or of a page dialog) appear: a bar floating
// at the bottom centre of its host, above the host's content and routes. A new message replaces
// the one on screen. The host finds it through SnackBarHost::of(). Its colours come from the
// application style sheet (the theme's snack-bar roles).
class SnackBarHost final : public QWidget {
    Q_OBJECT
public:
    explicit SnackBarHost(QWidget *host);

    // The host of the nearest enclosing window or page dialog, or none.
    [[nodiscard]] static SnackBarHost *of(const QWidget *widget);

    // Makes this host the nearest one of `widget` and the views inside it as well, for a sheet
    // whose messages appear above it rather than over it.
    void alsoServe(QWidget *widget);

    void showMessage(SnackBarMessage message);
    void hideMessage();
    [[nodiscard]] bool isShowingMessage() const { return isVisible(); }
    [[nodiscard]] QString currentText() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QPointer<QWidget> host_;
    QLabel *text_ = nullptr;
    QPushButton *action_ = nullptr;
    QPushButton *inlineAction_ = nullptr;
    QTimer *timer_ = nullptr;
    std::function<void()> onAction_;
    std::function<void()> onInlineAction_;
};

} // namespace mosalo
