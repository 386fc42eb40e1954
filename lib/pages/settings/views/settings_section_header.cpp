/*
 * Shows a group title whose text and colour can be worked out again at any time. The title is kept
 * as a catalogue entry rather than a string, so a language change resolves it anew, and a theme
 * change reads the colour anew. The constructor runs both steps once to fill the label.
 */
#include "pages/settings/views/settings_section_header.h"

#include "l10n/texts/settings_texts.h"
#include "pages/settings/views/settings_colors.h"
#include "styles/app_theme.h"

#include <QEvent>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

namespace mosalo {

SettingsSectionHeader::SettingsSectionHeader(LocalizedText title, QWidget *parent)
    : QWidget(parent)
    , title_(std::move(title))
    , label_(new QLabel(this))
{
    label_->setObjectName(QStringLiteral("settingsSectionHeaderText"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 8);
    column->addWidget(label_);
    QFont font = label_->font();
    font.setPixelSize(13);
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    label_->setFont(font);
    retranslate();
    restyle();
}

QString SettingsSectionHeader::shownText() const
{
    return label_->text();
}

void SettingsSectionHeader::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (isThemeChange(event))
        restyle();
    QWidget::changeEvent(event);
}

void SettingsSectionHeader::retranslate()
{
    // Upper-cased in the language's own rules (the German ß, the Ukrainian letters).
    const SettingsTexts &l10n = SettingsTexts::of(this);
    // The locale comes from the texts, not from the system, so the casing matches the language on
    // screen.
    label_->setText(QLocale(l10n.localeName()).toUpper(title_(l10n)));
}

void SettingsSectionHeader::restyle()
{
    // Works on a copy of the palette, so the label's other colours stay.
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, settingsSectionHeaderColor(this));
    label_->setPalette(palette);
}

} // namespace mosalo
