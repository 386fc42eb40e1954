/*
 * Leads the user through scanning a legend in one dialog: pick a photo, crop it, wait for the
 * reading, then check the rows or deal with a failure. The scan's state lives in scan_; the steps
 * call back into it, and each stateChanged makes render() set the header and keep, update or
 * replace the body to match. Decoding, cutting, pasting and adding run in coroutines that check
 * whether their widget still exists when they resume. showDesktopLegendScan() puts the dialog on a
 * route, which asks it for its geometry.
 */
#include "desktop/legend_scan/desktop_legend_scan_dialog.h"

#include "desktop/legend_scan/desktop_legend_check.h"
#include "desktop/legend_scan/desktop_legend_parts.h"
#include "desktop/widgets/desktop_page_routes.h"
#include "l10n/app_localizations.h"
#include "pages/legend_scan/legend_review.h"
#include "pages/legend_scan/legend_scan_cubit.h"
#include "pages/legend_scan/views/legend_crop_editor.h"
#include "pages/legend_scan/views/legend_failure_info.h"
#include "services/legend_scan/legend_scan_api.h"
#include "styles/icon_codes.h"
#include "styles/roles_of.h"
#include "styles/theme_data.h"
#include "styles/theme_style_sheet.h"
#include "utils/logger.h"
#include "widgets/icon.h"
#include "widgets/image_drop_target.h"
#include "widgets/legend_views.h"
#include "widgets/navigator.h"
#include "widgets/project_colors_palette.h"
#include "widgets/rounded_frame.h"

#include <QCoro/QCoroFuture>
#include <QEvent>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

namespace mosalo {

namespace {

constexpr QRgb kDarkPanel = 0xFF121214;
// The panel's colour with alpha 0x8C, 140 of 255 or about 55 percent. It has to go through
// QColor::fromRgba(), as the QColor(QRgb) constructor ignores the alpha.
constexpr QRgb kDarkVeil = 0x8C121214;
constexpr QRgb kLightHint = 0xFFE6E6EA;
// Least header widths, margins left out, at which the stepper is shown: the first beside the close
// button alone, the second beside Cancel and Add.
constexpr int kStepperOneAction = 560;
constexpr int kStepperTwoActions = 800;
// The least header height geometryIn() reckons with when it limits the dialog's height; the header
// itself is not held to it.
constexpr int kHeaderHeight = 64;

// Labels made here wrap, so a caller that wants a single line has to turn that off, as the
// header's title does. The size is in pixels, and the colour is left to setLegendTextColor().
QLabel *textLabel(int size, bool bold, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(size);
    if (bold)
        font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

// The step numbers in the header: photo, crop, check, joined by short lines.
class Stepper final : public QWidget {
public:
    explicit Stepper(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("legendScanStepper"));
        // Maximum makes the hint the widest the stepper gets while a layout may still squeeze it,
        // which paintEvent() answers by scaling down.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }
    void set(int current, QStringList labels)
    {
        current_ = current;
        labels_ = std::move(labels);
        // New labels change the size hint, so the layout has to be told; update() alone would
        // repaint in the old space.
        updateGeometry();
        update();
    }
    // Adds up what paintEvent() walks through: 18 for a circle, 6 behind it and the label for each
    // step, then two joins of 32 (a 16 px line with 8 on both sides), as for three steps. Labels
    // 40, 30 and 50 wide give 72 + 120 + 64 = 256. The labels are measured in the heavier weight,
    // so the hint is the same whichever step is current.
    [[nodiscard]] QSize sizeHint() const override
    {
        const QFontMetrics metrics(labelFont(true));
        int width = 0;
        for (const QString &label : labels_)
            width += 18 + 6 + metrics.horizontalAdvance(label);
        width += 2 * (kLine + 2 * kGap);
        return { width, 24 };
    }
    // No least width, so that a narrow header can squeeze the stepper instead of being widened by
    // it.
    [[nodiscard]] QSize minimumSizeHint() const override { return { 0, 24 }; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeData &theme = rolesOf(this);
        const ProjectColorsPalette &palette = ProjectColorsPalette::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Shrinks to fit, never grows.
        const qreal scale = std::min(1.0, width() / qreal(std::max(1, sizeHint().width())));
        painter.scale(scale, scale);
        qreal x = 0;
        // The painter is scaled, so device lengths are divided by the scale: at 0.5 a height of 24
        // spans 48 units and the middle is 24, which lands on device pixel 12.
        const qreal middle = height() / 2.0 / scale;
        // Steps count from 1 while labels_ counts from 0. The current step gets a filled circle
        // with its number, earlier ones a check mark, later ones an outlined number.
        for (int step = 1; step <= labels_.size(); ++step) {
            const QRectF circle(x, middle - 9, 18, 18);
            QFont numberFont = labelFont(true);
            numberFont.setPixelSize(11);
            painter.setFont(numberFont);
            if (step == current_) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(QColor::fromRgba(kLegendMarkColor));
                painter.drawEllipse(circle);
                painter.setPen(Qt::white);
                painter.drawText(circle, Qt::AlignCenter, QString::number(step));
            } else if (step < current_) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(theme.scheme.surfaceContainerHighest);
                painter.drawEllipse(circle);
                Icon::paint(painter, circle.adjusted(3, 3, -3, -3), Icons::check, palette.text);
            } else {
                painter.setPen(QPen(theme.scheme.outline, 1));
                painter.setBrush(Qt::NoBrush);
                // Pulled in by half the pen's width, so that the 1 px ring keeps to the same 18 px
                // as the filled circles.
                painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
                painter.setPen(palette.mutedText);
                painter.drawText(circle, Qt::AlignCenter, QString::number(step));
            }
            // 18 for the circle and 6 for the gap. These advances must stay in line with
            // sizeHint(), or the last label is cut off or the scale comes out wrong.
            x += 24;
            const QFont font = labelFont(step == current_);
            painter.setFont(font);
            painter.setPen(step == current_ ? palette.text : palette.mutedText);
            const QString &label = labels_.at(step - 1);
            const qreal labelWidth = QFontMetricsF(font).horizontalAdvance(label);
            // The spare pixel leaves room for rounding at the end of the label.
            painter.drawText(QRectF(x, 0, labelWidth + 1, height() / scale),
                Qt::AlignVCenter | Qt::AlignLeft,
                label);
            x += labelWidth;
            if (step < labels_.size()) {
                painter.setPen(QPen(theme.scheme.outline, 1));
                painter.drawLine(QPointF(x + kGap, middle), QPointF(x + kGap + kLine, middle));
                x += kLine + 2 * kGap;
            }
        }
    }

private:
    static constexpr int kLine = 16;
    static constexpr int kGap = 8;

    [[nodiscard]] QFont labelFont(bool current) const
    {
        QFont font = this->font();
        font.setPixelSize(13);
        font.setWeight(current ? QFont::DemiBold : QFont::Normal);
        return font;
    }

    int current_ = 1;
    QStringList labels_;
};

// The bar under a step: a top line, an optional leading view and the actions at the end.
QWidget *stepBar(QWidget *leading, const QList<QWidget *> &actions, QWidget *parent)
{
    auto *bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("legendScanStepBar"));
    auto *column = new QVBoxLayout(bar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *line = new QWidget(bar);
    // A plain QWidget draws nothing of its own, so the line shows only through its filled
    // background. paintDividers() finds it by this name and gives it the colour.
    line->setObjectName(QStringLiteral("legendScanDivider"));
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    column->addWidget(line);
    column->addLayout(legendButtonRow(leading, actions, QMargins(16, 10, 16, 10), 8));
    return bar;
}

// Searches the whole tree below root, so a call on the dialog also reaches the lines inside the
// current step. A line made later needs another call, so the steps and renderBody() call this once
// their widgets exist.
void paintDividers(QWidget *root, const QColor &color)
{
    for (QWidget *line : root->findChildren<QWidget *>(QStringLiteral("legendScanDivider"))) {
        QPalette palette = line->palette();
        palette.setColor(QPalette::Window, color);
        line->setPalette(palette);
    }
}

// The drop zone's look: a dashed rounded outline, tinted while files hover.
class DropZone final : public QWidget {
public:
    explicit DropZone(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("legendScanDropZone"));
        setMinimumHeight(232);
    }
    void setDragging(bool dragging)
    {
        dragging_ = dragging;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeData &theme = rolesOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The pen is centred on its path, so the box is pulled in by half the width (1 px while
        // dragging, 0.75 otherwise) to keep the outline inside the widget.
        const qreal width = dragging_ ? 2 : 1.5;
        const QRectF box = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
        // The fill goes first, so that the dashes are drawn over it.
        if (dragging_) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(ProjectColorsPalette::of(this).highlightFill);
            painter.drawRoundedRect(box, 10, 10);
        }
        paintDashedOutline(painter,
            box,
            10,
            dragging_ ? theme.scheme.primary : theme.scheme.outline,
            width,
            6,
            10);
    }

private:
    bool dragging_ = false;
};

// A circle in the accent tint with an icon in the legend accent.
class IconDisc final : public QWidget {
public:
    IconDisc(char16_t icon, QWidget *parent)
        : QWidget(parent)
        , icon_(icon)
    {
        setFixedSize(48, 48);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ProjectColorsPalette::of(this).highlightFill);
        painter.drawEllipse(rect());
        // 12 off each side of the 48 px disc leaves a 24 px icon.
        Icon::paint(
            painter, QRectF(rect()).adjusted(12, 12, -12, -12), icon_, legendAccentText(this));
    }

private:
    char16_t icon_;
};

// Step 1: the drop zone with "Choose a file…", three tips and the note.
class PhotoStep final : public QScrollArea {
public:
    // Builds the labels and buttons without texts and leaves those to retranslate() at the end, so
    // that a change of language or theme goes through the same code. The message is fixed for the
    // life of the step: showing another one takes a new PhotoStep.
    PhotoStep(QString message,
        std::function<void()> choose,
        std::function<void(const QString &)> picked,
        QWidget *parent)
        : QScrollArea(parent)
        , message_(std::move(message))
    {
        setObjectName(QStringLiteral("legendScanPhotoStep"));
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        auto *content = new QWidget(this);
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(24, 20, 24, 20);
        column->setSpacing(16);

        zone_ = new DropZone(content);
        auto *zoneColumn = new QVBoxLayout(zone_);
        zoneColumn->setContentsMargins(20, 20, 20, 20);
        zoneColumn->setSpacing(8);
        zoneColumn->addStretch(1);
        zoneColumn->addWidget(new IconDisc(Icons::fileUpload, zone_), 0, Qt::AlignHCenter);
        dropHere_ = textLabel(15, true, zone_);
        dropHere_->setAlignment(Qt::AlignCenter);
        zoneColumn->addWidget(dropHere_);
        orPaste_ = textLabel(13, false, zone_);
        orPaste_->setAlignment(Qt::AlignCenter);
        zoneColumn->addWidget(orPaste_);
        chooseButton_ = legendButton(QStringLiteral("legendScanChooseFile"), zone_);
        connect(chooseButton_, &QPushButton::clicked, this, std::move(choose));
        zoneColumn->addWidget(chooseButton_, 0, Qt::AlignHCenter);
        messageLabel_ = textLabel(13, true, zone_);
        messageLabel_->setObjectName(QStringLiteral("legendScanMessage"));
        messageLabel_->setAlignment(Qt::AlignCenter);
        zoneColumn->addWidget(messageLabel_);
        zoneColumn->addStretch(1);
        // The drop target holds the zone and reports files and hovering. Of several dropped files
        // only the first is used, and an empty list is ignored.
        auto *target = new ImageDropTarget(
            [picked = std::move(picked)](const QStringList &files) {
                if (!files.isEmpty())
                    picked(files.first());
            },
            zone_,
            content);
        target->setObjectName(QStringLiteral("legendScanDropTarget"));
        connect(target, &ImageDropTarget::draggingChanged, this, [this](bool dragging) {
            zone_->setDragging(dragging);
        });
        column->addWidget(target);

        auto *tips = new QHBoxLayout();
        tips->setSpacing(16);
        // Stretch factor 1 gives the three tips equal shares of the width; the stretch under each
        // one keeps short texts at the top.
        for (int i = 0; i < 3; ++i) {
            auto *tip = new QVBoxLayout();
            tip->setSpacing(4);
            tipTitles_[i] = textLabel(13, true, content);
            tipTexts_[i] = textLabel(12, false, content);
            tip->addWidget(tipTitles_[i]);
            tip->addWidget(tipTexts_[i]);
            tip->addStretch(1);
            tips->addLayout(tip, 1);
        }
        column->addLayout(tips);
        auto *line = new QWidget(content);
        line->setObjectName(QStringLiteral("legendScanDivider"));
        line->setFixedHeight(1);
        line->setAutoFillBackground(true);
        column->addWidget(line);
        note_ = textLabel(12, false, content);
        note_->setObjectName(QStringLiteral("legendScanNote"));
        column->addWidget(note_);
        column->addStretch(1);
        setWidget(content);
        retranslate();
    }

    void retranslate()
    {
        const AppLocalizations &l10n = AppLocalizations::of(this);
        const ThemeData &theme = rolesOf(this);
        const ProjectColorsPalette &palette = ProjectColorsPalette::of(this);
        dropHere_->setText(l10n.legendScanDropHere());
        setLegendTextColor(dropHere_, palette.text);
        orPaste_->setText(l10n.legendScanOrPaste(pasteShortcutText()));
        setLegendTextColor(orPaste_, palette.mutedText);
        chooseButton_->setText(l10n.legendScanChooseFile());
        chooseButton_->setStyleSheet(desktopOutlinedButtonStyle(theme.scheme));
        messageLabel_->setText(message_);
        // Without a message the label is hidden, so that it takes no room in the zone's column.
        messageLabel_->setVisible(!message_.isEmpty());
        setLegendTextColor(messageLabel_, palette.attention);
        const QString titles[] = { l10n.legendScanDesktopTipLegendTitle(),
            l10n.legendScanDesktopTipUprightTitle(),
            l10n.legendScanDesktopTipGlareTitle() };
        const QString texts[] = { l10n.legendScanDesktopTipLegendText(),
            l10n.legendScanDesktopTipUprightText(),
            l10n.legendScanDesktopTipGlareText() };
        for (int i = 0; i < 3; ++i) {
            tipTitles_[i]->setText(titles[i]);
            setLegendTextColor(tipTitles_[i], palette.text);
            tipTexts_[i]->setText(texts[i]);
            setLegendTextColor(tipTexts_[i], palette.mutedText);
        }
        note_->setText(
            l10n.legendScanPhotoNote() + QLatin1Char(' ') + l10n.legendScanDesktopNoPhoto());
        setLegendTextColor(note_, palette.mutedText);
        paintDividers(this, theme.scheme.outlineVariant);
    }

private:
    QString message_;
    DropZone *zone_ = nullptr;
    QLabel *dropHere_ = nullptr;
    QLabel *orPaste_ = nullptr;
    QPushButton *chooseButton_ = nullptr;
    QLabel *messageLabel_ = nullptr;
    QLabel *tipTitles_[3] = {};
    QLabel *tipTexts_[3] = {};
    QLabel *note_ = nullptr;
};

// A panel in a fixed colour (the dark steps look the same in both themes).
QWidget *panel(const QColor &color, QWidget *parent)
{
    auto *view = new QWidget(parent);
    // A palette alone paints nothing on a plain widget. With this flag Qt fills it with the Window
    // colour, which may be partly transparent, as for the veil.
    view->setAutoFillBackground(true);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, color);
    view->setPalette(palette);
    return view;
}

// Runs on a worker thread, called from CropStep::decode(), so it must not touch widgets. Auto
// transform applies the orientation stored in the file, so that a photo saved sideways comes out
// upright. A file that can't be read gives a null image, which the caller has to test for.
QImage decodePhoto(const QString &file)
{
    QImageReader reader(file);
    reader.setAutoTransform(true);
    return reader.read();
}

// Step 2: the crop editor on a near-black panel with the hint, then turn, "Choose another
// photo" and "Read colors". It owns its crop controller.
class CropStep final : public QWidget {
public:
    // Wires the editor, the buttons and the crop controller together, sets their first texts and
    // enabled state, and starts decoding the photo last. The editor can be on screen before there
    // is a picture; decode() gives that to the controller when it is ready.
    CropStep(QString photo,
        std::function<void()> retake,
        std::function<void(QImage)> read,
        std::function<void()> unreadable,
        QWidget *parent)
        : QWidget(parent)
        , controller_(new LegendCropController(this))
        , retake_(std::move(retake))
        , read_(std::move(read))
        , unreadable_(std::move(unreadable))
    {
        setObjectName(QStringLiteral("legendScanCropStep"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto *dark = panel(QColor::fromRgba(kDarkPanel), this);
        auto *darkColumn = new QVBoxLayout(dark);
        darkColumn->setContentsMargins(0, 0, 0, 12);
        editor_ = new LegendCropEditor(controller_, dark);
        darkColumn->addWidget(editor_, 1);
        hint_ = textLabel(13, false, dark);
        hint_->setAlignment(Qt::AlignCenter);
        // Two lines of text and 4 px more: at a line spacing of 17 that is 38. Without the limit
        // the wrapped hint could take height from the editor.
        hint_->setMaximumHeight(2 * hint_->fontMetrics().lineSpacing() + 4);
        setLegendTextColor(hint_, QColor::fromRgba(kLightHint));
        darkColumn->addWidget(hint_);
        column->addWidget(dark, 1);

        turn_ = new QToolButton(this);
        turn_->setObjectName(QStringLiteral("legendScanTurn"));
        turn_->setCursor(Qt::PointingHandCursor);
        connect(turn_, &QToolButton::clicked, controller_, &LegendCropController::turn);
        another_ = legendButton(QStringLiteral("legendScanChooseAnother"), this);
        connect(another_, &QPushButton::clicked, this, [this] { retake_(); });
        readButton_ = legendButton(QStringLiteral("legendScanReadColors"), this);
        connect(readButton_, &QPushButton::clicked, this, [this] { readNow(); });
        column->addWidget(stepBar(turn_, { another_, readButton_ }, this));
        connect(controller_, &LegendCropController::cuttingChanged, this, [this] { follow(); });
        retranslate();
        follow();
        decode(std::move(photo));
    }
    // Runs while the controller still exists: as a child it is deleted only afterwards, by the
    // base class destructors.
    ~CropStep() override { controller_->dispose(); }

    [[nodiscard]] LegendCropController &controller() const { return *controller_; }

    void retranslate()
    {
        const AppLocalizations &l10n = AppLocalizations::of(this);
        const ThemeData &theme = rolesOf(this);
        hint_->setText(l10n.legendScanCropHint());
        turn_->setToolTip(l10n.legendScanTurn());
        turn_->setIcon(Icon::icon(Icons::rotateRight, theme.scheme.onSurface, 20));
        turn_->setStyleSheet(desktopOutlinedButtonStyle(theme.scheme));
        another_->setText(l10n.legendScanChooseAnother());
        another_->setStyleSheet(desktopOutlinedButtonStyle(theme.scheme));
        readButton_->setText(l10n.legendScanReadColors());
        readButton_->setStyleSheet(desktopFilledButtonStyle(theme.scheme));
        paintDividers(this, theme.scheme.outlineVariant);
    }

private:
    // While a cut is running, turning, going back or starting a second read would get in its way,
    // so the three buttons are off until cuttingChanged reports the end. The constructor calls
    // this once as well, to match the controller's state at that time.
    void follow()
    {
        const bool cutting = controller_->isCutting();
        turn_->setEnabled(!cutting);
        another_->setEnabled(!cutting);
        readButton_->setEnabled(!cutting);
    }

    // Reads the file off the UI thread and gives the picture to the controller, or reports failure
    // through unreadable_(). The coroutine starts at once and goes on when its task object is
    // dropped, so nothing has to wait for it.
    void decode(QString photo)
    {
        // The values go in as parameters because those are kept in the coroutine's frame. Captures
        // would live in the lambda object, which is gone when decode() returns, while the file may
        // still be loading.
        auto decoding = [](QPointer<CropStep> self, QString file) -> QCoro::Task<> {
            const QImage picture = co_await QtConcurrent::run(decodePhoto, file);
            // The step may have been replaced or closed while the file was read. The pointer is
            // then null and no member may be touched.
            if (!self)
                co_return;
            if (picture.isNull()) {
                logger().w(QStringLiteral("Legend photo could not be read: ") + file);
                // This takes the dialog back to the photo step with a message and so ends this
                // step; nothing of it is used afterwards.
                self->unreadable_();
                co_return;
            }
            self->controller_->setPicture(picture);
        };
        [[maybe_unused]] auto running = decoding(QPointer(this), std::move(photo));
    }

    // Awaits the cut and passes the picture to read_(), which starts the reading. When the cut
    // gives no picture, the step stays as it is. As in decode(), the step goes in as a parameter
    // and is tested again after the wait.
    void readNow()
    {
        auto reading = [](QPointer<CropStep> self) -> QCoro::Task<> {
            QPointer<LegendCropController> controller = self->controller_;
            const std::optional<QImage> cut = co_await controller->cut();
            // A step gone meanwhile drops the picture.
            if (!self || !cut)
                co_return;
            self->read_(*cut);
        };
        [[maybe_unused]] auto running = reading(QPointer(this));
    }

    LegendCropController *controller_;
    std::function<void()> retake_;
    std::function<void(QImage)> read_;
    std::function<void()> unreadable_;
    LegendCropEditor *editor_ = nullptr;
    QLabel *hint_ = nullptr;
    QToolButton *turn_ = nullptr;
    QPushButton *another_ = nullptr;
    QPushButton *readButton_ = nullptr;
};

// A small spinning arc.
class Spinner final : public QWidget {
public:
    explicit Spinner(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(16, 16);
        auto *timer = new QTimer(this);
        timer->setInterval(50);
        // 30 degrees every 50 ms make a full turn in 12 ticks, or 600 ms. The timer is a child and
        // goes with the widget.
        connect(timer, &QTimer::timeout, this, [this] {
            angle_ = (angle_ + 30) % 360;
            update();
        });
        timer->start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(legendAccentText(this), 2, Qt::SolidLine, Qt::RoundCap));
        // drawArc() counts in sixteenths of a degree and anticlockwise, so the negative start
        // turns the arc clockwise: at an angle of 90 it begins at -1440. The span of 270 degrees
        // leaves a quarter open, and the inset of 2 keeps the pen with its round ends inside the
        // widget.
        painter.drawArc(QRectF(rect()).adjusted(2, 2, -2, -2), -angle_ * 16, 270 * 16);
    }

private:
    int angle_ = 0;
};

// The whole picture centred on the dark panel, optionally under the dark veil.
QWidget *darkPicture(const QImage &image, bool veiled, QWidget *parent)
{
    auto *dark = panel(QColor::fromRgba(kDarkPanel), parent);
    auto *column = new QVBoxLayout(dark);
    column->setContentsMargins(16, 16, 16, 16);
    auto *picture = new LegendPicturePart(dark);
    picture->setObjectName(QStringLiteral("legendScanPicture"));
    picture->setPicture(image);
    column->addWidget(picture);
    if (veiled) {
        // The veil is not in the layout, which would put it below the picture instead of over it.
        // Its geometry is therefore set by hand, here and on each resize of the panel.
        auto *veil = panel(QColor::fromRgba(kDarkVeil), dark);
        veil->setAttribute(Qt::WA_TransparentForMouseEvents);
        veil->setGeometry(dark->rect());
        dark->installEventFilter(veil);
        // Keeps the veil as large as the panel. It belongs to the veil and so lives as long as the
        // widget it moves, and it returns false to let the panel handle the resize itself.
        struct Follow : QObject {
            QWidget *veil;
            explicit Follow(QWidget *v)
                : QObject(v)
                , veil(v)
            {
            }
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                if (event->type() == QEvent::Resize)
                    veil->setGeometry(static_cast<QWidget *>(watched)->rect());
                return false;
            }
        };
        dark->installEventFilter(new Follow(veil));
        veil->raise();
    }
    return dark;
}

// Step 3 while reading: the veiled picture and "Reading the legend… This takes a few seconds."
class ReadingStep final : public QWidget {
public:
    // The dialog passes a cancel that leads back to the crop step, not out of the scan. The text
    // takes the free width of the bar, so it can wrap beside the spinner.
    ReadingStep(const QImage &image, std::function<void()> cancel, QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("legendScanReadingStep"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(darkPicture(image, true, this), 1);
        auto *leading = new QWidget(this);
        auto *line = new QHBoxLayout(leading);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(new Spinner(leading));
        text_ = textLabel(13, false, leading);
        text_->setObjectName(QStringLiteral("legendScanReadingText"));
        line->addWidget(text_, 1);
        cancel_ = legendButton(QStringLiteral("legendScanCancelReading"), this);
        connect(cancel_, &QPushButton::clicked, this, std::move(cancel));
        column->addWidget(stepBar(leading, { cancel_ }, this));
        retranslate();
    }
    void retranslate()
    {
        const AppLocalizations &l10n = AppLocalizations::of(this);
        const ThemeData &theme = rolesOf(this);
        text_->setText(l10n.legendScanReading() + QLatin1Char(' ') + l10n.legendScanReadingHint());
        setLegendTextColor(text_, ProjectColorsPalette::of(this).text);
        cancel_->setText(l10n.cancel());
        cancel_->setStyleSheet(desktopOutlinedButtonStyle(theme.scheme));
        paintDividers(this, theme.scheme.outlineVariant);
    }

private:
    QLabel *text_ = nullptr;
    QPushButton *cancel_ = nullptr;
};

// The rounded tile of a failure's icon.
class ProblemIcon final : public QWidget {
public:
    ProblemIcon(char16_t icon, bool warn, QWidget *parent)
        : QWidget(parent)
        , icon_(icon)
        , warn_(warn)
    {
        setFixedSize(40, 40);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ProjectColorsPalette &palette = ProjectColorsPalette::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // A warning gets the attention colours, other problems neutral ones. They are looked up on
        // each paint, so the tile follows the theme without being told.
        painter.setBrush(
            warn_ ? palette.attentionFill : rolesOf(this).scheme.surfaceContainerHighest);
        painter.drawRoundedRect(rect(), 10, 10);
        Icon::paint(painter,
            QRectF(rect()).adjusted(9, 9, -9, -9),
            icon_,
            warn_ ? palette.attention : palette.text);
    }

private:
    char16_t icon_;
    bool warn_;
};

// A check point: a small dot in the warning colour and the text.
class CheckPoint final : public QWidget {
public:
    CheckPoint(const QString &text, QWidget *parent)
        : QWidget(parent)
    {
        auto *line = new QHBoxLayout(this);
        // The left margin of 14 keeps the text clear of the dot, which spans x from 2 to 8 and y
        // from 7 to 13, beside the first line of the text.
        line->setContentsMargins(14, 0, 0, 0);
        auto *label = textLabel(14, false, this);
        label->setText(text);
        // Text and colour are set only here. That is enough because renderBody() makes a new
        // failure step whenever it runs in the failed state, and a change of theme or language
        // runs it too.
        setLegendTextColor(label, ProjectColorsPalette::of(parent).text);
        line->addWidget(label, 1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ProjectColorsPalette::of(this).attention);
        painter.drawEllipse(QRectF(2, 7, 6, 6));
    }
};

// Step 3 after a failure: the picture on the left, the problem on the right, its actions below
// with the first one rightmost and filled.
class FailureStep final : public QWidget {
public:
    // Lays out what LegendFailureInfo holds for the problem. Title, text, note and button labels
    // are set again in retranslate(); which checks and buttons there are is settled here.
    FailureStep(const QImage &image,
        LegendScanProblem problem,
        std::function<void(LegendFailureAction)> act,
        QWidget *parent)
        : QWidget(parent)
        , problem_(problem)
    {
        setObjectName(QStringLiteral("legendScanFailureStep"));
        const LegendFailureInfo info
            = LegendFailureInfo::of(problem, /*onComputer=*/true, AppLocalizations::of(parent));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto *sides = new QHBoxLayout();
        sides->setSpacing(0);
        left_ = new QWidget(this);
        left_->setAutoFillBackground(true);
        left_->setFixedWidth(240);
        auto *leftColumn = new QVBoxLayout(left_);
        auto *picture = new LegendPicturePart(left_);
        picture->setObjectName(QStringLiteral("legendScanPicture"));
        picture->setPicture(image);
        leftColumn->addWidget(picture);
        sides->addWidget(left_);
        auto *divider = new QWidget(this);
        divider->setObjectName(QStringLiteral("legendScanDivider"));
        divider->setFixedWidth(1);
        divider->setAutoFillBackground(true);
        sides->addWidget(divider);
        auto *scroll = new QScrollArea(this);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *right = new QWidget(scroll);
        auto *rightColumn = new QVBoxLayout(right);
        rightColumn->setContentsMargins(24, 20, 24, 20);
        rightColumn->setSpacing(10);
        rightColumn->addWidget(new ProblemIcon(info.icon, info.warn, right));
        auto *title = textLabel(17, true, right);
        title->setObjectName(QStringLiteral("legendScanFailureTitle"));
        title->setText(info.title);
        rightColumn->addWidget(title);
        auto *text = textLabel(14, false, right);
        text->setObjectName(QStringLiteral("legendScanFailureText"));
        text->setText(info.text);
        rightColumn->addWidget(text);
        for (const QString &check : info.checks)
            rightColumn->addWidget(new CheckPoint(check, right));
        // A problem without a note gets no label. note_ then stays null, which is why
        // retranslate() tests it.
        if (info.note) {
            note_ = textLabel(13, false, right);
            note_->setObjectName(QStringLiteral("legendScanFailureNote"));
            note_->setText(*info.note);
            note_->setMargin(12);
            note_->setAutoFillBackground(true);
            rightColumn->addWidget(note_);
        }
        rightColumn->addStretch(1);
        scroll->setWidget(right);
        sides->addWidget(scroll, 1);
        column->addLayout(sides, 1);

        QList<QWidget *> buttons;
        // Walks the actions backwards because the row fills from left to right: actions A, B, C
        // are added as C, B, A, which puts A at the right edge. A is also the one marked primary,
        // and so filled.
        for (auto action = info.actions.crbegin(); action != info.actions.crend(); ++action) {
            auto *button = legendButton(QStringLiteral("legendScanFailureAction"), this);
            // Kept on the button so that retranslate() can work out its label again; the click
            // handler has its own copy of the action.
            button->setProperty("legendAction", static_cast<int>(*action));
            button->setProperty("primary", *action == info.actions.first());
            connect(button, &QPushButton::clicked, this, [act, action = *action] { act(action); });
            buttons.append(button);
            buttons_.append(button);
        }
        column->addWidget(stepBar(nullptr, buttons, this));
        // The order is fixed: retranslate() takes the title at 0 and the text at 1.
        labels_ = { title, text };
        retranslate();
    }

    void retranslate()
    {
        const AppLocalizations &l10n = AppLocalizations::of(this);
        const ThemeData &theme = rolesOf(this);
        const ProjectColorsPalette &palette = ProjectColorsPalette::of(this);
        const LegendFailureInfo info = LegendFailureInfo::of(problem_, true, l10n);
        labels_.at(0)->setText(info.title);
        setLegendTextColor(labels_.at(0), palette.text);
        labels_.at(1)->setText(info.text);
        setLegendTextColor(labels_.at(1), palette.mutedText);
        QPalette leftColors = left_->palette();
        leftColors.setColor(QPalette::Window, theme.scheme.surfaceContainerLow);
        left_->setPalette(leftColors);
        if (note_) {
            note_->setText(info.note.value_or(QString()));
            QPalette noteColors = note_->palette();
            noteColors.setColor(QPalette::Window, theme.scheme.surfaceContainerLow);
            noteColors.setColor(QPalette::WindowText, palette.text);
            note_->setPalette(noteColors);
        }
        for (QPushButton *button : std::as_const(buttons_)) {
            const auto action
                = static_cast<LegendFailureAction>(button->property("legendAction").toInt());
            button->setText(LegendFailureInfo::labelOf(action, problem_, true, l10n));
            button->setStyleSheet(button->property("primary").toBool()
                    ? desktopFilledButtonStyle(theme.scheme)
                    : desktopOutlinedButtonStyle(theme.scheme));
        }
        paintDividers(this, theme.scheme.outlineVariant);
    }

private:
    LegendScanProblem problem_;
    QWidget *left_ = nullptr;
    QLabel *note_ = nullptr;
    QList<QLabel *> labels_;
    QList<QPushButton *> buttons_;
};

// The dialog's route: not closed by a click outside; Escape goes to the dialog's back step.
class ScanRoute final : public Route {
public:
    // The route shows the frame, while the dialog inside it decides the size and what Escape does.
    // The route's own dismissals are turned off so that back() and canClose() have the say.
    ScanRoute(QWidget *frame, DesktopLegendScanDialog *dialog)
        : Route(frame,
            desktopDialogOptions(QStringLiteral("Legend Scan"),
                /*barrierDismissible=*/false,
                /*escapeDismisses=*/false))
        , dialog_(dialog)
    {
        // The size depends on the scan's state, so the route lays itself out again each time the
        // dialog has rendered.
        connect(dialog, &DesktopLegendScanDialog::placeChanged, this, [this] { relayout(); });
    }

    [[nodiscard]] QRect contentGeometry(const QSize &overlay) const override
    {
        // The dialog can be gone before its route; the default placement serves then.
        return dialog_ ? dialog_->geometryIn(overlay) : Route::contentGeometry(overlay);
    }

protected:
    // back() goes one step back or leaves, and does nothing while colours are being added.
    void escapePressed() override
    {
        if (dialog_)
            dialog_->back();
    }
    // Empty, so that a stray click beside the dialog does not throw away a crop or a checked list.
    void outsideClicked() override { }

private:
    QPointer<DesktopLegendScanDialog> dialog_;
};

} // namespace

// The header: title and subtitle, the stepper, and the close button or Cancel and Add.
class DesktopLegendScanDialog::Header final : public QWidget {
public:
    // Makes the buttons once; set() later shows either the close button or Cancel and Add. The
    // dialog connects their clicks through the public pointers.
    explicit Header(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("legendScanHeader"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(20, 12, 12, 12);
        row->setSpacing(12);
        auto *texts = new QVBoxLayout();
        texts->setSpacing(2);
        title_ = textLabel(16, true, this);
        title_->setObjectName(QStringLiteral("legendScanTitle"));
        title_->setWordWrap(false);
        title_->setMinimumWidth(0);
        // Ignored takes the title's width out of the layout's sums, so a long title is cut short
        // rather than pushing the stepper and the buttons aside or widening the dialog.
        title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        subtitle_ = textLabel(12, false, this);
        subtitle_->setObjectName(QStringLiteral("legendScanSubtitle"));
        subtitle_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(title_);
        texts->addWidget(subtitle_);
        // Texts and controls share the width 2 to 3, as far as the controls' own widths allow.
        row->addLayout(texts, 2);
        auto *end = new QHBoxLayout();
        end->setSpacing(8);
        end->addStretch(1);
        stepper_ = new Stepper(this);
        end->addWidget(stepper_, 0, Qt::AlignVCenter);
        end->addSpacing(8);
        cancel_ = legendButton(QStringLiteral("legendScanCancel"), this);
        add_ = legendButton(QStringLiteral("legendScanAdd"), this);
        close_ = new QToolButton(this);
        close_->setObjectName(QStringLiteral("legendScanClose"));
        close_->setAutoRaise(true);
        close_->setCursor(Qt::PointingHandCursor);
        close_->setFixedSize(32, 32);
        end->addWidget(cancel_);
        end->addWidget(add_);
        end->addWidget(close_);
        row->addLayout(end, 3);
    }

    // Takes over what depends on the scan's state. checking swaps the close button for Cancel and
    // Add, and as that changes the room left, the stepper is judged anew at the end. The text and
    // enabled state of Add come from the dialog's render().
    void set(int step, const QString &title, const QString &subtitle, bool checking)
    {
        step_ = step;
        title_->setText(title);
        subtitle_->setText(subtitle);
        subtitle_->setVisible(!subtitle.isEmpty());
        checking_ = checking;
        cancel_->setVisible(checking);
        add_->setVisible(checking);
        close_->setVisible(!checking);
        const AppLocalizations &l10n = AppLocalizations::of(this);
        stepper_->set(step,
            { l10n.legendScanStepPhoto(), l10n.legendScanStepCrop(), l10n.legendScanStepCheck() });
        placeStepper();
    }

    // Sets the colours, icons and those texts that don't depend on the state, so it has to run
    // again after a change of theme or language.
    void restyle()
    {
        const ThemeData &theme = rolesOf(this);
        const ProjectColorsPalette &palette = ProjectColorsPalette::of(this);
        setLegendTextColor(title_, palette.text);
        setLegendTextColor(subtitle_, palette.mutedText);
        close_->setIcon(Icon::icon(Icons::close, theme.scheme.onSurfaceVariant, 20));
        close_->setToolTip(AppLocalizations::of(this).close());
        cancel_->setText(AppLocalizations::of(this).cancel());
        cancel_->setStyleSheet(desktopOutlinedButtonStyle(theme.scheme));
        add_->setStyleSheet(desktopFilledButtonStyle(theme.scheme));
    }

    [[nodiscard]] int step() const { return step_; }
    // Asks for visibility relative to the header, so the answer holds even while the dialog itself
    // is not on screen.
    [[nodiscard]] bool isStepperShown() const { return stepper_->isVisibleTo(this); }
    QToolButton *close_ = nullptr;
    QPushButton *cancel_ = nullptr;
    QPushButton *add_ = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        placeStepper();
    }

private:
    // The margins take 20 + 12 = 32, so beside Cancel and Add a header 832 wide just has room for
    // the stepper (800 inside) and one of 831 has not. Both set() and resizeEvent() call this, as
    // either the buttons or the width may have changed.
    void placeStepper()
    {
        const QMargins margins = layout()->contentsMargins();
        const int inner = width() - margins.left() - margins.right();
        stepper_->setVisible(stepperFits(inner, checking_ ? 2 : 1));
    }

    QLabel *title_ = nullptr;
    QLabel *subtitle_ = nullptr;
    Stepper *stepper_ = nullptr;
    int step_ = 1;
    bool checking_ = false;
};

// The order matters: the services get their defaults, then the scan and the header are made, as
// render() needs both. The first render() is called by hand, and state changes are connected after
// it.
DesktopLegendScanDialog::DesktopLegendScanDialog(
    std::shared_ptr<ProjectColorsController> controller,
    DesktopLegendScanServices services,
    QWidget *parent)
    : QWidget(parent)
    , services_(std::move(services))
{
    setObjectName(QStringLiteral("desktopLegendScan"));
    // Lets the dialog hold the keyboard focus, without which keyPressEvent() would not see the
    // paste key.
    setFocusPolicy(Qt::StrongFocus);
    // Functions the caller left empty are filled in: the system's file chooser here and the
    // clipboard below. From here on both can be called without a test.
    if (!services_.chooseFile)
        services_.chooseFile
            = [this] { return selectImageFileFromGalleryWithResult(systemImageFileChooser(this)); };
    if (!services_.pastedFiles)
        services_.pastedFiles = [] { return pastedImageFiles(); };
    std::unique_ptr<LegendScanApi> api
        = services_.makeApi ? services_.makeApi() : std::unique_ptr<LegendScanApi>();
    scan_ = new LegendScanCubit(LegendScanServices { std::move(controller),
                                    services_.customColors,
                                    services_.catalogues,
                                    services_.analytics,
                                    services_.symbols },
        LegendScanEntry::colorsButton,
        std::move(api),
        services_.encode ? services_.encode : LegendPictureEncoder(encodeLegendPicture),
        this);

    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    header_ = new Header(this);
    connect(header_->close_, &QToolButton::clicked, this, [this] { leave(); });
    connect(header_->cancel_, &QPushButton::clicked, this, [this] { leave(); });
    connect(header_->add_, &QPushButton::clicked, this, [this] { add(); });
    column_->addWidget(header_);
    divider_ = new QWidget(this);
    divider_->setObjectName(QStringLiteral("legendScanDivider"));
    divider_->setFixedHeight(1);
    divider_->setAutoFillBackground(true);
    column_->addWidget(divider_);
    restyle();
    render();
    connect(scan_, &StateHolderBase::stateChanged, this, &DesktopLegendScanDialog::render);
}

DesktopLegendScanDialog::~DesktopLegendScanDialog()
{
    // Closing the scan below may change its state; without this, render() could run on a dialog
    // that is half destroyed.
    disconnect(scan_, nullptr, this, nullptr);
    // adding_ is set from the start of addNow() until its add() has come back, so finding it set
    // here means that a coroutine still uses the scan. As a child of the dialog the scan would be
    // deleted along with it, hence the parent is taken away.
    if (adding_) {
        // The add goes on without the dialog: the holder finishes it (the symbols saved, the
        // outcome reported), and addNow() deletes it then.
        scan_->setParent(nullptr);
        scan_->close();
        return;
    }
    // Gone before the fields it was made from.
    scan_->close();
    delete scan_;
}

int DesktopLegendScanDialog::currentStep() const
{
    return header_->step();
}

bool DesktopLegendScanDialog::isStepperShown() const
{
    return header_->isStepperShown();
}

// False while colours are being added: closing then would lose the outcome addNow() is waiting to
// hand to the caller.
bool DesktopLegendScanDialog::canClose() const
{
    return !scan_->isAdding();
}

// The body's height for the steps held to a limit: the window less 126, kept between 260 and 500.
// A window 600 high gives 474, one of 300 gives 260 and one of 1000 gives 500.
int DesktopLegendScanDialog::limitedBodyHeight(int windowHeight)
{
    return std::clamp(windowHeight - 126, 260, 500);
}

// headerWidth is the width inside the header's margins. Two or more actions need 800, fewer need
// 560, and the exact width is enough.
bool DesktopLegendScanDialog::stepperFits(int headerWidth, int actions)
{
    return headerWidth >= (actions >= 2 ? kStepperTwoActions : kStepperOneAction);
}

// Works out the dialog's place for the current state. The check step has its own greatest width;
// crop, reading and failure are held to a limited height, while the others may use kMaxHeight. In
// a window 600 high, with a header hint of up to 64, the limit is 64 + 1 + 474 = 539, the 1 being
// the divider, unless kMaxHeight is lower.
QRect DesktopLegendScanDialog::geometryIn(const QSize &overlay) const
{
    const bool checking = std::holds_alternative<LegendScanChecking>(scan_->state());
    const int maxWidth = checking ? kCheckMaxWidth : kMaxWidth;
    int maxHeight = kMaxHeight;
    const auto &state = scan_->state();
    if (std::holds_alternative<LegendScanCropping>(state)
        || std::holds_alternative<LegendScanReading>(state)
        || std::holds_alternative<LegendScanFailed>(state))
        maxHeight = std::min(maxHeight,
            std::max(header_->sizeHint().height(), kHeaderHeight) + 1
                + limitedBodyHeight(overlay.height()));
    return roomFillingGeometry(overlay, QSize(maxWidth, maxHeight), kMargin);
}

// Brings header, body and place in line with the scan's state, on each state change and after a
// change of theme or language. Add shows how many rows would be added and is off at zero; during
// an add both it and Cancel are off.
void DesktopLegendScanDialog::render()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const LegendScanState &state = scan_->state();
    if (const auto *checking = std::get_if<LegendScanChecking>(&state)) {
        const LegendReview &review = checking->review;
        QString subtitle = l10n.legendScanRowsFound(review.rows().size());
        if (review.inKitCount() > 0)
            subtitle
                += QStringLiteral(" · ") + l10n.legendScanAlreadyInKitCount(review.inKitCount());
        header_->set(3, l10n.legendScanCheckTitle(), subtitle, true);
        const auto toAdd = review.toAdd().size();
        header_->add_->setText(l10n.legendScanAddCount(toAdd));
        header_->add_->setEnabled(toAdd > 0 && !checking->adding);
        header_->cancel_->setEnabled(!checking->adding);
    } else {
        // Reading and failed both count as step 3, since they stand where the check table would
        // appear.
        const int step = std::holds_alternative<LegendScanTips>(state) ? 1
            : std::holds_alternative<LegendScanCropping>(state)        ? 2
                                                                       : 3;
        header_->set(step, l10n.legendScanDesktopTitle(), QString(), false);
    }
    renderBody();
    // Comes last, because geometryIn() goes by the new state and by the size hint of the header as
    // just filled.
    Q_EMIT placeChanged();
}

// Keeps the body when it can and replaces it otherwise. A check table is handed the new review, a
// crop step stays while the photo is the same, so that a crop in progress is not lost, and a photo
// step stays as it is. Reading and failure steps are made anew each time.
void DesktopLegendScanDialog::renderBody()
{
    const LegendScanState &state = scan_->state();
    // The index of the variant's alternative stands for the kind of step; bodyKind_ holds the one
    // body_ was made for.
    const std::size_t kind = state.index();
    if (kind == bodyKind_ && body_) {
        if (const auto *checking = std::get_if<LegendScanChecking>(&state)) {
            // The cast holds because an equal kind means that body_ was made by the checking
            // branch below.
            static_cast<DesktopLegendCheck *>(body_)->setReview(checking->image, checking->review);
            return;
        }
        if (const auto *cropping = std::get_if<LegendScanCropping>(&state);
            cropping && cropping->photo == bodyPhoto_)
            return;
        if (std::holds_alternative<LegendScanTips>(state))
            return;
    }
    QWidget *next = nullptr;
    const QPointer<DesktopLegendScanDialog> self(this);
    if (std::holds_alternative<LegendScanTips>(state)) {
        next = new PhotoStep(
            message_,
            [this] { choose(); },
            [this](const QString &file) { picked(file, LegendScanSource::drop); },
            this);
    } else if (const auto *cropping = std::get_if<LegendScanCropping>(&state)) {
        // Remembered so that a repeated crop state for this photo can be told from one for another
        // photo, which needs a new editor.
        bodyPhoto_ = cropping->photo;
        next = new CropStep(
            cropping->photo,
            [this] { scan_->retake(); },
            [this](QImage picture) { scan_->read(picture); },
            [this] {
                // Set before retake(), as the photo step takes its message when it is made.
                message_ = AppLocalizations::of(this).legendScanBadImageTitle();
                scan_->retake();
            },
            this);
    } else if (const auto *reading = std::get_if<LegendScanReading>(&state)) {
        next = new ReadingStep(
            reading->image, [this] { scan_->cropAgain(); }, this);
    } else if (const auto *failed = std::get_if<LegendScanFailed>(&state)) {
        next = new FailureStep(
            failed->image,
            failed->problem,
            [this](LegendFailureAction action) { act(action); },
            this);
    } else if (const auto *checking = std::get_if<LegendScanChecking>(&state)) {
        next = new DesktopLegendCheck(checking->image,
            checking->review,
            DesktopLegendCheckActions {
                [this] { scan_->cropAgain(); },
                [this](int index) { scan_->toggle(index); },
                [this](int index, const QString &code) { scan_->settle(index, code); },
                [this](int index, const LegendNewColor &color) {
                    scan_->settleWithNewColor(index, color);
                },
                [this](int index) { scan_->reopen(index); },
            },
            this);
    }
    // The old body may be the one whose button or coroutine led here, so it is hidden now and
    // deleted once control is back in the event loop. Deleting it at once would pull the object
    // from under its running code.
    if (body_) {
        column_->removeWidget(body_);
        body_->hide();
        body_->deleteLater();
    }
    body_ = next;
    bodyKind_ = kind;
    column_->addWidget(body_, 1);
    body_->show();
    // Gives the dividers the new body may have brought along their colour.
    restyle();
}

// Colours the dialog's own background, the header and the dividers below it; the steps see to
// their own texts and colours in retranslate().
void DesktopLegendScanDialog::restyle()
{
    const ThemeData &theme = rolesOf(this);
    setAutoFillBackground(true);
    QPalette colors = palette();
    colors.setColor(QPalette::Window, theme.scheme.surface);
    setPalette(colors);
    header_->restyle();
    paintDividers(this, theme.scheme.outlineVariant);
}

// restyle() and render() renew the header and hand a check table its review again. A photo or crop
// step that was kept still has its old texts and styles, which retranslate() replaces.
// DesktopLegendCheck has no branch here because it handles changeEvent() itself.
void DesktopLegendScanDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange || isThemeChange(event)) {
        restyle();
        render();
        if (auto *photo = dynamic_cast<PhotoStep *>(body_))
            photo->retranslate();
        else if (auto *crop = dynamic_cast<CropStep *>(body_))
            crop->retranslate();
        else if (auto *reading = dynamic_cast<ReadingStep *>(body_))
            reading->retranslate();
        else if (auto *failure = dynamic_cast<FailureStep *>(body_))
            failure->retranslate();
    }
    QWidget::changeEvent(event);
}

void DesktopLegendScanDialog::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
}

// A key taken as a paste is accepted and goes no further. Others go to QWidget, which passes an
// unused key on to the parent.
void DesktopLegendScanDialog::keyPressEvent(QKeyEvent *event)
{
    if (handleImagePasteKey(*event, [this] { paste(); }) == KeyEventResult::handled) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// What Escape does: crop returns to the photo step and reading to the crop step, while photo,
// failure and check leave the dialog. Nothing happens once it is closed or while an add is
// running.
void DesktopLegendScanDialog::back()
{
    if (closed_ || !canClose())
        return;
    const LegendScanState &state = scan_->state();
    if (std::holds_alternative<LegendScanCropping>(state))
        scan_->retake();
    else if (std::holds_alternative<LegendScanReading>(state))
        scan_->cropAgain();
    else
        leave();
}

// Pasting counts on the photo step only, so the key can't replace a photo that is already being
// cropped or read.
void DesktopLegendScanDialog::paste()
{
    if (!std::holds_alternative<LegendScanTips>(scan_->state()))
        return;
    [[maybe_unused]] auto running = pasteNow();
}

// Fetches the clipboard's images and picks the first. The wait can outlast the dialog or the photo
// step, so self and closed_ are tested afterwards, and the state too, here for the message and in
// picked() for the file.
QCoro::Task<> DesktopLegendScanDialog::pasteNow()
{
    const QPointer<DesktopLegendScanDialog> self(this);
    const QStringList files = co_await services_.pastedFiles();
    if (!self || closed_)
        co_return;
    if (files.isEmpty()) {
        message_ = AppLocalizations::of(this).noImageOnClipboard();
        if (std::holds_alternative<LegendScanTips>(scan_->state())) {
            // renderBody() keeps a photo step that is already there, and that step would go on
            // showing its old message. An index that matches no state forces a new one.
            bodyKind_ = std::variant_npos;
            renderBody();
        }
        co_return;
    }
    picked(files.first(), LegendScanSource::paste);
}

// Takes one of three ways once the chooser returns: an error puts a message on a new photo step, a
// file goes to picked(), and a result with neither leaves everything as it was.
void DesktopLegendScanDialog::choose()
{
    const ImagePickResult result = services_.chooseFile();
    if (closed_)
        return;
    if (result.error) {
        message_ = AppLocalizations::of(this).couldNotAccessPhotos();
        if (std::holds_alternative<LegendScanTips>(scan_->state())) {
            bodyKind_ = std::variant_npos;
            renderBody();
        }
        return;
    }
    if (result.file)
        picked(*result.file, LegendScanSource::file);
}

// The common way in for dropped, chosen and pasted files. A file that comes after the dialog has
// closed or has moved on from the photo step is ignored. The message is cleared before the scan
// moves on, so that going back to the photo step later does not show it again.
void DesktopLegendScanDialog::picked(const QString &file, LegendScanSource source)
{
    if (closed_ || !std::holds_alternative<LegendScanTips>(scan_->state()))
        return;
    message_.clear();
    scan_->photoPicked(file, source);
}

// Hands the action to the shared code for failures, which works on the scan. The callback is its
// way to close the dialog, with picking by hand as the result.
void DesktopLegendScanDialog::act(LegendFailureAction action)
{
    carryOutLegendFailureAction(
        *scan_, action, [this] { leave(LegendScanResult(LegendScanPickByHand {})); });
}

void DesktopLegendScanDialog::add()
{
    [[maybe_unused]] auto running = addNow();
}

// Adds the rows and closes the dialog with the outcome. adding_ stops a second run while the first
// one waits and tells the destructor to leave the scan alive for it. When add() gives no outcome,
// the dialog stays open.
QCoro::Task<> DesktopLegendScanDialog::addNow()
{
    if (adding_)
        co_return;
    const QPointer<DesktopLegendScanDialog> self(this);
    // Held beside self because scan_ can't be read through a dialog that is gone, while the scan
    // it left behind still has to be deleted.
    const QPointer<LegendScanCubit> scan = scan_;
    adding_ = true;
    const std::optional<LegendColorsAdded> added = co_await scan->add();
    if (!self) {
        // The dialog went during the add and left the holder to finish it.
        if (scan)
            scan->deleteLater();
        co_return;
    }
    // Reset before the dialog closes, so that its destructor deletes the scan in the usual way.
    adding_ = false;
    if (closed_ || !added)
        co_return;
    closeWith(LegendScanResult(LegendScanAdded { *added }));
}

// The way out without adding: the close button, Cancel, Escape or picking by hand. It is ignored
// once closed and during an add, and the scan is told before the route closes.
void DesktopLegendScanDialog::leave(std::optional<LegendScanResult> result)
{
    if (closed_ || !canClose())
        return;
    scan_->leave();
    closeWith(std::move(result));
}

// closed_ is set first, so that a waiting coroutine or a further click finds the dialog closed and
// stops. The callers test closed_ beforehand, which keeps the route from being closed twice.
// Without a result the route is dismissed.
void DesktopLegendScanDialog::closeWith(std::optional<LegendScanResult> result)
{
    closed_ = true;
    const auto route = RouteHandle<LegendScanResult>::of(this);
    if (result)
        route.close(std::move(*result));
    else
        route.dismiss();
}

QCoro::Task<std::optional<LegendScanResult>> showDesktopLegendScan(QWidget *caller,
    std::shared_ptr<ProjectColorsController> controller,
    DesktopLegendScanServices services)
{
    // Looked up before the dialog is made, so that nothing is left to delete when there is no
    // navigator to show it.
    Navigator *navigator = caller ? Navigator::of(caller) : nullptr;
    if (!navigator)
        co_return std::nullopt;
    auto *dialog = new DesktopLegendScanDialog(std::move(controller), std::move(services));
    RoundedFrame *frame = desktopDialogPanel(dialog, QStringLiteral("legendScanFrame"));
    auto showing = navigator->push(RouteHandle<LegendScanResult>(new ScanRoute(frame, dialog)));
    // Given once the route has been pushed, so that pasting works without a click into the dialog
    // first.
    dialog->setFocus(Qt::OtherFocusReason);
    co_return co_await std::move(showing);
}

} // namespace mosalo
