#pragma once

#include "l10n/localized_text.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <functional>

class QTimer;

namespace mosalo {

struct TextStyle;
struct ThemeData;
class DesktopButtonSpinner;

// A label drawn in one of the theme's text roles. The application style sheet colours every
// label alike, so the label paints its text itself in the role's colour and takes the role's
// font again on every change of theme.
class GateText final : public QLabel {
    Q_OBJECT
public:
    using StyleOf = std::function<TextStyle(const ThemeData &)>;
    GateText(StyleOf styleOf, QWidget *parent = nullptr);

    void setStyleOf(StyleOf styleOf);
    void setItalic(bool italic);
    // The colour the text is drawn in now (what a test can check).
    [[nodiscard]] QColor textColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void followTheme();
    StyleOf styleOf_;
    bool italic_ = false;
};

// The small circular progress indicator busy buttons and the loading screen show.
class DesktopButtonSpinner final : public QWidget {
    Q_OBJECT
public:
    explicit DesktopButtonSpinner(int side = 18, int stroke = 2, QWidget *parent = nullptr);
    // Draws in this colour instead of the primary colour (the busy filled button's label colour).
    void setColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer *timer_ = nullptr;
    QColor color_;
    int stroke_ = 2;
    int angle_ = 0;
};

// A button of the gate pages: filled (the primary action), outlined, or a small text link.
// A busy button is disabled and shows the spinner instead of its label.
class DesktopGateButton final : public QPushButton {
    Q_OBJECT
public:
    enum class Kind { filled, outlined, link };
    explicit DesktopGateButton(Kind kind, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    void setBusy(bool busy);
    [[nodiscard]] bool isBusy() const { return busy_; }
    [[nodiscard]] DesktopButtonSpinner *spinner() const { return spinner_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    Kind kind_ = Kind::filled;
    QString label_;
    bool busy_ = false;
    DesktopButtonSpinner *spinner_ = nullptr;
};

// The heading of a gate card: a large semi-bold title and, when given, a muted subtitle.
class DesktopGateHeading final : public QWidget {
    Q_OBJECT
public:
    explicit DesktopGateHeading(QWidget *parent = nullptr);
    // An empty subtitle hides it.
    void setTexts(const QString &title, const QString &subtitle);
    [[nodiscard]] QString title() const { return title_->text(); }
    [[nodiscard]] QString subtitle() const { return subtitle_->text(); }

private:
    GateText *title_ = nullptr;
    GateText *subtitle_ = nullptr;
};

// One line of outcome under a form: in the error colour, or green for a success.
class DesktopGateNotice final : public QWidget {
    Q_OBJECT
public:
    explicit DesktopGateNotice(bool isError, QWidget *parent = nullptr);
    // Shows the text in the catalogue's language, again after each change of language; an
    // empty text hides the notice.
    void setNotice(LocalizedText text);
    void clear() { setNotice({}); }
    [[nodiscard]] QString text() const { return label_->text(); }
    [[nodiscard]] QColor textColor() const { return label_->textColor(); }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    GateText *label_ = nullptr;
    LocalizedText notice_;
};

// The frame of every gate page: the desktop window background, and centred on it (scrolling
// when the window is too short) a column at most 440 wide with the application's title and a
// card holding the page's own content.
class DesktopGateScaffold final : public QWidget {
    Q_OBJECT
public:
    explicit DesktopGateScaffold(QWidget *content, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    QLabel *title_ = nullptr;
};

// The muted small caption above a field.
[[nodiscard]] GateText *gateCaption(QWidget *parent);
// A field error under a field, in the error colour; hidden while empty.
[[nodiscard]] GateText *gateFieldError(QWidget *parent);

} // namespace mosalo
