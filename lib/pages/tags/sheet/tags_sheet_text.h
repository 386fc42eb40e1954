#pragma once

#include "pages/tags/sheet/tags_sheet_tones.h"

#include <QFont>
#include <QString>
#include <QWidget>

namespace mosalo {

// The UI font at a size in logical pixels, as the sheet's texts use it.
[[nodiscard]] QFont tagsSheetFont(int pixelSize, QFont::Weight weight);

// A text of the tags sheet, painted in one role of the sheet's palette (the application's
// style sheet colours every QLabel alike). One line ends in an ellipsis; a wrapping text asks
// for the height its width needs.
class TagsSheetText final : public QWidget {
    Q_OBJECT
public:
    using Role = QColor TagsSheetTones::*;

    TagsSheetText(Role role,
        int pixelSize,
        QFont::Weight weight,
        bool wraps,
        Qt::Alignment alignment = Qt::AlignLeft,
        QWidget *parent = nullptr);

    void setText(const QString &text);
    [[nodiscard]] const QString &text() const { return text_; }
    void setRole(Role role);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return wraps_; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override; // theme changes

private:
    [[nodiscard]] int flags() const;

    Role role_;
    QFont font_;
    bool wraps_ = false;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    QString text_;
};

} // namespace mosalo
