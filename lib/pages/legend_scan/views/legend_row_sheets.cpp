/*
 * Builds the two forms for checking one scanned legend row, along with the frame they share and
 * the helper that acts on their result. LegendRowSheet settles on a candidate or a typed code, and
 * a typed code found in no list makes it close with a request for the custom colour form.
 * LegendCustomColorSheet then gives either a code from the lists or a new colour. In both, one
 * refresh derives the labels, the visible parts and the enabled state from the current input, and
 * runs after every change of it. Results leave through the form's route as a LegendRowChoice,
 * which applyLegendRowChoice turns into the caller's callbacks.
 */
#include "pages/legend_scan/views/legend_row_sheets.h"

#include "l10n/texts/legend_scan_texts.h"
#include "styles/icon_codes.h"
#include "styles/roles_of.h"
#include "styles/theme_data.h"
#include "styles/theme_style_sheet.h"
#include "widgets/color_palette_picker.h"
#include "widgets/icon.h"
#include "widgets/legend_views.h"
#include "widgets/navigator.h"
#include "widgets/project_color_swatch.h"
#include "widgets/project_colors_palette.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace mosalo {

namespace {

// Upper limits for the height of the photo piece. The expanded one is larger because that piece
// also holds the space above and below the row. A cut with fewer pixels than the limit keeps its
// own height.
constexpr int kPiecePlainHeight = 48;
constexpr int kPieceExpandedHeight = 132;
// In a tile 56 high this leaves 10 above and below the square.
constexpr int kSwatchSize = 36;

// A choice of the forms: a rounded tile with a radio mark, an optional colour square and a label.
class OptionTile final : public QAbstractButton {
public:
    OptionTile(std::optional<ColorCodeItem> swatch, QString label, QWidget *parent)
        : QAbstractButton(parent)
        , swatch_(std::move(swatch))
        , label_(std::move(label))
    {
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(56);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Reads the member, since the parameter was moved from in the initializer list.
        setAccessibleName(label_);
    }

    // The tile keeps its own flag instead of the button's checked state and never changes it on a
    // click. The form sets the flag on all its tiles in refresh(), so the selection has one
    // source.
    void setSelected(bool selected)
    {
        selected_ = selected;
        // The button's checked state is not used, so the description is what tells assistive tools
        // about the selection.
        setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
        update();
    }
    [[nodiscard]] bool isSelected() const { return selected_; }
    [[nodiscard]] const QString &label() const { return label_; }
    [[nodiscard]] QSize sizeHint() const override { return { 240, 56 }; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeData &theme = rolesOf(this);
        const ProjectColorsPalette &palette = ProjectColorsPalette::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The inset is half of the 1.5 pen, which keeps the outline inside the widget instead of
        // cutting off its outer half.
        const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        painter.setPen(QPen(selected_ ? theme.scheme.primary : palette.outline, 1.5));
        painter.setBrush(selected_ ? palette.highlightFill : QColor(Qt::transparent));
        painter.drawRoundedRect(box, 14, 14);
        // x is the left edge of the next part. It goes from 14 to 46 after the radio mark, and to
        // 94 when a swatch is drawn (46 + 36 + 12). In a tile 240 wide the label then has 240 - 94
        // - 12 = 134 left, or 182 without a swatch.
        qreal x = 14;
        const QRectF radio(x, (height() - 20) / 2.0, 20, 20);
        Icon::paint(painter,
            radio,
            selected_ ? Icons::radioChecked : Icons::radioUnchecked,
            selected_ ? theme.scheme.primary : palette.mutedText);
        x += 32;
        if (swatch_) {
            paintProjectColorSwatch(painter,
                QRectF(x, (height() - kSwatchSize) / 2.0, kSwatchSize, kSwatchSize),
                *swatch_,
                palette);
            x += kSwatchSize + 12;
        }
        QFont font = this->font();
        font.setPixelSize(15);
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(palette.text);
        painter.drawText(QRectF(x, 0, width() - x - 12, height()),
            Qt::AlignVCenter | Qt::AlignLeft,
            QFontMetrics(font).elidedText(label_, Qt::ElideRight, int(width() - x - 12)));
    }

private:
    std::optional<ColorCodeItem> swatch_;
    QString label_;
    bool selected_ = false;
};

// Sets only the wrapping and the size. The colour comes from paintMuted(), which the forms call
// again in retranslate() or refresh(), so that it follows a theme change.
QLabel *mutedLabel(int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(size);
    label->setFont(font);
    return label;
}

// Takes any colour, not just the muted one: the forms also pass the normal text colour and the
// attention colour.
void paintMuted(QLabel *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// The part of the photo around a row: contain fit, centred, in a rounded frame; nothing without a
// box.
LegendPicturePart *rowPiece(
    const QImage &picture, const QRectF &box, bool expanded, QWidget *parent)
{
    // The parent is not used before this check, so a row without a usable box leaves no empty view
    // behind. Callers must test for null before adding the result to a layout.
    const auto piece = legendRowPiece(box, expanded);
    if (!piece)
        return nullptr;
    auto *view = new LegendPicturePart(parent);
    view->setObjectName(QStringLiteral("legendRowPiece"));
    view->setPicture(picture);
    view->setPart(piece->part);
    view->setRadius(6);
    // The band is set only for an expanded piece, as a plain one is the row itself and has nothing
    // to mark off.
    if (piece->bandTop && piece->bandBottom)
        view->setBand(PictureBand { *piece->bandTop, *piece->bandBottom });
    // The height follows the pixels of the cut: 30 source pixels give a view 30 high, while 400
    // are held to the limit of 48 or 132. The lower bound of 1 keeps a very thin cut from getting
    // no height.
    const QRect pixels = LegendPicturePart::sourceRect(picture.size(), piece->part);
    const int maxHeight = expanded ? kPieceExpandedHeight : kPiecePlainHeight;
    view->setFixedHeight(std::min(maxHeight, std::max(1, pixels.height())));
    return view;
}

QString codeOrId(const ColorCodeItem &item)
{
    return item.colorCode.value_or(item.colorId);
}

// With code 310 and name Black the text is "310 Black". A missing or empty name gives the code
// alone, without a trailing space.
QString colorLabelText(const ColorCodeItem &item)
{
    const QString name = item.colorName.value_or(QString());
    return name.isEmpty() ? codeOrId(item) : codeOrId(item) + QLatin1Char(' ') + name;
}

} // namespace

bool applyLegendRowChoice(const LegendRowChoice &choice,
    int index,
    const std::function<void(int, const QString &)> &settle,
    const std::function<void(int, const LegendNewColor &)> &settleWithNewColor,
    const std::function<void(int)> &reopen)
{
    // The last branch stands for LegendRowAskCustom, the one alternative not tested here. An
    // alternative added to the variant would also land there and return false without any
    // callback, so it needs its own branch.
    if (const auto *use = std::get_if<LegendRowUseCode>(&choice))
        settle(index, use->code);
    else if (const auto *color = std::get_if<LegendRowUseNewColor>(&choice))
        settleWithNewColor(index, color->color);
    else if (std::holds_alternative<LegendRowLeaveOut>(choice))
        reopen(index);
    else
        return false;
    return true;
}

std::optional<LegendRowPiece> legendRowPiece(const QRectF &box, bool expanded)
{
    // Written as a negated "less than" so that a box with NaN edges is refused too, as every
    // comparison with NaN is false.
    if (!(box.left() < box.right() && box.top() < box.bottom()))
        return std::nullopt;
    if (!expanded)
        return LegendRowPiece { box, std::nullopt, std::nullopt };
    // The band is relative to the enlarged part, not to the picture. A box from 0.4 to 0.5 gives a
    // part from 0.3 to 0.6 and a band from 1/3 to 2/3. At the top edge, a box from 0.05 to 0.15
    // gives a part from 0 to 0.25 and a band from 0.2 to 0.6, so the row is not always in the
    // middle.
    const double height = box.height();
    const double top = std::clamp(box.top() - height, 0.0, 1.0);
    const double bottom = std::clamp(box.bottom() + height, 0.0, 1.0);
    const QRectF part(QPointF(box.left(), top), QPointF(box.right(), bottom));
    const double span = bottom - top;
    // A box well outside the picture has both edges clamped to the same value, for example 2.5 and
    // 2.6 both to 1. This avoids dividing by zero and hands the box back without a band.
    if (span <= 0)
        return LegendRowPiece { box, std::nullopt, std::nullopt };
    return LegendRowPiece { part, (box.top() - top) / span, (box.bottom() - top) / span };
}

// Leaves the title and the tooltip empty. The constructor can't call retranslate(), which is pure
// virtual and not yet overridden at this point, so each form calls it as the last step of its own
// constructor.
LegendSheetFrame::LegendSheetFrame(bool handle, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, handle ? 8 : 16, 20, 16);
    column->setSpacing(12);
    if (handle) {
        auto *grip = new QWidget(this);
        grip->setObjectName(QStringLiteral("legendSheetHandle"));
        grip->setFixedSize(40, 4);
        column->addWidget(grip, 0, Qt::AlignHCenter);
    }
    auto *header = new QHBoxLayout();
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("legendSheetTitle"));
    title_->setWordWrap(true);
    QFont titleFont = title_->font();
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    title_->setFont(titleFont);
    header->addWidget(title_, 1);
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("legendSheetClose"));
    close->setFixedSize(44, 44);
    close->setAutoRaise(true);
    close->setIcon(Icon::icon(Icons::close, palette().color(QPalette::WindowText), 20));
    // The route is looked up at the click, and without one the click does nothing. Dismissing
    // passes no choice, which differs from closing with LegendRowLeaveOut.
    connect(close, &QToolButton::clicked, this, [this] {
        if (Route *route = Route::of(this))
            route->dismiss();
    });
    close_ = close;
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);

    // Only the body scrolls. The footer is added to the outer column, so the buttons stay in view
    // however many candidates there are. The resizable body follows the width of the area, which
    // the word-wrapped labels need.
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    content_ = new QVBoxLayout(body);
    content_->setContentsMargins(0, 0, 0, 0);
    content_->setSpacing(10);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
    footer_ = new QVBoxLayout();
    column->addLayout(footer_);
}

// Also renews the tooltip of the close button, so a form's retranslate() has to call this even if
// its title stays the same.
void LegendSheetFrame::setTitle(const QString &title)
{
    title_->setText(title);
    close_->setToolTip(LegendScanTexts::of(this).close());
}

// Adds to the footer and replaces nothing, so a form should call it once.
void LegendSheetFrame::setFooter(QWidget *footer)
{
    footer_->addWidget(footer);
}

// A form passes one alternative, which converts to the whole variant here. The receiver therefore
// gets the same result type from both forms.
void LegendSheetFrame::closeWith(const LegendRowChoice &choice)
{
    RouteHandle<LegendRowChoice>::of(this).close(choice);
}

void LegendSheetFrame::changeEvent(QEvent *event)
{
    // Texts and colours are both set in retranslate(), so a language change and a theme change
    // take the same path. What the user typed or selected is not touched.
    if (event->type() == QEvent::LanguageChange || isThemeChange(event))
        retranslate();
    QWidget::changeEvent(event);
}

// The arguments are moved into the members first, so the body must read picture_, row_ and review_
// and not the parameters.
LegendRowSheet::LegendRowSheet(
    QImage picture, LegendReviewRow row, LegendReview review, bool handle, QWidget *parent)
    : LegendSheetFrame(handle, parent)
    , picture_(std::move(picture))
    , row_(std::move(row))
    , review_(std::move(review))
{
    setObjectName(QStringLiteral("legendRowSheet"));
    // The first candidate is preselected, so the form can be confirmed at once. Without candidates
    // selected_ stays empty, and the main button is disabled until a code is typed.
    if (!row_.row.candidates.isEmpty())
        selected_ = row_.row.candidates.first();
    if (auto *piece = rowPiece(picture_, row_.row.box, true, this))
        content()->addWidget(piece);
    hint_ = mutedLabel(14, this);
    hint_->setObjectName(QStringLiteral("legendRowHint"));
    // The hint may carry bold markup around the read code. Any plain text put into it has to be
    // escaped, as retranslate() does.
    hint_->setTextFormat(Qt::RichText);
    content()->addWidget(hint_);
    // One tile is added per candidate and in the same order, because refresh() matches options_
    // and the candidates by index.
    for (const QString &candidate : std::as_const(row_.row.candidates)) {
        // A candidate found in no list still gets a tile, only without a swatch and a name.
        const auto color = review_.colorOfTyped(candidate);
        QString label = candidate;
        if (color && color->colorName && !color->colorName->isEmpty())
            label += QLatin1Char(' ') + *color->colorName;
        auto *option = new OptionTile(color, label, this);
        option->setObjectName(QStringLiteral("legendRowCandidate"));
        // A click on a tile discards the typed code, as typed text would otherwise win over the
        // selection. Clearing an already empty field emits no textChanged, so refresh() is called
        // here as well.
        connect(option, &QAbstractButton::clicked, this, [this, candidate] {
            field_->clearFocus();
            selected_ = candidate;
            field_->clear();
            refresh();
        });
        options_.append(option);
        content()->addWidget(option);
    }
    fieldLabel_ = mutedLabel(13, this);
    content()->addWidget(fieldLabel_);
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("legendRowCode"));
    connect(field_, &QLineEdit::textChanged, this, [this] { refresh(); });
    // Enter does the same as the main button. With an empty field it takes the selected candidate.
    connect(field_, &QLineEdit::returnPressed, this, [this] {
        if (primary_->isEnabled())
            choose();
    });
    content()->addWidget(field_);
    found_ = mutedLabel(14, this);
    found_->setObjectName(QStringLiteral("legendRowFound"));
    content()->addWidget(found_);
    content()->addStretch(1);

    secondary_ = new QPushButton(this);
    secondary_->setObjectName(QStringLiteral("legendRowLeaveOut"));
    connect(secondary_, &QPushButton::clicked, this, [this] { closeWith(LegendRowLeaveOut {}); });
    primary_ = new QPushButton(this);
    primary_->setObjectName(QStringLiteral("legendRowUse"));
    connect(primary_, &QPushButton::clicked, this, [this] { choose(); });
    pair_ = new LegendButtonPair(secondary_, primary_, this);
    setFooter(pair_);
    // Must come last: it uses every widget made above, and the refresh() at its end lays out
    // pair_.
    retranslate();
}

// Text of spaces only counts as nothing typed, so the candidate stays selected.
QString LegendRowSheet::typed() const
{
    return field_->text().trimmed();
}

std::optional<QString> LegendRowSheet::selectedCandidate() const
{
    if (!typed().isEmpty())
        return std::nullopt;
    return selected_;
}

void LegendRowSheet::retranslate()
{
    const LegendScanTexts &l10n = LegendScanTexts::of(this);
    const ThemeData &theme = rolesOf(this);
    const ProjectColorsPalette &palette = ProjectColorsPalette::of(this);
    // The index counts from 0 and the title from 1, so index 0 is shown as row 1.
    setTitle(l10n.legendScanRowTitle(row_.index + 1));
    const QString read = row_.row.read.value_or(QString());
    // A read code that is present but empty is treated like a missing one. The result of
    // legendBoldPart is markup and goes in as it is, while the plain sentences are escaped.
    const QString first = read.isEmpty() ? l10n.legendScanRowNotReadHere().toHtmlEscaped()
                                         : legendBoldPart(l10n.legendScanRowReadsHere(read), read);
    const QString second = row_.row.candidates.isEmpty() ? l10n.legendScanRowTypeHint()
                                                         : l10n.legendScanRowOrderHint();
    hint_->setText(first + QLatin1Char(' ') + second.toHtmlEscaped());
    paintMuted(hint_, palette.mutedText);
    fieldLabel_->setText(l10n.legendScanAnotherCode());
    paintMuted(fieldLabel_, palette.mutedText);
    field_->setPlaceholderText(l10n.legendScanTypeCode());
    styleLegendSecondaryButton(secondary_, theme, palette);
    styleLegendPrimaryButton(primary_, theme);
    // The button labels and the found line depend on the input as well as on the language, so
    // refresh() sets them.
    refresh();
}

void LegendRowSheet::refresh()
{
    const LegendScanTexts &l10n = LegendScanTexts::of(this);
    const ProjectColorsPalette &palette = ProjectColorsPalette::of(this);
    const QString code = typed();
    // Typing unselects the tiles but leaves selected_ alone, so emptying the field brings the
    // earlier candidate back. The cast holds because the constructor puts nothing but OptionTile
    // objects into options_, whose header type is the base class as OptionTile is local to this
    // file.
    for (qsizetype i = 0; i < options_.size(); ++i)
        static_cast<OptionTile *>(options_.at(i))
            ->setSelected(code.isEmpty() && selected_ == row_.row.candidates.at(i));
    std::optional<ColorCodeItem> found;
    if (!code.isEmpty())
        found = review_.colorOfTyped(code);
    found_->setVisible(!code.isEmpty());
    if (!code.isEmpty()) {
        if (found) {
            found_->setText(colorLabelText(*found));
            paintMuted(found_, palette.text);
        } else {
            found_->setText(l10n.legendScanCodeNotInLists(code));
            paintMuted(found_, palette.attention);
        }
    }
    secondary_->setText(l10n.legendScanLeaveOut());
    // There are three cases. An unknown typed code offers to add it as a custom colour. A known
    // one offers the code as the list has it, not as it was typed. With nothing typed the selected
    // candidate is offered, or a disabled button if there is none.
    if (!code.isEmpty() && !found) {
        primary_->setText(l10n.legendScanAddAsCustom());
        primary_->setEnabled(true);
    } else {
        const std::optional<QString> use = found ? std::optional(codeOrId(*found)) : selected_;
        primary_->setText(use ? l10n.legendScanUseCode(*use) : l10n.legendScanTypeCode());
        primary_->setEnabled(use.has_value());
    }
    // The labels contain codes and change length, so the pair is laid out after both texts are
    // set.
    pair_->relayout();
}

// Looks the code up again and follows the same cases as refresh(), so the button does what its
// label says. Change the two together.
void LegendRowSheet::choose()
{
    const QString code = typed();
    if (!code.isEmpty()) {
        const auto found = review_.colorOfTyped(code);
        if (found)
            closeWith(LegendRowUseCode { codeOrId(*found) });
        else
            closeWith(LegendRowAskCustom { code });
        return;
    }
    // With nothing typed and nothing selected the form stays open.
    if (selected_)
        closeWith(LegendRowUseCode { *selected_ });
}

// startCode_ is computed from row_, not from the moved-from parameter. This relies on row_ being
// declared before startCode_ in the class, as members are initialized in declaration order.
LegendCustomColorSheet::LegendCustomColorSheet(QImage picture,
    LegendReviewRow row,
    LegendReview review,
    QString startCode,
    bool handle,
    QWidget *parent)
    : LegendSheetFrame(handle, parent)
    , picture_(std::move(picture))
    , row_(std::move(row))
    , review_(std::move(review))
    , startCode_(startingCode(row_, startCode))
{
    setObjectName(QStringLiteral("legendCustomColorSheet"));
    if (auto *piece = rowPiece(picture_, row_.row.box, false, this))
        content()->addWidget(piece);
    text_ = mutedLabel(14, this);
    content()->addWidget(text_);
    codeLabel_ = mutedLabel(13, this);
    content()->addWidget(codeLabel_);
    // The text is given before textChanged is connected. Otherwise refresh() would run here, while
    // the widgets it uses are still null.
    code_ = new QLineEdit(startCode_, this);
    code_->setObjectName(QStringLiteral("legendCustomCode"));
    connect(code_, &QLineEdit::textChanged, this, [this] { refresh(); });
    content()->addWidget(code_);

    // This block and newFields_ below take turns: refresh() shows one and hides the other. Hiding
    // keeps their contents, so a typed name and a chosen colour survive while the code briefly
    // matches a listed one.
    foundLine_ = new QWidget(this);
    auto *foundColumn = new QVBoxLayout(foundLine_);
    foundColumn->setContentsMargins(0, 0, 0, 0);
    found_ = mutedLabel(15, foundLine_);
    found_->setObjectName(QStringLiteral("legendCustomFound"));
    inLists_ = mutedLabel(13, foundLine_);
    foundColumn->addWidget(found_);
    foundColumn->addWidget(inLists_);
    content()->addWidget(foundLine_);

    newFields_ = new QWidget(this);
    auto *fields = new QVBoxLayout(newFields_);
    fields->setContentsMargins(0, 0, 0, 0);
    nameLabel_ = mutedLabel(13, newFields_);
    fields->addWidget(nameLabel_);
    name_ = new QLineEdit(newFields_);
    name_->setObjectName(QStringLiteral("legendCustomName"));
    fields->addWidget(name_);
    auto *swatchLine = new QHBoxLayout();
    swatch_ = new ProjectColorSwatch(ColorCodeItem {}, 44, newFields_);
    swatchLine->addWidget(swatch_);
    auto *swatchTexts = new QVBoxLayout();
    colorLabel_ = mutedLabel(15, newFields_);
    swatchHint_ = mutedLabel(13, newFields_);
    swatchTexts->addWidget(colorLabel_);
    swatchTexts->addWidget(swatchHint_);
    swatchLine->addLayout(swatchTexts, 1);
    choose_ = new QPushButton(newFields_);
    choose_->setObjectName(QStringLiteral("legendCustomChooseColor"));
    connect(choose_, &QPushButton::clicked, this, [this] { pickColor(); });
    swatchLine->addWidget(choose_);
    fields->addLayout(swatchLine);
    content()->addWidget(newFields_);
    content()->addStretch(1);

    secondary_ = new QPushButton(this);
    secondary_->setObjectName(QStringLiteral("legendCustomLeaveOut"));
    connect(secondary_, &QPushButton::clicked, this, [this] { closeWith(LegendRowLeaveOut {}); });
    primary_ = new QPushButton(this);
    primary_->setObjectName(QStringLiteral("legendCustomUse"));
    connect(primary_, &QPushButton::clicked, this, [this] { choose(); });
    pair_ = new LegendButtonPair(secondary_, primary_, this);
    setFooter(pair_);
    retranslate();
}

QString LegendCustomColorSheet::startingCode(const LegendReviewRow &row, const QString &given)
{
    if (!given.isEmpty())
        return given;
    // An empty code counts as none. With nothing handed in, an empty code and a read text of
    // "B5200", the form starts with "B5200".
    if (row.row.code && !row.row.code->isEmpty())
        return *row.row.code;
    return row.row.read.value_or(QString());
}

// An empty value removes the chosen colour, and the swatch shows the change at once through
// refresh().
void LegendCustomColorSheet::setChosenColor(const std::optional<QColor> &color)
{
    chosen_ = color;
    refresh();
}

void LegendCustomColorSheet::retranslate()
{
    const LegendScanTexts &l10n = LegendScanTexts::of(this);
    const ThemeData &theme = rolesOf(this);
    const ProjectColorsPalette &palette = ProjectColorsPalette::of(this);
    // The title names the code the form was opened with and does not follow edits in the field.
    setTitle(l10n.legendScanCodeNotInListsTitle(startCode_));
    text_->setText(l10n.legendScanCustomText());
    paintMuted(text_, palette.mutedText);
    codeLabel_->setText(l10n.colorCode());
    paintMuted(codeLabel_, palette.mutedText);
    nameLabel_->setText(
        l10n.colorName() + QStringLiteral(" (") + l10n.legendScanOptional() + QLatin1Char(')'));
    paintMuted(nameLabel_, palette.mutedText);
    name_->setPlaceholderText(l10n.legendScanNameExample());
    colorLabel_->setText(l10n.legendScanColorLabel());
    paintMuted(colorLabel_, palette.text);
    swatchHint_->setText(l10n.legendScanSwatchHint());
    paintMuted(swatchHint_, palette.mutedText);
    paintMuted(inLists_, palette.mutedText);
    choose_->setText(l10n.legendScanChoose());
    styleLegendSecondaryButton(secondary_, theme, palette);
    styleLegendPrimaryButton(primary_, theme);
    refresh();
}

void LegendCustomColorSheet::refresh()
{
    const LegendScanTexts &l10n = LegendScanTexts::of(this);
    const QString code = code_->text().trimmed();
    // A blank field is never looked up. It counts as not found, which shows the fields for a new
    // colour with the main button disabled.
    const auto found = code.isEmpty() ? std::nullopt : review_.colorOfTyped(code);
    foundLine_->setVisible(found.has_value());
    newFields_->setVisible(!found);
    if (found) {
        found_->setText(colorLabelText(*found));
        inLists_->setText(l10n.legendScanCodeInLists(codeOrId(*found)));
        primary_->setText(l10n.legendScanUseCode(codeOrId(*found)));
        primary_->setEnabled(true);
    } else {
        primary_->setText(l10n.legendScanAddCustomColor());
        // The code is all a new colour needs here; the name and the colour may both be missing.
        primary_->setEnabled(!code.isEmpty());
    }
    // A fresh item carries the chosen colour and no code or name. Without a choice its colour is
    // empty, which also clears a colour shown before.
    ColorCodeItem shown;
    shown.color = chosen_;
    static_cast<ProjectColorSwatch *>(swatch_)->setItem(shown);
    secondary_->setText(l10n.legendScanLeaveOut());
    pair_->relayout();
}

void LegendCustomColorSheet::choose()
{
    const QString code = code_->text().trimmed();
    if (code.isEmpty())
        return;
    // A listed code wins over the new-colour fields: a name or a colour entered earlier is
    // dropped.
    if (const auto found = review_.colorOfTyped(code)) {
        closeWith(LegendRowUseCode { codeOrId(*found) });
        return;
    }
    // A name of spaces only becomes no name, so code "X1" with a blank name and no colour gives a
    // new colour holding just "X1".
    const QString name = name_->text().trimmed();
    closeWith(LegendRowUseNewColor {
        LegendNewColor { code, name.isEmpty() ? std::nullopt : std::optional(name), chosen_ } });
}

void LegendCustomColorSheet::pickColor()
{
    code_->clearFocus();
    name_->clearFocus();
    const QPointer<LegendCustomColorSheet> self(this);
    // The lambda captures nothing and takes its values as parameters, since these are copied into
    // the coroutine and outlive the lambda, which is gone once pickColor() returns. The guarded
    // pointer becomes null if the form is destroyed while the picker is open.
    auto picking = [](QPointer<LegendCustomColorSheet> sheet, QColor start) -> QCoro::Task<> {
        const std::optional<QColor> picked = co_await showColorPalettePicker(sheet, start);
        // A picker closed without a choice leaves the earlier colour in place.
        if (sheet && picked)
            sheet->setChosenColor(*picked);
    };
    // The fallback colour is only where the picker starts; it does not reach chosen_ unless it is
    // picked. A QCoro task starts at once and goes on after its task object is gone, so the result
    // needs no keeping.
    [[maybe_unused]] auto running = picking(self, chosen_.value_or(QColor::fromRgba(0xFF443A49)));
}

} // namespace mosalo
