#pragma once

#include "l10n/localized_text.h"

#include <QList>
#include <QMargins>
#include <QWidget>

class QLabel;

namespace mosalo {

// The title bar of a workspace page: 56 high, the title (and an optional subtitle) on the
// left, the actions on the right, a 1 px divider below. It paints in the desktop roles and reads
// its texts again on a change of language.
class DesktopToolbar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 56;

    DesktopToolbar(LocalizedText title,
        LocalizedText subtitle,
        QList<QWidget *> actions,
        QWidget *parent = nullptr);

    void setTitle(LocalizedText title);
    void setSubtitle(LocalizedText subtitle);
    // The actions that give up width when the toolbar is too narrow for all at their natural
    // width, in this order, each down to its least width (minimumSizeHint) before the next one
    // gives any; so in a narrow window nothing overlaps.
    void setShrinkOrder(QList<QWidget *> actions);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void retranslate();
    void fitActions();

    LocalizedText titleText_;
    LocalizedText subtitleText_;
    QLabel *title_ = nullptr;
    QLabel *subtitle_ = nullptr;
    QList<QWidget *> shrinkOrder_;
};

// A small upper-case heading over a section of a pane or form, in the outline colour.
class DesktopSectionHeading final : public QWidget {
    Q_OBJECT
public:
    // The space the workspace's panes mostly use.
    static constexpr QMargins kPaneInsets { 18, 24, 18, 8 };

    DesktopSectionHeading(LocalizedText text, QMargins insets, QWidget *parent = nullptr);

    void setText(LocalizedText text);
    [[nodiscard]] QString text() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    LocalizedText text_;
    QLabel *label_ = nullptr;
};

} // namespace mosalo
