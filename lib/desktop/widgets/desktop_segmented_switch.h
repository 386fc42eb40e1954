#pragma once

#include "l10n/localized_text.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

namespace mosalo {

// One segment of a DesktopSegmentedSwitch: an icon and a label, filled while it is the current
// choice.
class DesktopSegment final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kIconSize = 16;

    DesktopSegment(char16_t icon, LocalizedText label, QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void retranslate();
    [[nodiscard]] QFont labelFont() const;

    char16_t icon_ = 0;
    LocalizedText label_;
};

// A row of segments of which exactly one is the current choice, shown without a check mark.
// A click on a segment that is not current emits chosen(index); the owner decides and calls
// setCurrentIndex, so the switch always shows the owner's state.
class DesktopSegmentedSwitch final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 32;

    struct Option {
        char16_t icon = 0;
        LocalizedText label;
        QString objectName;
    };

    explicit DesktopSegmentedSwitch(QList<Option> options, QWidget *parent = nullptr);

    void setCurrentIndex(int index);
    [[nodiscard]] int currentIndex() const { return current_; }
    [[nodiscard]] const QList<DesktopSegment *> &segments() const { return segments_; }

Q_SIGNALS:
    void chosen(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<DesktopSegment *> segments_;
    int current_ = -1;
};

} // namespace mosalo
