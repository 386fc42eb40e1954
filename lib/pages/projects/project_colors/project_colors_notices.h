#pragma once

#include "models/project.h"
#include "pages/projects/project_colors_state.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

class QPushButton;
class QToolButton;

namespace mosalo {

class Icon;
class ProjectColorsText;

// The small views around a kit's colour screens. None changes data: each draws what it is given
// and reports taps through its signals.

// The two-line title of a kit's colour screens: the title, then the kit's name and its drill
// type ("Round drills"), a missing name left out with its separator.
class ProjectColorsAppBarTitle final : public QWidget {
    Q_OBJECT
public:
    ProjectColorsAppBarTitle(QString title, Project kit, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setProject(const Project &kit);

    [[nodiscard]] QString title() const;
    // "Kit · Round drills", or "Round drills" for a kit without a name.
    [[nodiscard]] QString subtitle() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void restyle();

    QString title_;
    Project kit_;
    ProjectColorsText *titleLine_ = nullptr;
    ProjectColorsText *subtitleLine_ = nullptr;
};

// The sticky header of a section in the colour lists: the title on a full-width band, in the
// given colours or the theme's neutral ones.
class ProjectColorsSectionHeader final : public QWidget {
    Q_OBJECT
public:
    explicit ProjectColorsSectionHeader(QString title,
        std::optional<QColor> background = std::nullopt,
        std::optional<QColor> foreground = std::nullopt,
        QWidget *parent = nullptr);

    void setTitle(const QString &title);
    [[nodiscard]] const QString &title() const { return title_; }

    // The band's colour and the title's, as painted in the theme in effect.
    [[nodiscard]] QColor bandColor() const;
    [[nodiscard]] QColor textColor() const;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString title_;
    std::optional<QColor> background_;
    std::optional<QColor> foreground_;
};

// Suggests reviewing spares saved under another drill type; the whole card is one button.
class SparesReviewBanner final : public QWidget {
    Q_OBJECT
public:
    explicit SparesReviewBanner(QWidget *parent = nullptr);

    void setReview(const SparesReview &review);
    [[nodiscard]] const SparesReview &review() const { return review_; }
    // "3 colors have spares saved only under Square."
    [[nodiscard]] QString text() const;

Q_SIGNALS:
    void reviewRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    SparesReview review_;
    Icon *icon_ = nullptr;
    ProjectColorsText *text_ = nullptr;
    ProjectColorsText *reviewLabel_ = nullptr;
};

// A finished or abandoned kit's invitation to put its leftovers back into the spares, or what
// was put back.
class FinishedKitCard final : public QWidget {
    Q_OBJECT
public:
    explicit FinishedKitCard(QWidget *parent = nullptr);

    void setProject(const Project &kit);

    [[nodiscard]] QString title() const;
    [[nodiscard]] QString body() const;
    // The one button shown: "Add leftovers" (filled), or "Add more" (outlined) once leftovers
    // were recorded.
    [[nodiscard]] QPushButton *button() const;

Q_SIGNALS:
    void addLeftoversRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    Project kit_;
    ProjectColorsText *title_ = nullptr;
    ProjectColorsText *body_ = nullptr;
    QPushButton *add_ = nullptr;
    QPushButton *addMore_ = nullptr;
};

// Offers a sticker sheet after a legend scan saved symbols.
class StickerSheetOffer final : public QWidget {
    Q_OBJECT
public:
    explicit StickerSheetOffer(int symbolCount, QWidget *parent = nullptr);

    [[nodiscard]] QString text() const;

Q_SIGNALS:
    void openRequested();
    void dismissRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void restyle();

    int symbolCount_ = 0;
    Icon *icon_ = nullptr;
    ProjectColorsText *text_ = nullptr;
    ProjectColorsText *title_ = nullptr;
    QToolButton *close_ = nullptr;
};

// Asks, over `context`'s navigator (the root one when `useRootNavigator`), whether to put the
// just finished or abandoned kit's leftovers back into the spares (route "Finish Leftovers
// Prompt"): true to add them, false for "not now" and for a dismissal. The dialog paints with
// the application roles, or with the desktop roles when `desktopTheme`.
QCoro::Task<bool> showFinishLeftoversPrompt(
    QWidget *context, Project kit, bool useRootNavigator = true, bool desktopTheme = false);

} // namespace mosalo
