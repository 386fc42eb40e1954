#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace mosalo {

// The surface of one settings row on the phone settings screens (white in the light theme, a
// dark grey in the dark one) holding its row; a change of theme fades the surface over 200 ms.
class SettingsTile final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFadeMilliseconds = 200;

    explicit SettingsTile(QWidget *child, QWidget *parent = nullptr);

    [[nodiscard]] QWidget *child() const { return child_; }
    [[nodiscard]] QColor surface() const { return shown_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void followTheme();

    QWidget *child_ = nullptr;
    QColor shown_;
    QVariantAnimation *fade_ = nullptr;
};

} // namespace mosalo
