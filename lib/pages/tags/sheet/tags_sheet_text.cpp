#include "pages/tags/sheet/tags_sheet_text.h"

#include "styles/app_theme.h"

#include <QFontMetrics>
#include <QPainter>

namespace mosalo {

QFont tagsSheetFont(int pixelSize, QFont::Weight weight)
{
    TextStyle style;
    style.pixelSize = pixelSize;
    style.weight = weight;
    return style.font();
}

TagsSheetText::TagsSheetText(Role role,
    int pixelSize,
    QFont::Weight weight,
    bool wraps,
    Qt::Alignment alignment,
    QWidget *parent)
    : QWidget(parent)
    , role_(role)
    , font_(tagsSheetFont(pixelSize, weight))
    , wraps_(wraps)
    , alignment_(alignment)
{
    setFont(font_);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(wraps_);
    if (!wraps_)
        policy.setHorizontalPolicy(QSizePolicy::Ignored);
    setSizePolicy(policy);
}

void TagsSheetText::setText(const QString &text)
{
    if (text == text_)
        return;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void TagsSheetText::setRole(Role role)
{
    role_ = role;
    update();
}

int TagsSheetText::flags() const
{
    return static_cast<int>(alignment_ | Qt::AlignVCenter) | (wraps_ ? Qt::TextWordWrap : 0);
}

QSize TagsSheetText::sizeHint() const
{
    const QFontMetrics metrics(font_);
    if (!wraps_)
        return { metrics.horizontalAdvance(text_) + 1, metrics.height() };
    const int shownWidth = qMax(width(), 200);
    return { shownWidth, heightForWidth(shownWidth) };
}

QSize TagsSheetText::minimumSizeHint() const
{
    return { 0, QFontMetrics(font_).height() };
}

int TagsSheetText::heightForWidth(int width) const
{
    if (!wraps_)
        return QFontMetrics(font_).height();
    return QFontMetrics(font_)
        .boundingRect(QRect(0, 0, qMax(width, 1), 100000), flags(), text_)
        .height();
}

void TagsSheetText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font_);
    painter.setPen(TagsSheetTones::of(AppTheme::of(this).rolesFor(this)).*role_);
    if (wraps_) {
        painter.drawText(rect(), flags(), text_);
        return;
    }
    const QString shown = QFontMetrics(font_).elidedText(text_, Qt::ElideRight, width());
    painter.drawText(rect(), flags(), shown);
}

void TagsSheetText::changeEvent(QEvent *event)
{
    if (isThemeChange(event))
        update();
    QWidget::changeEvent(event);
}

} // namespace mosalo
