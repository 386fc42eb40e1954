#include "desktop/widgets/desktop_popover_card.h"

#include "styles/app_theme.h"
#include "widgets/rounded_frame.h"

#include <QVBoxLayout>

namespace mosalo {

DesktopPopoverCard::DesktopPopoverCard(int width, QWidget *content, const AppTheme &theme,
                                       QWidget *parent)
    : QWidget(parent), theme_(theme), content_(content)
{
    setObjectName(QStringLiteral("desktopPopoverCard"));
    setFixedWidth(width);
    frame_ = new RoundedFrame(content_, {}, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame_);
    connect(&theme_, &AppTheme::changed, this, &DesktopPopoverCard::restyle);
    restyle();
}

void DesktopPopoverCard::restyle()
{
    const ColorScheme &s = theme_.desktop().scheme;
    frame_->setLook({s.surfaceContainer, s.outlineVariant, 8, false});
}

} // namespace mosalo
