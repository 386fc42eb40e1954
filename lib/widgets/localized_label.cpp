/*
 * Keeps a LocalizedText and puts its current wording into the label on construction, on
 * setLocalizedText() and on a language change, replacing whatever setText() put there.
 */
#include "widgets/localized_label.h"

#include <QEvent>

namespace mosalo {

LocalizedLabel::LocalizedLabel(LocalizedText text, QWidget *parent)
    : QLabel(parent)
    , text_(std::move(text))
{
    retranslate();
}

void LocalizedLabel::setLocalizedText(LocalizedText text)
{
    text_ = std::move(text);
    retranslate();
}

void LocalizedLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    // QLabel still receives each change event.
    QLabel::changeEvent(event);
}

void LocalizedLabel::retranslate()
{
    setText(text_.text(this));
}

} // namespace mosalo
