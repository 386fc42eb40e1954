#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace mosalo {
class TagsSheetButton;
class TagsSheetText;

// The head of each view of the tags sheet: an optional text button at the start, a one-line
// title (with an optional one-line subtitle under it) centred between the buttons, and an
// optional text button at the end. The buttons are at least 44 × 44, in the strong accent.
class TagsSheetHeader final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 48;

    explicit TagsSheetHeader(QWidget *parent = nullptr);

    // `icon` 0: no icon. A button that is not shown takes no room.
    void setLeading(bool shown, const QString &label, char16_t icon = 0, bool bold = false);
    void setTrailing(bool shown, const QString &label, bool bold = true);
    void setTitle(const QString &title);
    void setSubtitle(const std::optional<QString> &subtitle);

    [[nodiscard]] TagsSheetButton *leading() const { return leading_; }
    [[nodiscard]] TagsSheetButton *trailing() const { return trailing_; }
    [[nodiscard]] TagsSheetText *title() const { return title_; }
    [[nodiscard]] TagsSheetText *subtitle() const { return subtitle_; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange();
    void setButton(
        TagsSheetButton *button, bool shown, const QString &label, char16_t icon, bool bold);

    TagsSheetButton *leading_ = nullptr;
    TagsSheetButton *trailing_ = nullptr;
    TagsSheetText *title_ = nullptr;
    TagsSheetText *subtitle_ = nullptr;
};

} // namespace mosalo
