/*
 * Draws one colour's line for choosing how many bags are left over: preset chips, an "Other" chip
 * and a number field that exists only while it is open. Taps and keystrokes leave the row as
 * picked, otherTapped or typed, and the chips' selection changes only when the owner answers with
 * setEntry(). The chips support this by undoing the check state a click would give them.
 * setColor() refreshes the colour's data, while retranslate() and restyle() fill in texts and
 * colours at construction and again on language and theme changes.
 */
#include "pages/projects/project_colors/project_leftovers_row.h"

#include "l10n/texts/projects_texts.h"
#include "styles/app_theme.h"
#include "styles/theme_style_sheet.h"
#include "utils/number_format.h"
#include "widgets/project_color_label.h"
#include "widgets/project_color_swatch.h"
#include "widgets/project_colors_palette.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace mosalo {

namespace {

constexpr int kSwatchSize = 32;
// Left inset of the lines under the swatch: 32 for the swatch plus the 12 spacing of the top line
// makes 44, so chips and typed amount start below the label. The 12 here and that spacing must
// change together.
constexpr int kLabelIndent = kSwatchSize + 12;
// Counts separators too, so "1234.56" just fits.
constexpr int kFieldMaxLength = 7;

// The colour's code for the chips' spoken names, the id when it has none.
QString codeOf(const ProjectColor &color)
{
    return color.item.colorCode.value_or(color.item.colorId);
}

} // namespace

LeftoversAmountChip::LeftoversAmountChip(QString label, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(std::move(label));
    // setChecked() does nothing on a button that is not checkable, so setSelected() depends on
    // this.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void LeftoversAmountChip::setSelected(bool selected)
{
    // selected_ is what paintEvent() draws and nextCheckState() restores; the button's own checked
    // state is only kept equal to it.
    selected_ = selected;
    setChecked(selected);
    update();
}

void LeftoversAmountChip::nextCheckState()
{
    // The page decides what is selected; a tap only reports itself.
    setChecked(selected_);
}

QSize LeftoversAmountChip::sizeHint() const
{
    const QFontMetrics metrics(font());
    // A label 12 pixels wide gives 40 and is raised to 48, one 30 wide gives 58.
    return { std::max(48, metrics.horizontalAdvance(text()) + 28), 40 };
}

void LeftoversAmountChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeData &theme = AppTheme::of(this).rolesFor(this);
    const ProjectColorsPalette &palette = ProjectColorsPalette::of(this);
    // The half-pixel inset puts the one-pixel outline on whole pixels and inside the widget. At a
    // height of 40 the box is 39 high and the radius 19.5, which makes the ends fully round.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = box.height() / 2;
    if (selected_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.scheme.primary);
    } else {
        painter.setPen(QPen(hasFocus() ? theme.scheme.primary : palette.outline, 1));
        painter.setBrush(palette.surface);
    }
    painter.drawRoundedRect(box, radius, radius);
    painter.setPen(selected_ ? QColor(Qt::white) : palette.text);
    painter.setFont(font());
    painter.drawText(box, Qt::AlignCenter, text());
}

LeftoversColorRow::LeftoversColorRow(const ProjectColor &color, QWidget *parent)
    : QWidget(parent)
    , color_(color)
{
    setObjectName(QStringLiteral("leftoversRow_") + color.item.colorId);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 10, 16, 0);
    column->setSpacing(8);

    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    swatch_ = new ProjectColorSwatch(color.item, kSwatchSize, this);
    label_ = new ProjectColorLabel(color.item, this);
    spares_ = new QLabel(this);
    spares_->setObjectName(QStringLiteral("leftoversSparesNow"));
    top->addWidget(swatch_);
    top->addWidget(label_, 1);
    top->addWidget(spares_);
    column->addLayout(top);

    auto *chips = new QHBoxLayout;
    chips->setContentsMargins(kLabelIndent, 0, 0, 0);
    chips->setSpacing(8);
    // chips_ gets the same order as kLeftoverChipAmounts because setEntry() pairs the two by
    // index. "Other" stays out of the list for that reason.
    for (const double amount : kLeftoverChipAmounts) {
        auto *chip = new LeftoversAmountChip(formattedBags(amount), this);
        chip->setObjectName(QStringLiteral("leftoversChip_") + formattedBags(amount));
        chips->addWidget(chip);
        chips_.append(chip);
        connect(chip, &QAbstractButton::clicked, this, [this, amount] { Q_EMIT picked(amount); });
    }
    other_ = new LeftoversAmountChip(QString(), this);
    other_->setObjectName(QStringLiteral("leftoversChipOther"));
    chips->addWidget(other_);
    chips->addStretch(1);
    connect(other_, &QAbstractButton::clicked, this, [this] { Q_EMIT otherTapped(); });
    column->addLayout(chips);

    typedRow_ = new QWidget(this);
    auto *typedLine = new QHBoxLayout(typedRow_);
    typedLine->setContentsMargins(kLabelIndent, 0, 0, 0);
    typedLine->setSpacing(8);
    amountCaption_ = new QLabel(typedRow_);
    amountSuffix_ = new QLabel(typedRow_);
    typedLine->addWidget(amountCaption_);
    typedLine->addWidget(amountSuffix_);
    typedLine->addStretch(1);
    // The line is hidden exactly while field_ is null; openField() and closeField() change both
    // together.
    typedRow_->hide();
    column->addWidget(typedRow_);

    column->addSpacing(2);
    divider_ = new QWidget(this);
    divider_->setFixedHeight(1);
    column->addWidget(divider_);

    retranslate();
    restyle();
}

void LeftoversColorRow::setColor(const ProjectColor &color)
{
    // Compared before color_ is overwritten. The code is part of the chips' spoken names, so only
    // a new code needs them rebuilt; new spares need just the label.
    const bool codeChanged = codeOf(color) != codeOf(color_);
    color_ = color;
    swatch_->setItem(color.item);
    label_->setItem(color.item);
    spares_->setText(ProjectsTexts::of(this).sparesNow(formattedBags(color.spares)));
    if (codeChanged)
        retranslate();
}

// An open field wins over the amount: with 1.0 and no typed text the third chip is selected, with
// 1.0 and the text "1" only "Other" is. An amount such as 1.5 without typed text selects nothing.
void LeftoversColorRow::setEntry(double amount, const std::optional<QString> &typed)
{
    // Exact comparison works here because 0, 0.5, 1 and 2 have exact binary values.
    for (qsizetype i = 0; i < chips_.size(); ++i)
        chips_.at(i)->setSelected(!typed && amount == kLeftoverChipAmounts.at(i));
    other_->setSelected(typed.has_value());
    if (typed)
        openField(*typed);
    else
        closeField();
}

void LeftoversColorRow::openField(const QString &text)
{
    if (field_) {
        // setText() moves the cursor to the end, so text equal to what the user has just typed
        // must not be set again.
        if (field_->text() != text)
            field_->setText(text);
        return;
    }
    field_ = new QLineEdit(text, typedRow_);
    field_->setObjectName(QStringLiteral("leftoversAmountField"));
    field_->setFixedSize(96, 40);
    field_->setMaxLength(kFieldMaxLength);
    // The pattern limits the characters, not the form: "1,5", an empty text and "1.2.3" all pass,
    // so whoever receives typed has to parse the text.
    field_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), field_));
    field_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    field_->setAccessibleName(ProjectsTexts::of(this).leftoversAmount());
    // Position 1 lies between the caption at 0 and the suffix, which moves on to 2.
    static_cast<QHBoxLayout *>(typedRow_->layout())->insertWidget(1, field_);
    // textEdited reports the user's input only, so the setText() above never comes back as typed.
    connect(field_, &QLineEdit::textEdited, this, &LeftoversColorRow::typed);
    // restyle() passes over a field that does not exist, so each new one needs its style applied
    // here.
    restyle();
    typedRow_->show();
    field_->setFocus(Qt::OtherFocusReason);
}

void LeftoversColorRow::closeField()
{
    if (!field_)
        return;
    QLineEdit *field = field_;
    // Cleared before the widget goes, so that amountField(), restyle() and the next openField()
    // already treat the field as closed while its deletion is pending.
    field_ = nullptr;
    typedRow_->layout()->removeWidget(field);
    field->hide();
    // Deleted after the events already queued for it.
    field->deleteLater();
    typedRow_->hide();
}

void LeftoversColorRow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    if (isThemeChange(event))
        restyle();
    QWidget::changeEvent(event);
}

void LeftoversColorRow::retranslate()
{
    const ProjectsTexts &l10n = ProjectsTexts::of(this);
    const QString code = codeOf(color_);
    spares_->setText(l10n.sparesNow(formattedBags(color_.spares)));
    for (qsizetype i = 0; i < chips_.size(); ++i)
        chips_.at(i)->setAccessibleName(l10n.leftoverAmountOf(chips_.at(i)->text(), code));
    other_->setText(l10n.leftoversOther());
    // The visible text is the same in each row, so the code is added to tell the chips apart by
    // ear, as in "Other, 310".
    other_->setAccessibleName(l10n.leftoversOther() + QStringLiteral(", ") + code);
    other_->updateGeometry();
    amountCaption_->setText(l10n.leftoversAmount());
    amountSuffix_->setText(l10n.bagsAddedToSpares());
    if (field_)
        field_->setAccessibleName(l10n.leftoversAmount());
}

void LeftoversColorRow::restyle()
{
    const ThemeData &theme = AppTheme::of(this).rolesFor(this);
    const ProjectColorsPalette &palette = ProjectColorsPalette::of(this);
    const QString muted = QStringLiteral("color: %1;").arg(cssColor(palette.mutedText));
    spares_->setStyleSheet(muted);
    amountSuffix_->setStyleSheet(muted);
    amountCaption_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(palette.text)));
    divider_->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(palette.divider)));
    QFont chipFont = theme.text.labelLarge.font();
    // The chips measure and paint with their own font, so a new one can change their width as well
    // as their look.
    for (LeftoversAmountChip *chip : std::as_const(chips_))
        chip->setFont(chipFont);
    other_->setFont(chipFont);
    if (field_)
        // Outlined in the primary colour, focused or not.
        field_->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 6px;"
                                             " padding: 0 8px; background: %2; color: %3; }")
                                  .arg(cssColor(theme.scheme.primary),
                                      cssColor(palette.surface),
                                      cssColor(palette.text)));
}

} // namespace mosalo
