#pragma once

#include "pages/legend_scan/legend_scan_switches.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

namespace mosalo {

class LegendMark;

// One entry of the add-colours menu: an icon, the title with an optional pill, and a line of
// text under it; a primary entry is tinted and its icon drawn in the legend accent.
class DesktopAddColorsItem final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kWidth = 296;

    DesktopAddColorsItem(char16_t icon, bool primary, QWidget *parent = nullptr);
    void setTexts(const QString &title, const std::optional<QString> &badge, const QString &text);
    [[nodiscard]] const QString &title() const { return title_; }
    [[nodiscard]] const std::optional<QString> &badge() const { return badge_; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char16_t icon_;
    bool primary_;
    QString title_;
    std::optional<QString> badge_;
    QString text_;
};

// The menu that "Add colors" opens while the legend scan is on, 6 px under `button`: reading
// the colours from a legend photo (with `mark`), or picking them from the lists. Gives the way
// chosen, or none when the menu was closed.
[[nodiscard]] QCoro::Task<std::optional<AddColorsWay>> showDesktopAddColorsMenu(
    QWidget *button, std::optional<QString> mark);

// The colours pane of a kit without colours while the scan is on: the framed legend, a title and
// a text, "Scan the legend", "Pick by hand" and what a legend is.
class LegendScanEmptyKit final : public QWidget {
    Q_OBJECT
public:
    explicit LegendScanEmptyKit(QWidget *parent = nullptr);

    [[nodiscard]] QPushButton *scanButton() const { return scan_; }
    [[nodiscard]] QPushButton *pickButton() const { return pick_; }

Q_SIGNALS:
    void scanRequested();
    void pickRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QLabel *title_ = nullptr;
    QLabel *text_ = nullptr;
    QPushButton *scan_ = nullptr;
    QPushButton *pick_ = nullptr;
    QLabel *note_ = nullptr;
};

} // namespace mosalo
