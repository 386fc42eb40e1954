#pragma once

#include "desktop/widgets/desktop_field_frame.h"
#include "l10n/localized_text.h"

class QAbstractButton;

namespace mosalo {

class Icon;

// A search box 32 high of the desktop workspace: a search icon, the text in the small body style
// and, while there is text, a clear button. It keeps no search of its own: typing emits
// textEdited, the clear button emits cleared (the owner empties the text and forwards it), and
// Return takes the focus away. setText() changes the text without emitting textEdited, so two
// fields that show one search can follow each other.
class DesktopSearchField final : public DesktopFieldFrame {
    Q_OBJECT
public:
    static constexpr int kHeight = 32;
    static constexpr int kIconSize = 16;
    static constexpr int kClearIconSize = 14;

    // `width` 0 lets the field take the width its layout gives it.
    DesktopSearchField(LocalizedText hint, int width, QWidget *parent = nullptr);

    void setHint(LocalizedText hint);
    [[nodiscard]] QString hint() const;
    void setText(const QString &text);
    [[nodiscard]] QString text() const;
    // Without it the field has no clear button (the narrow list beside the inspector).
    void setClearButtonEnabled(bool enabled);
    [[nodiscard]] bool isClearButtonShown() const;
    // The least width a toolbar may give the field when it runs short of room (see
    // DesktopToolbar::setShrinkOrder); the width it was made with stays its natural width.
    void setLeastWidth(int least);
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

Q_SIGNALS:
    void textEdited(const QString &text);
    void cleared();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void restyle();
    void showClearButton();

    LocalizedText hint_;
    Icon *icon_ = nullptr;
    QAbstractButton *clear_ = nullptr;
    bool clearEnabled_ = true;
    int width_ = 0;
    int least_ = 0;
};

} // namespace mosalo
