/*
 * Lets the user check the rows read from a legend next to its photo. DesktopLegendCheck keeps a
 * picture and a review, and render() rebuilds the list from them at construction, in setReview()
 * and on a language or theme change. Clicks do not edit the review here: they call the functions
 * in actions_, directly or after a dialog whose answer ends in apply(), and the rows look
 * different once setReview() brings a new review. Open rows are also framed on the photo, whose
 * boxes are fractions of the picture and are mapped to pixels whenever it is placed.
 */
#include "desktop/legend_scan/desktop_legend_check.h"
#include "desktop/legend_scan/desktop_legend_parts.h"

#include "desktop/widgets/desktop_page_routes.h"
#include "desktop/widgets/desktop_wrap_layout.h"
#include "l10n/app_localizations.h"
#include "pages/legend_scan/views/legend_row_sheets.h"
#include "styles/icon_codes.h"
#include "styles/roles_of.h"
#include "styles/theme_data.h"
#include "styles/theme_style_sheet.h"
#include "widgets/icon.h"
#include "widgets/legend_views.h"
#include "widgets/navigator.h"
#include "widgets/project_colors_palette.h"
#include "widgets/retire_widget.h"
#include "widgets/rounded_frame.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace mosalo {

namespace {

// The least width that earns another column in readyColumnsFor(); the actual cells are stretched
// to share the grid's width.
constexpr int kReadyCellWidth = 190;
constexpr int kReadyGap = 12;
constexpr int kReadyRowHeight = 30;
constexpr QSize kRowDialogMax { 440, 760 };

// An empty or inverted box fails the strict comparisons, as does a default QRectF. Such a row gets
// neither a frame on the photo nor a cut-out beside its sentence.
bool hasSize(const QRectF &box)
{
    return box.left() < box.right() && box.top() < box.bottom();
}

// A row that needs checking stays open until it has a match or a new colour; either one settles
// it. Both the frames on the photo and the choice between an open block and a SettledRow rest on
// this test.
bool isOpen(const LegendReviewRow &row)
{
    return row.needsCheck && !row.match && !row.newColor;
}

QString codeOrId(const ColorCodeItem &item)
{
    return item.colorCode.value_or(item.colorId);
}

// The code and name a settled or in-kit row shows.
std::pair<QString, QString> codeAndName(const LegendReviewRow &row)
{
    // The new colour is looked at first, so a row that carries both shows the custom code and not
    // the match. SettledRow picks its swatch in the same order; with neither, both strings are
    // empty.
    if (row.newColor)
        return { row.newColor->code, row.newColor->name.value_or(QString()) };
    if (row.match)
        return { codeOrId(*row.match), row.match->colorName.value_or(QString()) };
    return {};
}

// A square of the colour (the swatch fallback without one) with a hairline outline.
void paintDot(QPainter &painter,
    const QRectF &box,
    const std::optional<QColor> &color,
    const ProjectColorsPalette &palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette.swatchBorder, 1));
    painter.setBrush(color.value_or(palette.subtleFill));
    // The corners scale with the square: 5 for the 20 px swatch of a row, 3 for the 12 px dot of a
    // chip or pill.
    const qreal radius = box.width() / 4;
    // The half-pixel inset centres the 1 px outline within its pixels, so it stays crisp and
    // inside the box.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.restore();
}

// The tick of a row: a rounded square, filled with a white check when on.
void paintTick(QPainter &painter, const QRectF &box, bool on, const ThemeData &theme)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Half the 1.5 px pen, to keep the stroke inside the box. Both states use the same square, so
    // the tick does not shift when it is switched.
    const QRectF square = box.adjusted(0.75, 0.75, -0.75, -0.75);
    if (on) {
        painter.setPen(QPen(theme.scheme.primary, 1.5));
        painter.setBrush(theme.scheme.primary);
        painter.drawRoundedRect(square, 4, 4);
        Icon::paint(painter, square.adjusted(1, 1, -1, -1), Icons::check, Qt::white);
    } else {
        painter.setPen(QPen(theme.scheme.outline, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(square, 4, 4);
    }
    painter.restore();
}

// The code in semibold and the name after it, in one line cut with an ellipsis.
void paintColorText(QPainter &painter,
    const QRectF &box,
    const QString &code,
    const QString &name,
    bool dim,
    const QFont &base,
    const ProjectColorsPalette &palette)
{
    painter.save();
    QFont codeFont = base;
    codeFont.setPixelSize(13);
    codeFont.setWeight(QFont::DemiBold);
    QFont nameFont = codeFont;
    nameFont.setWeight(QFont::Normal);
    const QFontMetricsF codeMetrics(codeFont);
    // The code may take the full width before the name gets what is left, so in a narrow cell the
    // name is shortened or dropped first.
    const QString shownCode = codeMetrics.elidedText(code, Qt::ElideRight, box.width());
    painter.setFont(codeFont);
    painter.setPen(dim ? palette.mutedText : palette.text);
    painter.drawText(box, Qt::AlignVCenter | Qt::AlignLeft, shownCode);
    const qreal used = codeMetrics.horizontalAdvance(shownCode);
    // The name is drawn when more than 8 px remain after the code. In a box 100 wide, a code of 60
    // leaves the name 36 px from offset 64, while a code of 93 leaves no name at all.
    if (!name.isEmpty() && used + 8 < box.width()) {
        const QRectF rest = box.adjusted(used + 4, 0, 0, 0);
        painter.setFont(nameFont);
        painter.setPen(palette.mutedText);
        painter.drawText(rest,
            Qt::AlignVCenter | Qt::AlignLeft,
            QFontMetricsF(nameFont).elidedText(name, Qt::ElideRight, rest.width()));
    }
    painter.restore();
}

// A heading of a group: capitals, small, bold and letter-spaced.
QLabel *heading(const QString &text, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text.toUpper(), parent);
    label->setObjectName(QStringLiteral("legendCheckHeading"));
    QFont font = label->font();
    font.setPixelSize(11);
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    label->setFont(font);
    label->setContentsMargins(0, 14, 0, 6);
    setLegendTextColor(label, color);
    return label;
}

QWidget *rowLine(QWidget *parent, const ProjectColorsPalette &palette)
{
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    // A plain QWidget paints nothing by itself; with this flag Qt fills it with the palette's
    // Window colour, which is set to the divider colour below.
    line->setAutoFillBackground(true);
    QPalette colors = line->palette();
    colors.setColor(QPalette::Window, palette.divider);
    line->setPalette(colors);
    return line;
}

// The compact chip of a candidate code, or of the one action of a row.
QPushButton *chip(QWidget *parent, const ThemeData &theme, const ProjectColorsPalette &palette)
{
    auto *button = new QPushButton(parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedHeight(30);
    // The colours are written into the style sheet as text, so a chip does not follow the theme by
    // itself. It gets new colours because render() builds new chips after a theme change.
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3;"
                       " border-radius: 7px; padding: 0 10px; font-size: 13px; }"
                       "QPushButton:hover { border-color: %4; }")
            .arg(cssColor(theme.scheme.surfaceContainer),
                cssColor(palette.text),
                cssColor(theme.scheme.outlineVariant),
                cssColor(theme.scheme.outline)));
    return button;
}

QPushButton *link(const QString &text, QWidget *parent, const QColor &accent)
{
    auto *button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; border: none; color: %1;"
                       " font-size: 13px; font-weight: 600; padding: 0 4px; }")
            .arg(cssColor(accent)));
    return button;
}

// A candidate code: a dot of its colour with the code and name when the lists know it, else
// the code alone.
class CandidateChip final : public QPushButton {
public:
    CandidateChip(QString code, std::optional<ColorCodeItem> item, QWidget *parent)
        : QPushButton(parent)
        , code_(std::move(code))
        , item_(std::move(item))
    {
        setObjectName(QStringLiteral("legendCheckCandidate"));
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(30);
        // The button's own text stays empty since paintEvent() draws the code, so assistive tools
        // need the name set here.
        setAccessibleName(code_);
    }
    [[nodiscard]] const QString &code() const { return code_; }
    [[nodiscard]] QSize sizeHint() const override
    {
        QFont codeFont = font();
        codeFont.setPixelSize(13);
        codeFont.setWeight(QFont::DemiBold);
        // 20 is the padding of 10 at either side. A known colour adds 12 for the dot and 6 after
        // it, the name up to 150 and 6 of slack: a code 30 wide with a name 200 wide asks for 20 +
        // 30 + 18 + 150 + 6 = 224, and the name is then elided while painting.
        int width = 20 + QFontMetrics(codeFont).horizontalAdvance(code_);
        if (item_)
            width += 18 + std::min(150, nameWidth()) + 6;
        return { width, 30 };
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeData &theme = rolesOf(this);
        const ProjectColorsPalette &palette = ProjectColorsPalette::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(underMouse() ? theme.scheme.outline : theme.scheme.outlineVariant, 1));
        painter.setBrush(theme.scheme.surfaceContainer);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
        qreal x = 10;
        if (item_) {
            paintDot(painter, QRectF(x, 9, 12, 12), item_->color, palette);
            x += 18;
        }
        paintColorText(painter,
            QRectF(x, 0, width() - x - 10, height()),
            code_,
            item_ ? item_->colorName.value_or(QString()) : QString(),
            false,
            font(),
            palette);
    }

private:
    // Reads item_ without a test, so it may be called only when the chip has an item, as
    // sizeHint() does.
    [[nodiscard]] int nameWidth() const
    {
        QFont nameFont = font();
        nameFont.setPixelSize(13);
        return QFontMetrics(nameFont).horizontalAdvance(item_->colorName.value_or(QString()));
    }

    QString code_;
    std::optional<ColorCodeItem> item_;
};

// A ready row: the tick, a dot of the colour, the code and name; a click toggles it.
class ReadyRow final : public QAbstractButton {
public:
    ReadyRow(const LegendReviewRow &row, QWidget *parent)
        : QAbstractButton(parent)
        , ticked_(row.ticked)
        , color_(row.match ? row.match->color : std::nullopt)
    {
        setObjectName(QStringLiteral("legendCheckReady"));
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(kReadyRowHeight);
        std::tie(code_, name_) = codeAndName(row);
        // The cell can cut the text with an ellipsis, so the tooltip carries the code and name in
        // full; the accessible name reuses it.
        setToolTip(name_.isEmpty() ? code_ : code_ + QLatin1Char(' ') + name_);
        setToolTipDuration(-1);
        setAccessibleName(toolTip());
        setCheckable(true);
        // Mirrors the review's tick for the checkable button. Painting uses ticked_, which is
        // fixed at construction, so a click by itself does not redraw the tick: the toggle action
        // has to lead to a new review and a new cell.
        setChecked(ticked_);
    }
    [[nodiscard]] bool isTicked() const { return ticked_; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeData &theme = rolesOf(this);
        const ProjectColorsPalette &palette = ProjectColorsPalette::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(withOpacity(palette.text, 0.05));
            painter.drawRoundedRect(rect(), 6, 6);
        }
        paintTick(painter, QRectF(4, 7, 16, 16), ticked_, theme);
        paintDot(painter, QRectF(28, 5, 20, 20), color_, palette);
        paintColorText(painter,
            QRectF(56, 0, width() - 60, height()),
            code_,
            name_,
            !ticked_,
            font(),
            palette);
    }

private:
    bool ticked_;
    std::optional<QColor> color_;
    QString code_;
    QString name_;
};

// The ready rows in a grid of 1 to 4 columns, 12 apart, in legend order.
class ReadyGrid final : public QWidget {
public:
    explicit ReadyGrid(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("legendCheckReadyGrid"));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    // Records the cell without placing it; positions are given in resizeEvent(). The caller
    // creates the cell as a child of the grid and should add them all before the grid gets its
    // size, as render() does.
    void add(QWidget *cell)
    {
        cells_.append(cell);
        updateGeometry();
    }
    [[nodiscard]] int columns() const { return DesktopLegendCheck::readyColumnsFor(width()); }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override
    {
        const int n = DesktopLegendCheck::readyColumnsFor(width);
        // Division rounded up: 7 cells in 3 columns give (7 + 2) / 3 = 3 lines, so 90 px. An empty
        // grid gets height 0, and n is at least 1 thanks to the clamp in readyColumnsFor().
        return static_cast<int>((cells_.size() + n - 1) / n) * kReadyRowHeight;
    }
    [[nodiscard]] QSize sizeHint() const override { return { 400, heightForWidth(400) }; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        const int n = columns();
        // The gaps between the columns are taken off before the width is shared. At 600 there are
        // 3 columns, (600 - 24) / 3 = 192 wide, starting at 0, 204 and 408.
        const double cell = (width() - kReadyGap * (n - 1)) / static_cast<double>(n);
        for (qsizetype i = 0; i < cells_.size(); ++i) {
            const int column = static_cast<int>(i % n);
            const int line = static_cast<int>(i / n);
            // The position is rounded from the exact product, not summed from rounded widths, so
            // rounding errors do not build up towards the right edge. Cells fill a line from left
            // to right before the next begins.
            cells_.at(i)->setGeometry(qRound(column * (cell + kReadyGap)),
                line * kReadyRowHeight,
                qRound(cell),
                kReadyRowHeight);
        }
    }

private:
    QList<QWidget *> cells_;
};

// A settled row to check: tick, swatch, code and name with the status line, and "Change".
class SettledRow final : public QWidget {
public:
    SettledRow(const LegendReviewRow &row, std::function<void()> change, QWidget *parent)
        : QWidget(parent)
        , row_(row)
    {
        setObjectName(QStringLiteral("legendCheckSettled"));
        setMinimumHeight(44);
        auto *line = new QHBoxLayout(this);
        // The left margin keeps the status label clear of the tick and the swatch, which
        // paintEvent() draws at 4 and 30; 62 is also where it starts the code.
        line->setContentsMargins(62, 4, 0, 4);
        auto *texts = new QVBoxLayout();
        texts->setSpacing(0);
        status_ = new QLabel(this);
        status_->setObjectName(QStringLiteral("legendCheckStatus"));
        QFont small = status_->font();
        small.setPixelSize(12);
        status_->setFont(small);
        // Reserves the 18 px line above the status in which paintEvent() draws the code and name.
        // The two must change together, or the painted text and the label would overlap.
        texts->addSpacing(18);
        texts->addWidget(status_);
        line->addLayout(texts, 1);
        change_ = link(QString(), this, legendAccentText(parent));
        change_->setObjectName(QStringLiteral("legendCheckChange"));
        connect(change_, &QPushButton::clicked, this, std::move(change));
        line->addWidget(change_);
        retranslate();
    }
    void retranslate()
    {
        const AppLocalizations &l10n = AppLocalizations::of(this);
        // Row indexes count from zero, while the number shown to the user counts from one.
        const int number = row_.index + 1;
        // Being in the kit wins over a custom colour, and what remains is a row settled with a
        // colour from the lists.
        status_->setText(row_.inKit ? l10n.legendScanRowInKit(number)
                : row_.newColor     ? l10n.legendScanRowCustom(number)
                                    : l10n.legendScanRowPicked(number));
        setLegendTextColor(status_, ProjectColorsPalette::of(this).mutedText);
        change_->setText(l10n.legendScanChange());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeData &theme = rolesOf(this);
        const ProjectColorsPalette &palette = ProjectColorsPalette::of(this);
        QPainter painter(this);
        const qreal middle = height() / 2.0;
        paintTick(painter, QRectF(4, middle - 8, 16, 16), row_.willBeAdded(), theme);
        const std::optional<QColor> color = row_.newColor
            ? row_.newColor->color
            : (row_.match ? row_.match->color : std::nullopt);
        paintDot(painter, QRectF(30, middle - 10, 20, 20), color, palette);
        const auto [code, name] = codeAndName(row_);
        paintColorText(painter,
            QRectF(62, 4, width() - 62 - change_->width() - 8, 18),
            code,
            name,
            row_.inKit,
            font(),
            palette);
    }

private:
    LegendReviewRow row_;
    QLabel *status_ = nullptr;
    QPushButton *change_ = nullptr;
};

// The pill of a row already in the kit.
class InKitPill final : public QWidget {
public:
    InKitPill(const LegendReviewRow &row, QWidget *parent)
        : QWidget(parent)
        , color_(row.match ? row.match->color : std::nullopt)
    {
        setObjectName(QStringLiteral("legendCheckInKit"));
        const auto [code, name] = codeAndName(row);
        QStringList parts;
        // Empty parts are left out, so a colour without a name does not leave a trailing space
        // that would widen the pill.
        for (const QString &part : { code, name })
            if (!part.isEmpty())
                parts << part;
        text_ = parts.join(QLatin1Char(' '));
        QFont small = font();
        small.setPixelSize(12);
        setFont(small);
        // Text starts at 28, after the dot, which leaves 12 px behind it: a text 60 wide makes a
        // pill of 100. The small font is also set on the widget, so paintEvent() draws with the
        // font measured here.
        setFixedSize(QFontMetrics(small).horizontalAdvance(text_) + 40, 26);
    }
    [[nodiscard]] const QString &text() const { return text_; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeData &theme = rolesOf(this);
        const ProjectColorsPalette &palette = ProjectColorsPalette::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.scheme.surfaceContainerHighest);
        painter.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
        paintDot(painter, QRectF(10, 7, 12, 12), color_, palette);
        painter.setPen(palette.text);
        painter.drawText(QRectF(28, 0, width() - 34, height()), Qt::AlignVCenter, text_);
    }

private:
    std::optional<QColor> color_;
    QString text_;
};

// The boxes of the open rows stroked over the painted picture.
class RowMarks final : public QWidget {
public:
    explicit RowMarks(QWidget *parent)
        : QWidget(parent)
    {
        // The marks cover the whole picture area, and mouse events have to pass through to what
        // lies below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void set(QList<QRectF> boxes, QRectF painted, QColor color)
    {
        // PhotoSide calls this from both retranslate() and placePicture(), so equal values are
        // dropped here to save a repaint.
        if (boxes == boxes_ && painted == painted_ && color == color_)
            return;
        boxes_ = std::move(boxes);
        painted_ = painted;
        color_ = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(color_, 2));
        painter.setBrush(Qt::NoBrush);
        for (const QRectF &box : std::as_const(boxes_)) {
            // Boxes are fractions of the picture. With the picture painted at (45, 0) and 300 by
            // 600 in size, a box at 0.1, 0.5 with size 0.8 by 0.05 becomes 240 by 30 pixels at
            // (75, 300).
            const QRectF mark(painted_.left() + box.left() * painted_.width(),
                painted_.top() + box.top() * painted_.height(),
                box.width() * painted_.width(),
                box.height() * painted_.height());
            // Half of the 2 px pen, so that the stroke lies within the row's box and does not
            // spill over its neighbours.
            painter.drawRect(mark.adjusted(1, 1, -1, -1));
        }
    }

private:
    QList<QRectF> boxes_;
    QRectF painted_;
    QColor color_;
};

// The place of a row dialog: at most 440 wide, 32 clear of the window, shrinking to its content.
class RowDialogRoute final : public CenteredRoute {
public:
    RowDialogRoute(QWidget *content, const QString &name)
        : CenteredRoute(content,
            desktopDialogOptions(name, /*barrierDismissible=*/true, /*escapeDismisses=*/true),
            kRowDialogMax,
            kDesktopPageDialogMargin)
    {
    }
};

// Takes over the form: it goes into the dialog's frame, or is deleted here when the caller has no
// navigator. An empty result means that no choice was made, and callers then leave the row as it
// is.
QCoro::Task<std::optional<LegendRowChoice>> showRowDialog(
    QWidget *caller, QWidget *form, const QString &routeName)
{
    Navigator *navigator = Navigator::of(caller);
    if (!navigator) {
        delete form;
        co_return std::nullopt;
    }
    RoundedFrame *frame = desktopDialogPanel(form, QStringLiteral("legendRowDialog"));
    co_return co_await navigator->push(
        RouteHandle<LegendRowChoice>(new RowDialogRoute(frame, routeName)));
}

} // namespace

// The photo with the open rows framed, "Crop again", the key and the not-added line.
class DesktopLegendCheck::PhotoSide final : public QWidget {
public:
    PhotoSide(std::function<void()> cropAgain, QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("legendCheckPhotoSide"));
        setAutoFillBackground(true);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(16, 16, 16, 12);
        column->setSpacing(10);
        // The holder has no layout of its own. Picture and marks are positioned by placePicture(),
        // and the marks are created second so that they are stacked above the picture.
        holder_ = new QWidget(this);
        picture_ = new LegendPicturePart(holder_);
        picture_->setFit(PictureFit::contain);
        picture_->setRadius(6);
        marks_ = new RowMarks(holder_);
        column->addWidget(holder_, 1);
        cropAgain_ = legendButton(QStringLiteral("legendCheckCropAgain"), this);
        connect(cropAgain_, &QPushButton::clicked, this, std::move(cropAgain));
        key_ = new QWidget(this);
        auto *keyLine = new QHBoxLayout(key_);
        keyLine->setContentsMargins(0, 0, 0, 0);
        keyFrame_ = new QFrame(key_);
        keyFrame_->setFixedSize(14, 10);
        keyLine->addWidget(keyFrame_);
        keyText_ = new QLabel(key_);
        keyLine->addWidget(keyText_);
        column->addLayout(legendButtonRow(cropAgain_, { key_ }));
        notAdded_ = new QLabel(this);
        notAdded_->setObjectName(QStringLiteral("legendCheckNotAdded"));
        notAdded_->setWordWrap(true);
        column->addWidget(notAdded_);
    }

    void set(const QImage &picture, const LegendReview &review)
    {
        picture_->setPicture(picture);
        // The boxes and the count must be stored before retranslate(), which decides from them
        // whether the key and the not-added line show. placePicture() follows because a new
        // picture may have other proportions.
        boxes_ = DesktopLegendCheck::marksOf(review);
        open_ = review.openCount();
        retranslate();
        placePicture();
    }

    void retranslate()
    {
        const AppLocalizations &l10n = AppLocalizations::of(this);
        const ThemeData &theme = rolesOf(this);
        const ProjectColorsPalette &palette = ProjectColorsPalette::of(this);
        QPalette colors = this->palette();
        colors.setColor(QPalette::Window, theme.scheme.surfaceContainerLow);
        setPalette(colors);
        cropAgain_->setText(l10n.legendScanCropAgain());
        cropAgain_->setStyleSheet(desktopOutlinedButtonStyle(theme.scheme));
        // The key explains the frames, so it depends on the boxes, while the line below depends on
        // the open count. They can differ: an open row without a usable box is counted but has no
        // frame.
        key_->setVisible(!boxes_.isEmpty());
        keyFrame_->setStyleSheet(
            QStringLiteral("QFrame { border: 2px solid %1; }").arg(cssColor(palette.attention)));
        keyText_->setText(l10n.legendScanNeedsCheck());
        setLegendTextColor(keyText_, palette.mutedText);
        notAdded_->setVisible(open_ > 0);
        notAdded_->setText(l10n.legendScanNotAddedCount(open_));
        setLegendTextColor(notAdded_, palette.attention);
        // painted_ may still belong to the previous picture at this point; set() calls
        // placePicture() next, which replaces it.
        marks_->set(boxes_, painted_, palette.attention);
    }

    [[nodiscard]] int markCount() const { return static_cast<int>(boxes_.size()); }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // Qt lets a widget's layout handle a resize before resizeEvent() runs, so holder_ already
        // has its new size here.
        placePicture();
    }

private:
    // The picture fitted whole into the free space and drawn stretched to exactly that size.
    void placePicture()
    {
        const QImage &picture = picture_->picture();
        const QSize space = holder_->size();
        QRect fitted;
        // With a null picture or no space, the rectangle stays empty, and the picture is given no
        // area to draw in.
        if (!picture.isNull() && !space.isEmpty()) {
            // A picture of 1000 by 2000 in a space of 400 by 600 is scaled to 300 by 600 and
            // centred at x 50.
            const QSize size = picture.size().scaled(space, Qt::KeepAspectRatio);
            fitted = QRect(
                QPoint((space.width() - size.width()) / 2, (space.height() - size.height()) / 2),
                size);
        }
        picture_->setGeometry(fitted);
        // The widget now has the picture's proportions up to whole-pixel rounding. Filling it
        // makes the drawn area equal to painted_, so the frames sit on their rows; another fit
        // could leave a thin margin.
        picture_->setFit(PictureFit::fill);
        marks_->setGeometry(holder_->rect());
        // Held in the holder's coordinates, which are those of marks_ too because it covers the
        // whole holder.
        painted_ = QRectF(fitted);
        marks_->set(boxes_, painted_, ProjectColorsPalette::of(this).attention);
    }

    QWidget *holder_ = nullptr;
    LegendPicturePart *picture_ = nullptr;
    RowMarks *marks_ = nullptr;
    QPushButton *cropAgain_ = nullptr;
    QWidget *key_ = nullptr;
    QFrame *keyFrame_ = nullptr;
    QLabel *keyText_ = nullptr;
    QLabel *notAdded_ = nullptr;
    QList<QRectF> boxes_;
    QRectF painted_;
    int open_ = 0;
};

DesktopLegendCheck::DesktopLegendCheck(
    QImage picture, LegendReview review, DesktopLegendCheckActions actions, QWidget *parent)
    : QWidget(parent)
    , picture_(std::move(picture))
    , review_(std::move(review))
    , actions_(std::move(actions))
{
    setObjectName(QStringLiteral("desktopLegendCheck"));
    sides_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
    sides_->setContentsMargins(0, 0, 0, 0);
    sides_->setSpacing(0);
    photo_ = new PhotoSide([this] { actions_.cropAgain(); }, this);
    divider_ = new QWidget(this);
    divider_->setAutoFillBackground(true);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("legendCheckRows"));
    // The list takes the width of the viewport, which makes the labels wrap and ReadyGrid choose
    // its columns, as there is no horizontal scrolling.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sides_->addWidget(photo_);
    sides_->addWidget(divider_);
    sides_->addWidget(scroll_, 1);
    // Needed once here even though the layout already runs left to right: resizeEvent() acts on a
    // change of direction, so without this call the photo and divider would lack their fixed sizes
    // until the first switch.
    placeSides();
    render();
}

DesktopLegendCheck::~DesktopLegendCheck() = default;

int DesktopLegendCheck::readyColumnsFor(int width)
{
    // Whole columns that fit, held between 1 and 4: a width of 150 gives 0 and is raised to 1, 600
    // gives 3, and 1000 gives 5 and is lowered to 4. ReadyGrid divides by the result, so it must
    // not become 0.
    return std::clamp(width / kReadyCellWidth, 1, 4);
}

QList<QRectF> DesktopLegendCheck::marksOf(const LegendReview &review)
{
    QList<QRectF> boxes;
    for (const LegendReviewRow &row : review.rows())
        if (isOpen(row) && hasSize(row.row.box))
            boxes.append(row.row.box);
    return boxes;
}

bool DesktopLegendCheck::isSideBySide() const
{
    // The layout's direction is the one record of the current arrangement; no separate flag has to
    // be kept in step.
    return sides_->direction() == QBoxLayout::LeftToRight;
}

void DesktopLegendCheck::setReview(QImage picture, LegendReview review)
{
    picture_ = std::move(picture);
    review_ = std::move(review);
    render();
}

void DesktopLegendCheck::placeSides()
{
    const bool side = width() >= kSideBySideWidth;
    sides_->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    if (side) {
        // setFixedSize() pins the minimum as well as the maximum, so the minimum height is reset
        // right after it to let the height follow the window. The large maximum also lifts the
        // fixed height left by the stacked arrangement.
        photo_->setFixedSize(kPhotoSideWidth, QWIDGETSIZE_MAX);
        photo_->setMinimumHeight(0);
        divider_->setFixedSize(1, QWIDGETSIZE_MAX);
        divider_->setMinimumHeight(0);
    } else {
        // The width may still be pinned from the side-by-side arrangement, so both limits are
        // released before the height is fixed.
        photo_->setMinimumWidth(0);
        photo_->setMaximumWidth(QWIDGETSIZE_MAX);
        photo_->setFixedHeight(kPhotoSideHeight);
        divider_->setMinimumWidth(0);
        divider_->setMaximumWidth(QWIDGETSIZE_MAX);
        divider_->setFixedHeight(1);
    }
}

void DesktopLegendCheck::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool side = width() >= kSideBySideWidth;
    // Sizes and direction are touched when the width crosses the threshold, not during each step
    // of a resize.
    if (side != isSideBySide())
        placeSides();
}

void DesktopLegendCheck::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange || isThemeChange(event))
        render();
    QWidget::changeEvent(event);
}

// Builds a complete new list and swaps it in, so no row has to be updated in place. The groups
// come in a fixed order: rows to check, ready rows with their correction notes, and rows already
// in the kit; an empty group leaves out its heading too.
void DesktopLegendCheck::render()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const ThemeData &theme = rolesOf(this);
    const ProjectColorsPalette &palette = ProjectColorsPalette::of(this);
    const QColor accent = legendAccentText(this);
    QPalette dividerColors = divider_->palette();
    dividerColors.setColor(QPalette::Window, theme.scheme.outlineVariant);
    divider_->setPalette(dividerColors);
    photo_->set(picture_, review_);

    auto *list = new QWidget();
    list->setObjectName(QStringLiteral("legendCheckList"));
    auto *groups = new QVBoxLayout(list);
    groups->setContentsMargins(20, 4, 20, 16);
    groups->setSpacing(0);

    const QList<LegendReviewRow> toCheck = review_.toCheck();
    if (!toCheck.isEmpty()) {
        // While rows are open, the heading counts those in the attention colour; afterwards it
        // counts all the rows checked, muted. Five rows with two open show 2, and 5 once they are
        // settled.
        const int open = review_.openCount();
        groups->addWidget(open > 0 ? heading(l10n.legendScanCheckThese() + QStringLiteral(" · ")
                                  + QString::number(open),
                              palette.attention,
                              list)
                                   : heading(l10n.legendScanChecked() + QStringLiteral(" · ")
                                           + QString::number(toCheck.size()),
                                       palette.mutedText,
                                       list));
        for (const LegendReviewRow &row : toCheck) {
            // The handlers capture the index by value, since the row belongs to a local copy and
            // review_ may be replaced before a click.
            const int index = row.index;
            if (!isOpen(row)) {
                groups->addWidget(new SettledRow(
                    row, [this, index] { actions_.reopen(index); }, list));
                groups->addWidget(rowLine(list, palette));
                continue;
            }
            auto *open = new QWidget(list);
            open->setObjectName(QStringLiteral("legendCheckOpen"));
            auto *column = new QVBoxLayout(open);
            column->setContentsMargins(0, 8, 0, 10);
            column->setSpacing(6);
            auto *sentenceLine = new QHBoxLayout();
            if (hasSize(row.row.box)) {
                auto *piece = new LegendPicturePart(open);
                piece->setObjectName(QStringLiteral("legendCheckPiece"));
                piece->setPicture(picture_);
                piece->setPart(row.row.box);
                piece->setFit(PictureFit::cover);
                piece->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                piece->setRadius(5);
                piece->setFixedSize(112, 32);
                sentenceLine->addWidget(piece);
            }
            auto *sentence = new QLabel(open);
            sentence->setObjectName(QStringLiteral("legendCheckSentence"));
            sentence->setWordWrap(true);
            // The label reads its text as markup, so text from the legend has to arrive escaped;
            // the plain sentence below is escaped explicitly for that reason.
            sentence->setTextFormat(Qt::RichText);
            setLegendTextColor(sentence, palette.text);
            // These two marks lead to a choice of candidates or typing a code. Any other open row
            // has a code that the lists do not know, and adding it as a custom colour is offered
            // instead.
            const bool unreadable
                = row.row.mark == LegendRowMark::check || row.row.mark == LegendRowMark::notRead;
            const QString read = row.row.read.value_or(QString());
            auto *controls = new DesktopWrapLayout(6, 6);
            if (!unreadable) {
                // Falls back to the raw text when the row has no code, so the sentence can still
                // name what was read.
                const QString code = row.row.code.value_or(read);
                sentence->setText(legendBoldPart(l10n.legendScanCodeNotInLists(code), code));
                auto *custom = chip(open, theme, palette);
                custom->setObjectName(QStringLiteral("legendCheckAddCustom"));
                custom->setText(l10n.legendScanAddAsCustom());
                connect(custom, &QPushButton::clicked, this, [this, index] {
                    openCustomColor(index, QString());
                });
                controls->addWidget(custom);
            } else {
                sentence->setText(read.isEmpty()
                        ? l10n.legendScanRowNotRead(index + 1).toHtmlEscaped()
                        : legendBoldPart(l10n.legendScanRowReads(index + 1, read), read));
                // Each candidate settles the row directly, without a dialog. The candidate is
                // captured by value because the row's list is gone when the click comes.
                for (const QString &candidate : row.row.candidates) {
                    auto *candidateChip
                        = new CandidateChip(candidate, review_.colorOfTyped(candidate), open);
                    connect(candidateChip, &QPushButton::clicked, this, [this, index, candidate] {
                        actions_.settle(index, candidate);
                    });
                    controls->addWidget(candidateChip);
                }
                // Both branches open the same row dialog. Next to candidates it is a quiet link
                // for another code; without them it is the row's one action and gets the chip
                // style.
                if (!row.row.candidates.isEmpty()) {
                    auto *other = link(l10n.legendScanOther() + QStringLiteral("…"), open, accent);
                    other->setObjectName(QStringLiteral("legendCheckOther"));
                    connect(other, &QPushButton::clicked, this, [this, index] { openRow(index); });
                    controls->addWidget(other);
                } else {
                    auto *type = chip(open, theme, palette);
                    type->setObjectName(QStringLiteral("legendCheckTypeCode"));
                    type->setText(l10n.legendScanTypeCode());
                    connect(type, &QPushButton::clicked, this, [this, index] { openRow(index); });
                    controls->addWidget(type);
                }
            }
            sentenceLine->addWidget(sentence, 1);
            column->addLayout(sentenceLine);
            column->addLayout(controls);
            groups->addWidget(open);
            groups->addWidget(rowLine(list, palette));
        }
    }

    const QList<LegendReviewRow> ready = review_.ready();
    if (!ready.isEmpty()) {
        // Counts the ticked rows rather than the whole group, so the heading falls when a row is
        // unticked although the row stays in the grid.
        const auto ticked = std::count_if(
            ready.cbegin(), ready.cend(), [](const LegendReviewRow &row) { return row.ticked; });
        groups->addWidget(
            heading(l10n.legendScanReadyToAdd() + QStringLiteral(" · ") + QString::number(ticked),
                palette.mutedText,
                list));
        auto *grid = new ReadyGrid(list);
        for (const LegendReviewRow &row : ready) {
            auto *cell = new ReadyRow(row, grid);
            const int index = row.index;
            connect(
                cell, &QAbstractButton::clicked, this, [this, index] { actions_.toggle(index); });
            grid->add(cell);
        }
        groups->addWidget(grid);
        // The notes stand below the grid since its cells have a fixed height of one line. A note
        // needs both the text that was read and the match it was corrected to; rows lacking either
        // are skipped before the values are used.
        for (const LegendReviewRow &row : ready) {
            if (row.row.mark != LegendRowMark::corrected || !row.row.read || !row.match)
                continue;
            auto *note = new QLabel(
                l10n.legendScanCorrectedCode(codeOrId(*row.match), *row.row.read), list);
            note->setObjectName(QStringLiteral("legendCheckCorrected"));
            note->setWordWrap(true);
            QFont small = note->font();
            small.setPixelSize(12);
            note->setFont(small);
            setLegendTextColor(note, palette.attention);
            groups->addWidget(note);
        }
    }

    const QList<LegendReviewRow> inKit = review_.alreadyInKit();
    if (!inKit.isEmpty()) {
        groups->addWidget(heading(
            l10n.legendScanAlreadyInKit() + QStringLiteral(" · ") + QString::number(inKit.size()),
            palette.mutedText,
            list));
        auto *pills = new QWidget(list);
        auto *wrap = new DesktopWrapLayout(6, 6, pills);
        wrap->setContentsMargins(0, 0, 0, 0);
        for (const LegendReviewRow &row : inKit)
            wrap->addWidget(new InKitPill(row, pills));
        groups->addWidget(pills);
    }
    // The scroll area stretches a short list to the viewport's height; this takes up the extra
    // space so that the groups stay at the top.
    groups->addStretch(1);

    // Read before the old list is taken out, because the scroll bar's range changes with its
    // widget. Restoring it keeps the user's place when one click rebuilds the list; a value beyond
    // the new range is clamped by the bar.
    const int scrolled = scroll_->verticalScrollBar() ? scroll_->verticalScrollBar()->value() : 0;
    // Retired, not deleted: a theme change reaches render() while Qt walks its widgets, and a
    // row's click may be what set it off.
    retireWidget(scroll_->takeWidget());
    // The area becomes the owner of the list. setWidget() deletes a widget that the area still
    // holds, so the old one has to be taken out before this call.
    scroll_->setWidget(list);
    list_ = list;
    groups_ = groups;
    scroll_->verticalScrollBar()->setValue(scrolled);
}

void DesktopLegendCheck::openRow(int index)
{
    // An index the review no longer knows opens nothing. The row is then copied into the
    // coroutine, as the pointer leads into review_, which can be replaced while the dialog is
    // open.
    const LegendReviewRow *row = review_.rowAt(index);
    if (!row)
        return;
    // The lambda captures nothing and gets all it needs as parameters: these are copied into the
    // coroutine's frame, while captures would die with the lambda object at the end of openRow().
    auto opening = [](QPointer<DesktopLegendCheck> self, LegendReviewRow row) -> QCoro::Task<> {
        // A QCoro task starts running at once, so the page is still alive here and self needs no
        // test until after the first co_await.
        auto *form = new LegendRowSheet(self->picture_, row, self->review_, /*handle=*/false);
        const std::optional<LegendRowChoice> choice
            = co_await showRowDialog(self, form, QStringLiteral("Legend Row"));
        // The page may have been destroyed while the dialog was open, which clears the QPointer;
        // an empty choice means that the dialog was dismissed.
        if (!self || !choice)
            co_return;
        // A request for a custom colour is not a final answer: it opens the second dialog with the
        // code typed so far, and that one calls apply() itself.
        if (const auto *ask = std::get_if<LegendRowAskCustom>(&*choice))
            self->openCustomColor(row.index, ask->code);
        else
            self->apply(row.index, *choice);
    };
    // Dropping the task does not cancel it; the coroutine keeps itself alive until the dialog
    // closes.
    [[maybe_unused]] auto running = opening(QPointer(this), *row);
}

void DesktopLegendCheck::openCustomColor(int index, const QString &code)
{
    const LegendReviewRow *row = review_.rowAt(index);
    if (!row)
        return;
    // Same pattern as openRow(), with the code taken by value as well: the reference given to
    // openCustomColor() may point into the first dialog's choice, which is gone once that
    // coroutine finishes.
    auto opening =
        [](QPointer<DesktopLegendCheck> self, LegendReviewRow row, QString code) -> QCoro::Task<> {
        auto *form = new LegendCustomColorSheet(
            self->picture_, row, self->review_, std::move(code), /*handle=*/false);
        const std::optional<LegendRowChoice> choice
            = co_await showRowDialog(self, form, QStringLiteral("Legend Custom Color"));
        if (!self || !choice)
            co_return;
        self->apply(row.index, *choice);
    };
    [[maybe_unused]] auto running = opening(QPointer(this), *row, code);
}

void DesktopLegendCheck::apply(int index, const LegendRowChoice &choice)
{
    // Both dialogs end here. The choice is turned into a call of one of the page's actions, so
    // review_ is not changed by this class itself.
    applyLegendRowChoice(
        choice, index, actions_.settle, actions_.settleWithNewColor, actions_.reopen);
}

} // namespace mosalo
