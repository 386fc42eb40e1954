/*
 * Shows a project's cover image in a 4:3 box that is also the place to choose one. The editor's
 * image state and working copy decide one of three looks: empty with a prompt, uploading with a
 * spinner, or the cover with its buttons. Both signals lead to `render()`, which stores the look,
 * shows the matching children and asks for a repaint; painting and mouse handling then go by the
 * stored look. The slot never writes to the editor itself: clicks run the callbacks given at
 * construction. Text, font, size and look changes all end in `placeChildren()`, because the
 * children are placed by hand, without a layout on the slot.
 */
#include "desktop/projects/editor/desktop_project_image_slot.h"

#include "desktop/widgets/desktop_gate.h"
#include "l10n/texts/desktop_projects_texts.h"
#include "pages/projects/project_editor_controller.h"
#include "styles/icon_codes.h"
#include "styles/roles_of.h"
#include "styles/theme_style_sheet.h"
#include "widgets/icon.h"
#include "widgets/localized_texts.h"
#include "widgets/photo_thumbnails.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace mosalo {

namespace {
// Both the margin kept free around the picture and the width of the drag outline drawn in it, so
// the outline doesn't cover the picture.
constexpr int kBorder = 2;
constexpr int kSlotRadius = 10;
constexpr int kButtonInset = 8;
constexpr int kButtonSpacing = 6;
constexpr int kIconSize = 28;
constexpr int kSpinnerSize = 28;
constexpr int kDefaultWidth = 280;

// The whole slot's height for a width: 4:3.
int fourThirds(int width)
{
    // Multiplies before dividing, since 3 / 4 alone is 0 in integers. The result rounds down: 280
    // gives 210, and 281 gives 210 too.
    return width * 3 / 4;
}

// A colour of `tint` laid over `base` at `amount`, kept opaque so that it reads on any photo.
QColor over(const QColor &base, const QColor &tint, double amount)
{
    // Mixes each channel on its own: base 0.9 and tint 0.2 at 0.14 give 0.774 + 0.028 = 0.802.
    // Alpha isn't passed, so it stays at its default of 1.
    return QColor::fromRgbF(static_cast<float>(base.redF() * (1 - amount) + tint.redF() * amount),
        static_cast<float>(base.greenF() * (1 - amount) + tint.greenF() * amount),
        static_cast<float>(base.blueF() * (1 - amount) + tint.blueF() * amount));
}

} // namespace

// The editor and the thumbnails are kept by reference, so both must outlive the slot. The children
// have to exist before the texts, the theme or the first render touch them.
DesktopProjectImageSlot::DesktopProjectImageSlot(
    ProjectEditorController &editor, PhotoThumbnails &covers, Actions actions, QWidget *parent)
    : QWidget(parent)
    , editor_(editor)
    , covers_(covers)
    , actions_(std::move(actions))
{
    setObjectName(QStringLiteral("projectEditorImageSlot"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Lets a parent layout ask `heightForWidth()`, which keeps the shape at 4:3 as the width
    // changes.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    buildChildren();
    retranslate();
    applyTheme();
    connect(&editor_.imageEditState(), &ReplayingValueBase::changed, this, [this] { render(); });
    connect(&editor_.editedProject(), &ReplayingValueBase::changed, this, [this] { render(); });
    // Thumbnails of other addresses are ignored; only news about the cover on show causes a
    // repaint, which then fetches the pixmap again.
    connect(&covers_, &PhotoThumbnails::changed, this, [this](const QString &url) {
        if (look_ == Look::cover && url == coverUrl())
            update();
    });
    // The connections only report later changes, so the state held now is taken over here.
    render();
}

void DesktopProjectImageSlot::buildChildren()
{
    emptyBox_ = new QWidget(this);
    // Lets presses on the icon and the labels fall through to the slot, which handles the click
    // for its whole area.
    emptyBox_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *column = new QVBoxLayout(emptyBox_);
    column->setContentsMargins(16, 0, 16, 0);
    column->setSpacing(0);
    column->addStretch(1);
    emptyIcon_ = new Icon(Icons::addPhoto, QColor(), kIconSize, emptyBox_);
    column->addWidget(emptyIcon_, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    setImage_ = new QLabel(emptyBox_);
    setImage_->setObjectName(QStringLiteral("projectEditorImageSetImage"));
    setImage_->setAlignment(Qt::AlignCenter);
    column->addWidget(setImage_);
    column->addSpacing(4);
    hint_ = new QLabel(emptyBox_);
    hint_->setObjectName(QStringLiteral("projectEditorImageHint"));
    hint_->setAlignment(Qt::AlignCenter);
    hint_->setWordWrap(true);
    column->addWidget(hint_);
    column->addStretch(1);

    // The spinner and the buttons are children of the slot, not of `emptyBox_`, as they show while
    // that box is hidden.
    spinner_ = new DesktopButtonSpinner(kSpinnerSize, 3, this);
    spinner_->setObjectName(QStringLiteral("projectEditorImageSpinner"));

    crop_ = new QPushButton(this);
    crop_->setObjectName(QStringLiteral("projectEditorImageCrop"));
    change_ = new QPushButton(this);
    change_->setObjectName(QStringLiteral("projectEditorImageChange"));
    for (QPushButton *button : { crop_, change_ }) {
        button->setCursor(Qt::PointingHandCursor);
        // Reachable by the Tab key, but a mouse click doesn't move the keyboard focus here.
        button->setFocusPolicy(Qt::TabFocus);
    }
    connect(crop_, &QPushButton::clicked, this, [this] {
        if (actions_.crop)
            actions_.crop();
    });
    connect(change_, &QPushButton::clicked, this, [this] {
        if (actions_.pick)
            actions_.pick();
    });
}

void DesktopProjectImageSlot::retranslate()
{
    const DesktopProjectsTexts &l10n = DesktopProjectsTexts::of(this);
    setImage_->setText(l10n.setImage());
    hint_->setText(dropOrPasteHint(l10n));
    crop_->setText(l10n.kitCheckCrop());
    change_->setText(l10n.change());
    // New texts change the buttons' size hints, so their places are worked out again.
    placeChildren();
}

void DesktopProjectImageSlot::applyTheme()
{
    const ThemeData &t = rolesOf(this);
    const ColorScheme &s = t.scheme;
    emptyIcon_->setColor(s.outline);
    // The labels' colours come from the program's style sheet, by their object names.
    setImage_->setFont(t.text.bodyMedium.withWeight(QFont::Medium).font());
    hint_->setFont(t.text.bodySmall.font());
    const QColor tonal = over(s.surfaceContainerHigh, s.primary, 0.14);
    const QString button = QStringLiteral(
        "QPushButton { background: %1; color: %2; border: none; border-radius: 8px; "
        "padding: 4px 10px; font-weight: 500; }"
        "QPushButton:hover { background: %3; }")
                               .arg(cssColor(tonal),
                                   cssColor(s.primary),
                                   cssColor(over(s.surfaceContainerHigh, s.primary, 0.22)));
    for (QPushButton *b : { crop_, change_ }) {
        b->setFont(t.text.bodySmall.withWeight(QFont::Medium).font());
        b->setStyleSheet(button);
    }
    placeChildren();
    update();
}

QString DesktopProjectImageSlot::coverUrl() const
{
    // No address and an empty address both come back as an empty string, which `render()` treats
    // as no cover.
    return editor_.edited()->imageUrl.value_or(QString());
}

// Picks the look from the editor and brings children, cursor and painting in line with it. Does
// nothing once the editor is closed, so the last look stays.
void DesktopProjectImageSlot::render()
{
    if (editor_.isClosed())
        return;
    const ProjectImageEditState state = editor_.imageEditState().value();
    if (state == ProjectImageEditState::imageUploading)
        look_ = Look::uploading;
    else if (state == ProjectImageEditState::imageSet && !coverUrl().isEmpty())
        look_ = Look::cover;
    else
        look_ = Look::empty;
    emptyBox_->setVisible(look_ == Look::empty);
    spinner_->setVisible(look_ == Look::uploading);
    change_->setVisible(look_ == Look::cover);
    // Cropping needs both callbacks as well as a yes from `cropOffered`, which is asked anew on
    // each render and not in between.
    crop_->setVisible(
        look_ == Look::cover && actions_.crop && actions_.cropOffered && actions_.cropOffered());
    setCursor(look_ == Look::empty ? Qt::PointingHandCursor : Qt::ArrowCursor);
    placeChildren();
    update();
}

void DesktopProjectImageSlot::setDragging(bool dragging)
{
    if (dragging_ == dragging)
        return;
    dragging_ = dragging;
    update();
}

int DesktopProjectImageSlot::heightForWidth(int width) const
{
    return fourThirds(width);
}

QSize DesktopProjectImageSlot::sizeHint() const
{
    return { kDefaultWidth, fourThirds(kDefaultWidth) };
}

QSize DesktopProjectImageSlot::minimumSizeHint() const
{
    return { 120, fourThirds(120) };
}

QRect DesktopProjectImageSlot::pictureRect() const
{
    return rect().adjusted(kBorder, kBorder, -kBorder, -kBorder);
}

// Places the children inside the picture area, with the buttons lined up from the bottom right
// corner leftwards. It reads which buttons are hidden, so it has to run after their visibility is
// set.
void DesktopProjectImageSlot::placeChildren()
{
    const QRect inner = pictureRect();
    emptyBox_->setGeometry(inner);
    spinner_->move(inner.center() - QPoint(kSpinnerSize / 2, kSpinnerSize / 2));
    // `QRect::right()` is the last pixel inside, hence the + 1. In a slot 280 wide the inner area
    // ends at 278, so the first button ends at 270.
    int right = inner.right() + 1 - kButtonInset;
    const int bottom = inner.bottom() + 1 - kButtonInset;
    for (QPushButton *button : { change_, crop_ }) {
        // Tests the explicit hidden flag rather than `isVisible()`, which is false for every child
        // until the slot itself is on screen.
        if (button->isHidden())
            continue;
        const QSize size = button->sizeHint();
        button->setGeometry(
            right - size.width(), bottom - size.height(), size.width(), size.height());
        // With `change_` 70 wide and ending at 270, `crop_` ends at 194, leaving the gap of 6.
        right -= size.width() + kButtonSpacing;
    }
}

void DesktopProjectImageSlot::resizeEvent(QResizeEvent *event)
{
    placeChildren();
    QWidget::resizeEvent(event);
}

void DesktopProjectImageSlot::paintEvent(QPaintEvent *)
{
    const ColorScheme &s = rolesOf(this).scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so moving in by 1 keeps the outline, 2 wide, within the
    // widget.
    const QRectF outer = QRectF(rect()).adjusted(1, 1, -1, -1);
    const QRectF inner = QRectF(pictureRect());
    QPainterPath clip;
    // The corner radius shrinks by the margin, 10 to 8, so that the inner corners run parallel to
    // the outline's.
    clip.addRoundedRect(inner, kSlotRadius - kBorder, kSlotRadius - kBorder);
    switch (look_) {
    case Look::uploading:
        painter.fillPath(clip, s.surfaceContainerHighest);
        break;
    case Look::cover: {
        painter.fillPath(clip, s.surfaceContainerHighest);
        const PhotoThumbnails::Image cover
            = covers_.thumbnail(coverUrl(), inner.size().toSize(), devicePixelRatioF());
        // With neither a pixmap nor a failure only the background shows; a later `changed` signal
        // for this address repaints.
        if (!cover.pixmap.isNull()) {
            painter.save();
            painter.setClipPath(clip);
            // The pixmap covers the box already (a stand-in of another size is scaled to it).
            const QSizeF shown = cover.pixmap.deviceIndependentSize();
            // The larger ratio fills the box and lets the other side overflow into the clip. An
            // inner box of 276 x 206 with a pixmap of 138 x 206 gives 2 and 1, so it is drawn at
            // 276 x 412. A ratio below 1 is raised to 1: larger pixmaps are centred and cut, not
            // shrunk.
            const double scale
                = std::max(inner.width() / shown.width(), inner.height() / shown.height());
            const QSizeF drawn = shown * std::max(scale, 1.0);
            // The target is in logical units, but the source rectangle is in the pixmap's own
            // pixels, so it takes `size()` and not `shown`.
            painter.drawPixmap(QRectF(inner.center().x() - drawn.width() / 2,
                                   inner.center().y() - drawn.height() / 2,
                                   drawn.width(),
                                   drawn.height()),
                cover.pixmap,
                QRectF(QPointF(0, 0), cover.pixmap.size()));
            // Drops the clip, which would otherwise cut off the drag outline lying outside the
            // picture.
            painter.restore();
        } else if (cover.status == PhotoThumbnails::Status::failed) {
            const double side = kIconSize;
            Icon::paint(painter,
                QRectF(inner.center().x() - side / 2, inner.center().y() - side / 2, side, side),
                Icons::image,
                s.outline);
        }
        break;
    }
    case Look::empty:
        painter.fillPath(clip, s.surfaceContainer);
        painter.setPen(QPen(s.outlineVariant, 1));
        painter.drawPath(clip);
        break;
    }
    // Drawn last and for every look, so the outline lies on top of the picture.
    if (dragging_) {
        painter.setPen(QPen(s.primary, kBorder));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(outer, kSlotRadius, kSlotRadius);
    }
}

void DesktopProjectImageSlot::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press keeps it from going on to the parent widget. The action itself waits for
    // the release.
    if (event->button() == Qt::LeftButton && look_ == Look::empty) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void DesktopProjectImageSlot::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the slot picks nothing, so a press can be called off by moving away. With
    // a cover or an upload on show, the slot's own area doesn't react.
    if (event->button() == Qt::LeftButton && look_ == Look::empty && rect().contains(event->pos())
        && actions_.pick) {
        event->accept();
        actions_.pick();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void DesktopProjectImageSlot::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    if (isThemeChange(event))
        applyTheme();
    QWidget::changeEvent(event);
}

} // namespace mosalo
