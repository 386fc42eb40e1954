/*
 * Shows a scanned legend as a list of rows to check, to add or already in the kit, above a bar
 * with the add button. The view does not change the review itself: taps go out through actions_,
 * directly or after a sheet has returned a choice, and a changed review comes in through
 * setReview(). render() then builds the whole list anew from picture_, review_ and adding_, while
 * the frame around it stays. Sheets are awaited in coroutines that may outlast both the review
 * they started from and the view.
 */
#include "phone/legend_scan/legend_check_view.h"

#include "l10n/app_localizations.h"
#include "phone/legend_scan/legend_phone_parts.h"
#include "phone/legend_scan/legend_phone_sheets.h"
#include "phone/legend_scan/legend_scan_steps.h"
#include "styles/app_theme.h"
#include "styles/icon_codes.h"
#include "styles/roles_of.h"
#include "styles/theme_data.h"
#include "widgets/full_screen_image.h"
#include "widgets/icon.h"
#include "widgets/kit_symbol_tile.h"
#include "widgets/legend_views.h"
#include "widgets/navigator.h"
#include "widgets/palette_text.h"
#include "widgets/project_color_swatch.h"
#include "widgets/project_colors_palette.h"
#include "widgets/retire_widget.h"
#include "widgets/route.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace mosalo {

namespace {

constexpr int kSwatch = 36;
constexpr int kPieceHeight = 40;
constexpr int kPieceMinWidth = 88;
constexpr int kPieceMaxWidth = 150;

// A row stays open until it has a match or a new colour. Once settled it remains in the section to
// check, but is drawn by settledRowView() instead of openRowView().
bool isOpen(const LegendReviewRow &row)
{
    return row.needsCheck && !row.match && !row.newColor;
}

QString codeOrId(const ColorCodeItem &item)
{
    return item.colorCode.value_or(item.colorId);
}

// The band above a section: its title, in the plain style or on the warning tint.
class SectionHeader final : public QWidget {
public:
    SectionHeader(QString title, bool warn, QWidget *parent)
        : QWidget(parent)
        , title_(std::move(title))
        , warn_(warn)
    {
        setObjectName(QStringLiteral("legendCheckSection"));
        setFixedHeight(36);
        setAccessibleName(title_);
    }
    [[nodiscard]] const QString &title() const { return title_; }
    [[nodiscard]] bool isWarning() const { return warn_; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const ProjectColorsPalette &palette = ProjectColorsPalette::of(this);
        // The surface goes down first, so that a tint with some transparency mixes with the page's
        // colour.
        painter.fillRect(rect(), rolesOf(this).scheme.surface);
        if (warn_)
            painter.fillRect(rect(), palette.attentionFill);
        else
            painter.fillRect(rect(), palette.subtleFill);
        painter.setFont(PaletteText::fontOf(13, QFont::DemiBold));
        painter.setPen(warn_ ? palette.attention : palette.mutedText);
        painter.drawText(rect().adjusted(16, 0, -16, 0), Qt::AlignVCenter | Qt::AlignLeft, title_);
    }

private:
    QString title_;
    bool warn_;
};

// The 22-pixel tick of a row that will be added (or could be).
class Tick final : public QWidget {
public:
    Tick(bool on, QWidget *parent)
        : QWidget(parent)
        , on_(on)
    {
        setObjectName(QStringLiteral("legendCheckTick"));
        setFixedSize(22, 22);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    [[nodiscard]] bool isOn() const { return on_; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QColor primary = rolesOf(this).scheme.primary;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The inset of half the 1.5 pen keeps the outline inside the 22 pixels.
        const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        painter.setPen(QPen(on_ ? primary : legendMuted(this), 1.5));
        painter.setBrush(on_ ? primary : QColor(Qt::transparent));
        painter.drawRoundedRect(box, 6, 6);
        if (on_)
            Icon::paint(painter, box.adjusted(2, 2, -2, -2), Icons::check, Qt::white);
    }

private:
    bool on_;
};

// One line naming a colour: the code in 15 weight 600, then the name in the muted colour; the
// code muted too when the whole label is.
class ColorLabel final : public QWidget {
public:
    ColorLabel(QString code, QString name, bool muted, QWidget *parent)
        : QWidget(parent)
        , code_(std::move(code))
        , name_(std::move(name))
        , muted_(muted)
    {
        setObjectName(QStringLiteral("legendColorLabel"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(text());
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    [[nodiscard]] QString text() const
    {
        return name_.isEmpty() ? code_ : code_ + QLatin1Char(' ') + name_;
    }
    [[nodiscard]] QSize sizeHint() const override
    {
        // The width is only a starting wish: the label expands with its row, and paintEvent()
        // shortens the text when there is less room. The height follows the bold font, with 2
        // pixels to spare.
        return { 120, QFontMetrics(PaletteText::fontOf(15, QFont::DemiBold)).height() + 2 };
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QFont bold = PaletteText::fontOf(15, QFont::DemiBold);
        const QFont plain = PaletteText::fontOf(15, QFont::Normal);
        const int room = width();
        // The code has first call on the width and the name gets what is left. In a label 200
        // wide, a code of 40 and a space of 4 leave the name 156, starting at 44.
        const QString code = QFontMetrics(bold).elidedText(code_, Qt::ElideRight, room);
        painter.setFont(bold);
        painter.setPen(muted_ ? legendMuted(this) : legendInk(this));
        painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, code);
        const int used = QFontMetrics(bold).horizontalAdvance(code);
        // A code that fills the line leaves no room for the name, which is then not drawn at all.
        if (name_.isEmpty() || used >= room)
            return;
        const int gap = QFontMetrics(plain).horizontalAdvance(QLatin1Char(' '));
        painter.setFont(plain);
        painter.setPen(legendMuted(this));
        painter.drawText(QRect(used + gap, 0, room - used - gap, height()),
            Qt::AlignVCenter | Qt::AlignLeft,
            QFontMetrics(plain).elidedText(name_, Qt::ElideRight, room - used - gap));
    }

private:
    QString code_;
    QString name_;
    bool muted_;
};

// A row of the list: a line in the row-line colour along its bottom; a button when the whole
// row reacts to taps.
class RowBox final : public QAbstractButton {
public:
    explicit RowBox(QWidget *parent)
        : QAbstractButton(parent)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    [[nodiscard]] QSize sizeHint() const override
    {
        return layout() ? layout()->sizeHint() : QSize(100, 56);
    }
    [[nodiscard]] QSize minimumSizeHint() const override
    {
        return layout() ? layout()->minimumSize() : QSize(0, 56);
    }
    [[nodiscard]] bool hasHeightForWidth() const override
    {
        return layout() && layout()->hasHeightForWidth();
    }
    [[nodiscard]] int heightForWidth(int width) const override
    {
        // The height depends on the width because a row can hold wrapped text; 56 serves only
        // while there is no layout.
        return layout() ? layout()->totalHeightForWidth(width) : 56;
    }

protected:
    // A row does not tick itself: the next review says whether it is ticked.
    void nextCheckState() override { }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(legendRowLine(this));
        painter.drawLine(0, height() - 1, width(), height() - 1);
    }
};

// The swatch with the row's symbol; a button that opens the symbol sheet when the service read
// a symbol, with a warning dot while a doubtful symbol has not been looked at.
class RowSwatch final : public QAbstractButton {
public:
    RowSwatch(const LegendReviewRow &row, QWidget *parent)
        : QAbstractButton(parent)
        , dotted_(row.row.symbol && row.row.symbol->mark && !row.symbolChoice)
    {
        setObjectName(QStringLiteral("legendCheckSwatch"));
        // The button is 4 larger than the swatch, which sits 4 down at the left edge; this leaves
        // a strip along the top and the right for the dot.
        setFixedSize(kSwatch + 4, kSwatch + 4);
        auto *swatch = new KitSymbolSwatch(row.swatch(), row.symbol(), kSwatch, this);
        swatch->setAttribute(Qt::WA_TransparentForMouseEvents);
        swatch->move(0, 4);
        if (!row.row.symbol) {
            // Without a symbol there is no sheet to open, so the tap goes through to the row,
            // where it can toggle a ready row. With a symbol the swatch takes the tap and the row
            // keeps its tick.
            setAttribute(Qt::WA_TransparentForMouseEvents);
            setFocusPolicy(Qt::NoFocus);
        } else {
            setCursor(Qt::PointingHandCursor);
        }
    }
    [[nodiscard]] bool isDotted() const { return dotted_; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!dotted_)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // 11 pixels, 3 outside the swatch's top right corner, ringed in the page's colour.
        const QRectF dot(kSwatch + 3 - 11, 1, 11, 11);
        painter.setPen(QPen(rolesOf(this).scheme.surface, 1.5));
        painter.setBrush(legendWarning(this));
        painter.drawEllipse(dot);
    }

private:
    bool dotted_;
};

// The photo's part that a row's box covers, 40 high and as wide as its shape (88 to 150).
QWidget *rowPiece(const QImage &picture, const QRectF &box, QWidget *parent)
{
    // Written as a negated test so that a box with a NaN edge is refused too, along with empty and
    // reversed ones. The caller then leaves the picture out.
    if (!(box.left() < box.right() && box.top() < box.bottom()))
        return nullptr;
    auto *piece = new LegendPicturePart(parent);
    piece->setObjectName(QStringLiteral("legendCheckPiece"));
    piece->setPicture(picture);
    piece->setPart(box);
    piece->setFit(PictureFit::cover);
    piece->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    piece->setRadius(6);
    const QRect pixels = LegendPicturePart::sourceRect(picture.size(), box);
    // The shape is taken from the pixels the box covers in this picture; a height of zero counts
    // as square instead of dividing by it.
    const double ratio = pixels.height() > 0 ? double(pixels.width()) / pixels.height() : 1.0;
    // A part of 300 by 100 pixels becomes 120 wide at height 40. One of 100 by 100 would be 40 and
    // is raised to 88, and one of 600 by 100 would be 240 and is held at 150.
    piece->setFixedSize(
        std::clamp(int(std::lround(ratio * kPieceHeight)), kPieceMinWidth, kPieceMaxWidth),
        kPieceHeight);
    return piece;
}

// The whole picture on a dark page with a close button; zoomed with the wheel or a double click.
class LegendPhotoPage final : public QWidget {
public:
    LegendPhotoPage(const QImage &picture, QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("legendPhotoPage"));
        auto *dark = new LegendFilledBox(
            [](const QWidget *) { return QColor::fromRgba(kLegendDark); }, 0, this);
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(dark);
        auto *column = new QVBoxLayout(dark);
        column->setContentsMargins(0, 0, 0, 0);
        auto *bar = new LegendScanAppBar(QString(), true, dark);
        connect(bar, &LegendScanAppBar::closeClicked, this, [this] {
            // The page finds its route only when the button is clicked, as it is constructed
            // before it is put into one.
            if (Route *route = Route::of(this))
                route->dismiss();
        });
        column->addWidget(bar);
        auto *photo = new ZoomablePhotoView(dark);
        photo->setObjectName(QStringLiteral("legendPhotoView"));
        photo->setPhoto(picture);
        column->addWidget(photo, 1);
    }
};

} // namespace

// Makes the lasting frame: the bar, the scroll area and the bottom bar. render() has to come last,
// because it fills the scroll area and sets the state of buttons and labels made here.
LegendCheckView::LegendCheckView(
    QImage picture, LegendReview review, bool adding, LegendCheckActions actions, QWidget *parent)
    : QWidget(parent)
    , picture_(std::move(picture))
    , review_(std::move(review))
    , adding_(adding)
    , actions_(std::move(actions))
{
    setObjectName(QStringLiteral("legendCheckView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    bar_ = new LegendScanAppBar(&AppLocalizations::legendScanCheckTitle, false, this);
    bar_->closeButton()->setObjectName(QStringLiteral("legendCheckClose"));
    connect(bar_, &LegendScanAppBar::closeClicked, this, [this] { actions_.close(); });
    column->addWidget(bar_);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("legendCheckScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(scroll_, 1);

    auto *bottom = new RowBox(this);
    bottom->setObjectName(QStringLiteral("legendCheckBottom"));
    bottom->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    auto *line = new LegendFilledBox(legendRowLine, 0, bottom);
    line->setFixedHeight(1);
    auto *bottomColumn = new QVBoxLayout(bottom);
    bottomColumn->setContentsMargins(0, 0, 0, 0);
    bottomColumn->setSpacing(0);
    bottomColumn->addWidget(line);
    auto *bottomRow = new QHBoxLayout();
    bottomRow->setContentsMargins(16, 10, 16, 16);
    bottomRow->setSpacing(12);
    notAdded_ = legendText(legendMuted, 13, QFont::Normal, true, bottom);
    notAdded_->setObjectName(QStringLiteral("legendCheckNotAdded"));
    bottomRow->addWidget(notAdded_, 1);
    add_ = new QPushButton(bottom);
    add_->setObjectName(QStringLiteral("legendCheckAdd"));
    connect(add_, &QPushButton::clicked, this, [this] { actions_.add(); });
    bottomRow->addWidget(add_, 0, Qt::AlignRight);
    bottomColumn->addLayout(bottomRow);
    column->addWidget(bottom);
    render();
}

// Takes a complete new picture of the scan's state and rebuilds the list from it. References and
// pointers to rows of the former review end here, which is why click handlers keep a row's index
// instead.
void LegendCheckView::setReview(QImage picture, LegendReview review, bool adding)
{
    picture_ = std::move(picture);
    review_ = std::move(review);
    adding_ = adding;
    render();
}

void LegendCheckView::changeEvent(QEvent *event)
{
    // Texts, button styles and icons are fixed when the rows are built, so a new language or theme
    // needs a full render.
    if (event->type() == QEvent::LanguageChange || isThemeChange(event))
        render();
    QWidget::changeEvent(event);
}

QWidget *LegendCheckView::rowSwatch(const LegendReviewRow &row, QWidget *parent)
{
    auto *swatch = new RowSwatch(row, parent);
    const AppLocalizations &l10n = AppLocalizations::of(this);
    // Rows are counted from 0 in the review and from 1 for the reader: index 2 is announced as row
    // 3.
    swatch->setAccessibleName(
        swatch->isDotted() ? l10n.legendSymbolCheck() : l10n.legendSymbolRowTitle(row.index + 1));
    if (row.row.symbol) {
        const int index = row.index;
        connect(swatch, &QAbstractButton::clicked, this, [this, index] { openSymbol(index); });
    }
    return swatch;
}

// Builds a row still waiting for an answer, in one of two forms. A code found in no list can be
// added as a custom colour; an unsure or unread row offers its candidates and a way to enter
// another code. The sentence and the buttons both follow inNoList and must agree.
QWidget *LegendCheckView::openRowView(const LegendReviewRow &row, QWidget *parent)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const int index = row.index;
    auto *box = new RowBox(parent);
    box->setObjectName(QStringLiteral("legendCheckOpen"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);

    // A code read but in no list, or a row the service was unsure of.
    const bool inNoList
        = row.row.mark != LegendRowMark::check && row.row.mark != LegendRowMark::notRead;
    const QString read = row.row.read.value_or(QString());
    QString sentence;
    if (inNoList) {
        // The code is preferred, with the text as read standing in when there is none.
        const QString code = row.row.code.value_or(read);
        sentence = legendBoldPart(l10n.legendScanCodeNotInLists(code), code);
    } else if (read.isEmpty()) {
        // The label shows rich text, so plain text is escaped to keep characters such as "<" from
        // being taken as markup.
        sentence = l10n.legendScanRowNotRead(index + 1).toHtmlEscaped();
    } else {
        sentence = legendBoldPart(l10n.legendScanRowReads(index + 1, read), read);
    }
    auto *top = new QHBoxLayout();
    top->setSpacing(12);
    // A row without a usable box gets no picture, and the sentence then takes the full width.
    if (QWidget *piece = rowPiece(picture_, row.row.box, box))
        top->addWidget(piece, 0, Qt::AlignTop);
    auto *text = new QLabel(sentence, box);
    text->setObjectName(QStringLiteral("legendCheckSentence"));
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    text->setFont(PaletteText::fontOf(14, QFont::Normal));
    top->addWidget(text, 1);
    column->addLayout(top);

    auto *buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    const ThemeData &theme = rolesOf(this);
    const ProjectColorsPalette &palette = ProjectColorsPalette::of(this);
    const auto outlined = [&](const QString &label, const QString &name) {
        auto *button = new QPushButton(label, box);
        button->setObjectName(name);
        styleLegendSecondaryButton(button, theme, palette);
        // The row's buttons are smaller than the steps' ones: 40 high, 14-pixel labels.
        button->setStyleSheet(button->styleSheet()
            + QStringLiteral(
                "QPushButton { font-size: 14px; padding: 0 12px; min-height: 40px; }"));
        button->setMinimumHeight(40);
        return button;
    };
    if (inNoList) {
        auto *custom
            = outlined(l10n.legendScanAddAsCustom(), QStringLiteral("legendCheckAddCustom"));
        connect(custom, &QPushButton::clicked, this, [this, index] {
            openCustomColor(index, QString());
        });
        buttons->addWidget(custom);
    } else {
        for (const QString &candidate : std::as_const(row.row.candidates)) {
            auto *chip = outlined(candidate, QStringLiteral("legendCheckCandidate"));
            chip->setStyleSheet(
                chip->styleSheet() + QStringLiteral("QPushButton { font-weight: 700; }"));
            const auto color = review_.colorOfTyped(candidate);
            // The square is an extra: a candidate that is not found, or has no colour value, keeps
            // its chip with the code alone.
            if (color && color->color) {
                QPixmap square(14, 14);
                square.fill(*color->color);
                chip->setIcon(QIcon(square));
            }
            // A candidate settles the row at once, without a sheet. Index and code are copied,
            // since the loop variable and the row are gone by the time of the click.
            connect(chip, &QPushButton::clicked, this, [this, index, candidate] {
                actions_.settle(index, candidate);
            });
            buttons->addWidget(chip);
        }
        QPushButton *other = nullptr;
        // With no candidates this is the row's only button and is outlined like one; after a set
        // of chips it steps back to a plain link.
        if (row.row.candidates.isEmpty()) {
            other = outlined(l10n.legendScanTypeCode(), QStringLiteral("legendCheckOther"));
        } else {
            other = new QPushButton(l10n.legendScanOther(), box);
            other->setObjectName(QStringLiteral("legendCheckOther"));
            styleLegendLinkButton(other, legendAccentText(this), theme);
        }
        connect(other, &QPushButton::clicked, this, [this, index] { openRow(index); });
        buttons->addWidget(other);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    return box;
}

// Builds a row that needed checking and now has an answer. The row as a whole does not react to
// taps; the answer is altered through its change button, which asks for the row to be reopened.
QWidget *LegendCheckView::settledRowView(const LegendReviewRow &row, QWidget *parent)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const int index = row.index;
    auto *box = new RowBox(parent);
    box->setObjectName(QStringLiteral("legendCheckSettled"));
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(16, 8, 8, 8);
    line->setSpacing(12);
    // The tick shows whether the row will really be added, not the row's own ticked flag as in
    // readyRowView().
    line->addWidget(new Tick(row.willBeAdded(), box));
    line->addWidget(rowSwatch(row, box));
    auto *texts = new QVBoxLayout();
    texts->setSpacing(2);
    // A new colour takes precedence over a match, here and for the name below; the two choices
    // must keep the same order or the code of one would stand beside the name of the other.
    const QString code = row.newColor ? row.newColor->code
        : row.match                   ? codeOrId(*row.match)
                                      : QString();
    const QString name = row.newColor ? row.newColor->name.value_or(QString())
        : row.match                   ? row.match->colorName.value_or(QString())
                                      : QString();
    texts->addWidget(new ColorLabel(code, name, row.inKit, box));
    auto *how = legendText(legendMuted, 12, QFont::Normal, false, box);
    how->setObjectName(QStringLiteral("legendCheckHow"));
    // Being in the kit is tested first, so such a row says so however it was settled.
    how->setText(row.inKit  ? l10n.legendScanRowInKit(index + 1)
            : !row.newColor ? l10n.legendScanRowPicked(index + 1)
                            : l10n.legendScanRowCustom(index + 1));
    texts->addWidget(how);
    line->addLayout(texts, 1);
    auto *change = new QPushButton(l10n.legendScanChange(), box);
    change->setObjectName(QStringLiteral("legendCheckChange"));
    styleLegendLinkButton(change, legendAccentText(this), rolesOf(this));
    connect(change, &QPushButton::clicked, this, [this, index] { actions_.reopen(index); });
    line->addWidget(change);
    return box;
}

// Builds a row that can be added as it stands. The whole row is the button: its tick and labels
// let the mouse through, and a click only reports the index.
QWidget *LegendCheckView::readyRowView(const LegendReviewRow &row, QWidget *parent)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const int index = row.index;
    auto *box = new RowBox(parent);
    box->setObjectName(QStringLiteral("legendCheckReady"));
    box->setCursor(Qt::PointingHandCursor);
    box->setCheckable(true);
    // The checked state is set from the review for assistive tools. A click leaves it alone, so a
    // refused toggle cannot make it differ from the drawn tick.
    box->setChecked(row.ticked);
    box->setAccessibleName(row.match ? codeOrId(*row.match) : QString());
    connect(box, &QAbstractButton::clicked, this, [this, index] { actions_.toggle(index); });
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(16, 8, 16, 8);
    line->setSpacing(12);
    line->addWidget(new Tick(row.ticked, box));
    line->addWidget(rowSwatch(row, box));
    auto *texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(new ColorLabel(row.match ? codeOrId(*row.match) : QString(),
        row.match ? row.match->colorName.value_or(QString()) : QString(),
        !row.ticked,
        box));
    // The note quotes what was read, so it needs both the corrected mark and that text.
    if (row.row.mark == LegendRowMark::corrected && row.row.read) {
        auto *corrected = legendText(legendWarning, 12, QFont::Normal, false, box);
        corrected->setObjectName(QStringLiteral("legendCheckCorrected"));
        corrected->setText(l10n.legendScanCorrected(*row.row.read));
        // Without this the note would be a spot in the row where a tap might not toggle it.
        corrected->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(corrected);
    }
    line->addLayout(texts, 1);
    return box;
}

QWidget *LegendCheckView::inKitRowView(const LegendReviewRow &row, QWidget *parent)
{
    auto *box = new RowBox(parent);
    box->setObjectName(QStringLiteral("legendCheckInKit"));
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(16, 8, 16, 8);
    line->setSpacing(12);
    auto *swatch = rowSwatch(row, box);
    // The effect fades the swatch and its symbol together, and the swatch owns it. The label
    // beside it is muted by its own flag instead.
    auto *faded = new QGraphicsOpacityEffect(swatch);
    faded->setOpacity(0.6);
    swatch->setGraphicsEffect(faded);
    line->addWidget(swatch);
    line->addWidget(new ColorLabel(row.match ? codeOrId(*row.match) : QString(),
                        row.match ? row.match->colorName.value_or(QString()) : QString(),
                        true,
                        box),
        1);
    return box;
}

// Builds a complete list from the current review, swaps it into the scroll area and then updates
// the two bars. Sections without rows are left out together with their header.
void LegendCheckView::render()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    auto *list = new QWidget();
    list->setObjectName(QStringLiteral("legendCheckList"));
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 16);
    rows->setSpacing(0);

    auto *head = new QHBoxLayout();
    head->setContentsMargins(16, 8, 16, 12);
    head->setSpacing(12);
    auto *thumbnail = new QPushButton(list);
    thumbnail->setObjectName(QStringLiteral("legendCheckThumbnail"));
    thumbnail->setFixedSize(52, 52);
    thumbnail->setFlat(true);
    thumbnail->setCursor(Qt::PointingHandCursor);
    thumbnail->setToolTip(l10n.legendScanViewPhoto());
    thumbnail->setAccessibleName(l10n.legendScanViewPhoto());
    thumbnail->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; }"));
    // The picture covers the button completely, so it must pass the mouse on for the button to be
    // clicked.
    auto *picture = new LegendPicturePart(thumbnail);
    picture->setPicture(picture_);
    picture->setFit(PictureFit::cover);
    picture->setRadius(10);
    picture->setGeometry(0, 0, 52, 52);
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(thumbnail, &QPushButton::clicked, this, [this] { viewPhoto(); });
    head->addWidget(thumbnail);
    auto *headTexts = new QVBoxLayout();
    headTexts->setSpacing(2);
    auto *found = legendText(legendInk, 16, QFont::Bold, true, list);
    found->setObjectName(QStringLiteral("legendCheckRowsFound"));
    found->setText(l10n.legendScanRowsFound(review_.rows().size()));
    headTexts->addStretch(1);
    headTexts->addWidget(found);
    if (review_.inKitCount() > 0) {
        auto *inKit = legendText(legendMuted, 13, QFont::Normal, true, list);
        inKit->setObjectName(QStringLiteral("legendCheckInKitCount"));
        inKit->setText(l10n.legendScanAlreadyInKitCount(review_.inKitCount()));
        headTexts->addWidget(inKit);
    }
    headTexts->addStretch(1);
    head->addLayout(headTexts, 1);
    rows->addLayout(head);

    const QList<LegendReviewRow> toCheck = review_.toCheck();
    const int open = review_.openCount();
    const QString dot = QStringLiteral(" · ");
    if (!toCheck.isEmpty()) {
        // The header counts what is left to do, then what was done: three rows with two settled
        // give a warning with 1, and once all are settled the plain header says 3. The section
        // stays so that answers can still be changed.
        rows->addWidget(open > 0
                ? new SectionHeader(
                    l10n.legendScanCheckThese() + dot + QString::number(open), true, list)
                : new SectionHeader(
                    l10n.legendScanChecked() + dot + QString::number(toCheck.size()), false, list));
        for (const LegendReviewRow &row : toCheck)
            rows->addWidget(isOpen(row) ? openRowView(row, list) : settledRowView(row, list));
    }
    const QList<LegendReviewRow> ready = review_.ready();
    if (!ready.isEmpty()) {
        // The number is that of the ticked rows, not of all rows shown: five ready rows with two
        // unticked read 3.
        const auto ticked = std::count_if(
            ready.cbegin(), ready.cend(), [](const LegendReviewRow &row) { return row.ticked; });
        rows->addWidget(new SectionHeader(
            l10n.legendScanReadyToAdd() + dot + QString::number(ticked), false, list));
        for (const LegendReviewRow &row : ready)
            rows->addWidget(readyRowView(row, list));
    }
    const QList<LegendReviewRow> inKit = review_.alreadyInKit();
    if (!inKit.isEmpty()) {
        rows->addWidget(new SectionHeader(
            l10n.legendScanAlreadyInKit() + dot + QString::number(inKit.size()), false, list));
        for (const LegendReviewRow &row : inKit)
            rows->addWidget(inKitRowView(row, list));
    }
    rows->addStretch(1);

    // The list is made anew for every review; the one shown goes once the event loop is back,
    // as the button that changed the review may still be handling its click.
    const int scrolled = scroll_->verticalScrollBar()->value();
    // The old list is taken out before the new one goes in, because QScrollArea::setWidget()
    // deletes the widget it replaces at once.
    if (QWidget *before = scroll_->takeWidget())
        retireWidget(before);
    scroll_->setWidget(list);
    // Restoring the position keeps the person's place after each tap. The scroll bar limits the
    // value to its range, so a shorter list simply stops at its end.
    scroll_->verticalScrollBar()->setValue(scrolled);

    // The note about rows left out appears only while some are open; these do not block the add
    // button, which depends on the rows to add.
    notAdded_->setVisible(open > 0);
    notAdded_->setText(l10n.legendScanNotAddedCount(open));
    const auto toAdd = review_.toAdd().size();
    add_->setText(l10n.legendScanAddCount(toAdd));
    // The button rests when there is nothing to add and while an add is running, so a second click
    // cannot start another.
    add_->setEnabled(toAdd > 0 && !adding_);
    // While the colours are being added nothing closes the scan.
    bar_->closeButton()->setEnabled(!adding_);
    // render() also answers theme changes, so the button is styled again each time with the
    // current colours.
    styleLegendPrimaryButton(add_, rolesOf(this));
}

// Opens the sheet for one row; an index the review does not know does nothing. The row is handed
// to the coroutine by value, as setReview() may replace the review while the sheet is open.
void LegendCheckView::openRow(int index)
{
    if (const LegendReviewRow *row = review_.rowAt(index)) {
        [[maybe_unused]] auto running = openRowNow(*row);
    }
}

void LegendCheckView::openCustomColor(int index, const QString &code)
{
    if (const LegendReviewRow *row = review_.rowAt(index)) {
        [[maybe_unused]] auto running = openCustomColorNow(*row, code);
    }
}

void LegendCheckView::openSymbol(int index)
{
    const LegendReviewRow *row = review_.rowAt(index);
    // The symbol is tested again here because the index is looked up in the current review, not in
    // the row the swatch was built from.
    if (row && row->row.symbol) {
        [[maybe_unused]] auto running = openSymbolNow(*row);
    }
}

QCoro::Task<> LegendCheckView::openRowNow(LegendReviewRow row)
{
    // The view can be destroyed while the sheet is open. The guarded pointer is tested after the
    // wait and before any member is touched; a sheet closed without a choice ends here too.
    const QPointer<LegendCheckView> self(this);
    const auto choice = co_await showLegendRowSheet(this, picture_, review_, row);
    if (!self || !choice)
        co_return;
    // One choice is not an answer but a request for the custom colour sheet, which opens next with
    // the code already entered. The others settle or reopen the row through apply().
    if (const auto *ask = std::get_if<LegendRowAskCustom>(&*choice))
        openCustomColor(row.index, ask->code);
    else
        apply(row.index, *choice);
}

QCoro::Task<> LegendCheckView::openCustomColorNow(LegendReviewRow row, QString code)
{
    const QPointer<LegendCheckView> self(this);
    // The code is moved, as this coroutine owns its copy and has no further use for it; the row is
    // still needed for its index afterwards.
    const auto choice
        = co_await showLegendCustomColorSheet(this, std::move(code), picture_, review_, row);
    if (!self || !choice)
        co_return;
    apply(row.index, *choice);
}

QCoro::Task<> LegendCheckView::openSymbolNow(LegendReviewRow row)
{
    const QPointer<LegendCheckView> self(this);
    const auto choice = co_await showLegendSymbolSheet(this, picture_, row);
    if (!self || !choice)
        co_return;
    // A symbol leaves the row's colour as it is, so it has its own action and does not go through
    // apply().
    actions_.chooseSymbol(row.index, *choice);
}

// Both colour sheets end here, so a choice has the same effect whichever of them made it. Only the
// callbacks are passed on; the view changes when the next review arrives.
void LegendCheckView::apply(int index, const LegendRowChoice &choice)
{
    applyLegendRowChoice(
        choice, index, actions_.settle, actions_.settleWithNewColor, actions_.reopen);
}

void LegendCheckView::viewPhoto()
{
    if (Navigator *navigator = Navigator::of(this)) {
        // The page gives no answer, so the push is not awaited and nothing of the view is used
        // after it closes.
        [[maybe_unused]] auto running = navigator->push(RouteHandle<>(
            new FullWindowRoute(new LegendPhotoPage(picture_), QStringLiteral("Legend Photo"))));
    }
}

} // namespace mosalo
