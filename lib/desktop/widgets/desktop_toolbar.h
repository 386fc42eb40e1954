#pragma once

#include <QList>
#include <QMargins>
#include <QWidget>

class QLabel;

namespace mosalo {

class AppTheme;

// The title bar of a workspace page: 56 high, the title (and an optional subtitle) on the
// left, the actions on the right, a 1 px divider below.
class DesktopToolbar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 56;

    DesktopToolbar(const QString &title, const QString &subtitle, QList<QWidget *> actions,
                   const AppTheme &theme, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void restyle();

    const AppTheme &theme_;
    QLabel *title_ = nullptr;
    QLabel *subtitle_ = nullptr;
};

// A small upper-case heading over a section of a pane or form, in the outline colour.
class DesktopSectionHeading final : public QWidget {
    Q_OBJECT
public:
    // The space the workspace's panes mostly use.
    static constexpr QMargins kPaneInsets{18, 24, 18, 8};

    DesktopSectionHeading(const QString &text, QMargins insets, const AppTheme &theme,
                          QWidget *parent = nullptr);

private:
    void restyle();

    const AppTheme &theme_;
    QLabel *label_ = nullptr;
};

} // namespace mosalo
