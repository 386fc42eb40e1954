/*
 * Shows the statistics page of the desktop workspace, drawn from a StatsCubit. Each state change
 * of the cubit first brings the recap controller in step and then rebuilds the scrolled content,
 * after which relayout() places the finished cards and sections in grids that depend on the
 * content's width. The recap card on the page and the preview sheet work on the same
 * RecapCardController, but each has its own busy flag. Both send saving and copying through
 * runRecapAction(), which holds that flag, shows the outcome and records failures. Code that
 * continues after a wait or a dialog holds QPointers, since the page, the sheet or the controller
 * may have gone by then.
 */
#include "desktop/stats/desktop_stats_page.h"

#include "account/account_scope.h"
#include "desktop/projects/projects_api.h"
#include "desktop/widgets/desktop_page_routes.h"
#include "desktop/widgets/desktop_toolbar.h"
#include "desktop/workspace/workspace_feature.h"
#include "l10n/app_localizations.h"
#include "pages/stats/recap_card.h"
#include "pages/stats/stats_kits_list.h"
#include "pages/stats/stats_section_tracker.h"
#include "pages/stats/stats_sections.h"
#include "pages/tags/tags_api.h"
#include "repos/account_preferences.h"
#include "repos/background_write.h"
#include "services/analytics_manager.h"
#include "services/mosa_shared_preferences.h"
#include "styles/app_theme.h"
#include "styles/icon_codes.h"
#include "styles/theme_data.h"
#include "utils/clock.h"
#include "utils/crash_reporter.h"
#include "widgets/icon.h"
#include "widgets/navigator.h"
#include "widgets/photo_thumbnails.h"
#include "widgets/retire_widget.h"
#include "widgets/snack_bar.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace mosalo {

namespace {

// One gap for the content column and both grids, so the space between cards is the same across and
// down.
constexpr int kGap = 16;

// The layout installs itself on `parent`, which must not have one yet. Zero margins replace the
// style's defaults, so callers set only the margins they want.
QVBoxLayout *plainColumn(QWidget *parent, int spacing)
{
    auto *column = new QVBoxLayout(parent);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

// The four overview tiles in two rows of two, with 1-point lines between them inside an
// outline of the same colour.
class TilesCard final : public QWidget {
public:
    // The margins and the spacing of 1 leave strips that no tile covers; paintEvent() turns these
    // strips into the outline and the inner lines.
    TilesCard(const StatsLook &look, const QList<std::pair<QString, QString>> &tiles)
        : look_(look)
    {
        setObjectName(QStringLiteral("statsTilesCard"));
        auto *grid = new QGridLayout(this);
        grid->setContentsMargins(1, 1, 1, 1);
        grid->setSpacing(1);
        for (qsizetype i = 0; i < tiles.size(); ++i) {
            // Made without a parent: addWidget() below makes it a child of the card, which is
            // where paintEvent() looks for the tiles.
            auto *tile = new QWidget;
            tile->setObjectName(QStringLiteral("statsTile"));
            auto *column = plainColumn(tile, 2);
            column->setContentsMargins(16, 12, 16, 12);
            auto *value = new StatsText(tiles.at(i).first, statsFont(24, QFont::Bold), look.text);
            value->setObjectName(QStringLiteral("statsTileValue"));
            value->setShrinking(12);
            column->addWidget(value);
            auto *label = new StatsText(tiles.at(i).second, statsFont(13), look.muted);
            label->setObjectName(QStringLiteral("statsTileLabel"));
            label->setWrapping(2);
            column->addWidget(label);
            column->addStretch(1);
            // Tiles fill the grid row by row: index 1 goes to row 0, column 1, and index 2 to row
            // 1, column 0.
            grid->addWidget(tile, static_cast<int>(i / 2), static_cast<int>(i % 2));
        }
    }

protected:
    // No line is drawn as such. The whole rounded box is filled with the border colour and the
    // tiles' rectangles are painted over it, so the border colour stays visible in the gaps
    // between them.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(look_.cardBorder);
        painter.drawRoundedRect(box, 8, 8);
        // The tiles have square corners; without this clip they would paint over the rounded
        // outline. The clip lies 1 further in than the box, so its radius is 7 instead of 8.
        QPainterPath inner;
        inner.addRoundedRect(box.adjusted(1, 1, -1, -1), 7, 7);
        painter.setClipPath(inner);
        // The grid layout is a child object too; the cast skips it.
        for (const QObject *child : children()) {
            const auto *tile = qobject_cast<const QWidget *>(child);
            if (tile)
                painter.fillRect(tile->geometry(), look_.cardBackground);
        }
    }

private:
    StatsLook look_;
};

// A push button whose one-line label shrinks (down to 9 px) until it fits its width.
class FittingButton final : public QPushButton {
public:
    // The style is kept because each new font size sets the whole sheet again from this base.
    FittingButton(const QString &text, QString style)
        : QPushButton(text)
        , style_(std::move(style))
    {
        setStyleSheet(style_);
    }

protected:
    // Tries 14 px first and goes down one pixel at a time until the label fits. Sizes 14 to 10 are
    // measured; 9 is the floor and is taken without measuring, so a very long label can still be
    // wider than the button.
    void resizeEvent(QResizeEvent *event) override
    {
        QPushButton::resizeEvent(event);
        int size = 14;
        // 28 px of the width are kept clear of the label: a button 120 wide leaves 92 for the
        // text.
        const int room = width() - 28;
        while (size > 9) {
            QFont probe = font();
            probe.setPixelSize(size);
            if (QFontMetrics(probe).horizontalAdvance(text()) <= room)
                break;
            --size;
        }
        // Setting a style sheet restyles the button, so it is done only when the size differs.
        // `fitted_` starts at 0, which no fitted size equals, so the first resize applies one.
        if (size != fitted_) {
            fitted_ = size;
            // The size rule comes last in the sheet, so it wins over a font size given for the
            // same selector in the base style.
            setStyleSheet(style_ + QStringLiteral("QPushButton { font-size: %1px; }").arg(size));
        }
    }

private:
    QString style_;
    int fitted_ = 0;
};

// A button of the recap actions: 36 high, its label shrunk to fit on one line.
QPushButton *recapButton(const QString &text, const QString &style, const QString &objectName)
{
    auto *button = new FittingButton(text, style);
    button->setObjectName(objectName);
    button->setFixedHeight(36);
    // An explicit minimum takes the place of the one derived from the label, so a layout can make
    // the button narrower than its text and leave the label to shrink.
    button->setMinimumWidth(60);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The save and copy buttons, equal in width and 8 apart, disabled together while `busy`.
struct RecapButtons {
    QWidget *row = nullptr;
    QPushButton *save = nullptr;
    QPushButton *copy = nullptr;
};

// `context` only lends its language and theme. The row has no parent yet: the caller has to add it
// to a layout, which then owns it and both buttons.
RecapButtons recapButtons(const QWidget *context)
{
    const AppLocalizations &l10n = AppLocalizations::of(context);
    const ThemeData &roles = AppTheme::of(context).desktop();
    // A copy of the scheme: the changed primary colours reach the save button alone, while the
    // copy button is styled from the theme's own scheme.
    ColorScheme brand = roles.scheme;
    brand.primary = QColor::fromRgba(0xFFB8009A);
    brand.onPrimary = Qt::white;
    RecapButtons buttons;
    buttons.row = new QWidget;
    auto *row = new QHBoxLayout(buttons.row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    buttons.save = recapButton(l10n.statsRecapSaveImage(),
        desktopFilledButtonStyle(brand) + QStringLiteral("QPushButton { font-weight: 600; }"),
        QStringLiteral("statsRecapSave"));
    buttons.copy = recapButton(l10n.statsRecapCopy(),
        desktopOutlinedButtonStyle(roles.scheme)
            + QStringLiteral("QPushButton { font-weight: 500; }"),
        QStringLiteral("statsRecapCopy"));
    // Equal stretches keep both buttons the same width, whatever the length of their labels.
    row->addWidget(buttons.save, 1);
    row->addWidget(buttons.copy, 1);
    return buttons;
}

// The pointers are plain ones, so a caller that has waited must first know that the widget holding
// the buttons still exists. Null buttons, as in a default-made RecapButtons, are skipped.
void setBusy(const RecapButtons &buttons, bool busy)
{
    if (buttons.save)
        buttons.save->setEnabled(!busy);
    if (buttons.copy)
        buttons.copy->setEnabled(!busy);
}

// The PNG of the controller's card on the clipboard.
QCoro::Task<std::optional<QString>> copyImage(
    QPointer<RecapCardController> controller, const AppLocalizations *l10n)
{
    // An exception thrown in this task surfaces where runRecapAction() awaits it, and there
    // becomes the failure message.
    if (!controller)
        throw std::runtime_error("The recap went before it was copied");
    auto rendering = controller->png(*l10n);
    const QByteArray png = co_await std::move(rendering);
    // Decoding the PNG again proves that it is readable and gives the clipboard a plain image
    // beside the PNG bytes, so programs that take only one of the two forms can paste it.
    QImage image;
    if (png.isEmpty() || !image.loadFromData(png, "PNG"))
        throw std::runtime_error("The recap image could not be made");
    auto *data = new QMimeData;
    data->setImageData(image);
    data->setData(QStringLiteral("image/png"), png);
    // The clipboard takes ownership of `data`, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
    co_return l10n->statsRecapCopied();
}

// The PNG of the controller's card in a file the user picks.
QCoro::Task<std::optional<QString>> saveImage(QPointer<QWidget> view,
    QPointer<RecapCardController> controller,
    RecapSaveDialog dialog,
    const AppLocalizations *l10n)
{
    // An empty dialog function counts as a failure, not as a cancelled save, so the person gets a
    // message.
    if (!controller || !dialog)
        throw std::runtime_error("The recap went before it was saved");
    const RecapSaveRequest request { l10n->statsRecapSaveImage(),
        controller->fileName(),
        QStringLiteral("PNG (*.png)"),
        QStringLiteral("png") };
    // The path is asked for before the card is rendered, so a cancelled dialog costs no rendering.
    const std::optional<QString> chosen = dialog(view.data(), request);
    // No value means the person cancelled: runRecapAction() then shows no message and counts
    // nothing.
    if (!chosen || chosen->isEmpty())
        co_return std::nullopt;
    const QString &path = *chosen;
    // Checked a second time because a dialog such as askRecapSavePath() runs its own event loop,
    // during which the page and its controller can be deleted.
    if (!controller)
        throw std::runtime_error("The recap went before it was saved");
    auto rendering = controller->png(*l10n);
    const QByteArray png = co_await std::move(rendering);
    if (png.isEmpty())
        throw std::runtime_error("The recap image could not be made");
    // QSaveFile writes to a temporary file and puts it in place only on commit(). After a failed
    // open, a short write or a failed commit, a file that was already at `path` keeps its old
    // content.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit())
        throw std::runtime_error(
            ("Writing the recap image failed: " + file.errorString()).toStdString());
    co_return l10n->statsRecapSaved();
}

// The recap preview: the card at 4:5 with its switches, the no-money note and the actions.
class RecapPreview final : public QWidget {
public:
    // The controller belongs to the page and is held through a QPointer, so the sheet has to cope
    // with its going. The busy flag is shared, because a running action can outlast the sheet.
    RecapPreview(QPointer<RecapCardController> controller,
        AnalyticsManager &analytics,
        RecapSaveDialog dialog)
        : controller_(std::move(controller))
        , analytics_(analytics)
        , dialog_(std::move(dialog))
        , busy_(std::make_shared<bool>(false))
    {
        setObjectName(QStringLiteral("statsRecapPreview"));
        const AppLocalizations &l10n = AppLocalizations::of(this);
        const StatsLook look = StatsLook::computerOf(this);
        auto *column = plainColumn(this, 0);
        auto *bar = new QWidget;
        auto *barRow = new QHBoxLayout(bar);
        barRow->setContentsMargins(20, 12, 12, 12);
        const int year = controller_ ? controller_->recap().year : 0;
        auto *title = new StatsText(l10n.statsRecapBannerTitle(QString::number(year)),
            statsFont(16, QFont::DemiBold),
            look.text);
        title->setObjectName(QStringLiteral("statsRecapPreviewTitle"));
        barRow->addWidget(title, 1);
        auto *close = new QPushButton;
        close->setObjectName(QStringLiteral("statsRecapPreviewClose"));
        close->setFlat(true);
        close->setIcon(Icon::icon(Icons::close, look.text, 20));
        close->setToolTip(l10n.close());
        close->setFixedSize(32, 32);
        // The route is looked up at the click: it is made around this widget only after the
        // constructor has returned.
        connect(
            close, &QPushButton::clicked, this, [this] { RouteHandle<void>::of(this).close(); });
        barRow->addWidget(close);
        column->addWidget(bar);
        column->addWidget(statsDivider(look));

        auto *body = new QWidget;
        auto *bodyColumn = plainColumn(body, 12);
        bodyColumn->setContentsMargins(24, 20, 24, 20);
        // Without a controller there is no card and no switch, and `covers_` and `hours_` stay
        // null; sync() returns early in that case.
        if (controller_) {
            auto *card = new RecapCard(*controller_);
            card->setObjectName(QStringLiteral("statsRecapPreviewCard"));
            bodyColumn->addWidget(card, 1, Qt::AlignHCenter);
            covers_ = new QCheckBox(l10n.statsRecapShowCovers());
            covers_->setObjectName(QStringLiteral("statsRecapShowCovers"));
            hours_ = new QCheckBox(l10n.statsRecapShowHours());
            hours_->setObjectName(QStringLiteral("statsRecapShowHours"));
            bodyColumn->addWidget(covers_);
            bodyColumn->addWidget(hours_);
            // The switches write only to the controller, and sync() reads the result back on
            // changed(). The page's own save and copy buttons use the same controller, so a choice
            // made here still holds for them after the sheet has closed.
            connect(covers_, &QCheckBox::toggled, this, [this](bool on) {
                if (controller_)
                    controller_->setShowCovers(on);
            });
            connect(hours_, &QCheckBox::toggled, this, [this](bool on) {
                if (controller_)
                    controller_->setShowHours(on);
            });
            connect(controller_, &RecapCardController::changed, this, [this] { sync(); });
            sync();
        }
        auto *note = new StatsText(l10n.statsRecapNoMoney(), statsFont(13), look.muted);
        note->setObjectName(QStringLiteral("statsRecapNoMoney"));
        bodyColumn->addWidget(note);
        bodyColumn->addSpacing(4);
        buttons_ = recapButtons(this);
        bodyColumn->addWidget(buttons_.row);
        column->addWidget(body, 1);
        connect(buttons_.save, &QPushButton::clicked, this, [this] { run(true); });
        connect(buttons_.copy, &QPushButton::clicked, this, [this] { run(false); });
        // Started after changed() is connected, so a change signalled while the covers load
        // reaches sync().
        if (controller_)
            finishInBackground(
                controller_->loadCovers(), QStringLiteral("Loading the recap covers: "));
    }

private:
    // Copies the controller's state into the switches. A switch the recap has no use for is
    // hidden, but still takes the controller's value.
    void sync()
    {
        if (!controller_)
            return;
        // setChecked() emits toggled(), which would write the value straight back to the
        // controller; the blockers keep this a one-way copy.
        const QSignalBlocker coversBlock(covers_);
        const QSignalBlocker hoursBlock(hours_);
        covers_->setVisible(controller_->offersCovers());
        covers_->setChecked(controller_->showCovers());
        hours_->setVisible(controller_->offersHours());
        hours_->setChecked(controller_->showHours());
    }

    // Starts saving or copying and keeps both buttons disabled until it is over. What the action
    // needs is copied out of the sheet first, since the sheet may be closed while the action runs.
    void run(bool save)
    {
        if (*busy_)
            return;
        const AppLocalizations *l10n = &AppLocalizations::of(this);
        QPointer<QWidget> self(this);
        RecapButtons buttons = buttons_;
        std::function<QCoro::Task<std::optional<QString>>()> action;
        if (save) {
            action = [self, controller = controller_, dialog = dialog_, l10n] {
                return saveImage(self, controller, dialog, l10n);
            };
        } else {
            // Copying opens no dialog, so unlike saving it needs no view.
            action = [controller = controller_, l10n] { return copyImage(controller, l10n); };
        }
        // Must come before the action is started: a QCoro task runs at once up to its first
        // suspension, and the save dialog opens in that stretch.
        setBusy(buttons, true);
        auto running = runRecapAction(self,
            busy_,
            save ? QStringLiteral("save") : QStringLiteral("copy"),
            controller_,
            analytics_,
            std::move(action));
        // The lambda captures nothing and takes its values as parameters, because parameters are
        // kept in the coroutine's frame while captures would go with the temporary lambda at the
        // end of this statement.
        finishInBackground(
            [](QCoro::Task<> task, QPointer<QWidget> view, RecapButtons b) -> QCoro::Task<> {
                co_await std::move(task);
                // The buttons are children of the sheet, so a living `view` means that the plain
                // pointers in `b` are still valid.
                if (view)
                    setBusy(b, false);
            }(std::move(running), self, buttons),
            QStringLiteral("The recap action: "));
    }

    QPointer<RecapCardController> controller_;
    AnalyticsManager &analytics_;
    RecapSaveDialog dialog_;
    std::shared_ptr<bool> busy_;
    QCheckBox *covers_ = nullptr;
    QCheckBox *hours_ = nullptr;
    RecapButtons buttons_;
};

// The toolkit's save dialog, which adds its default suffix only to a name without a dot: a
// name such as "recap.2025" gets ".png" here, and the question about replacing a file is asked
// about that final name before the dialog closes.
class RecapFileDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    // The name to write, once the dialog was accepted.
    [[nodiscard]] QString chosen() const
    {
        // Set only when accept() added the suffix itself; in the other cases the toolkit's own
        // selection is the answer.
        if (chosen_)
            return *chosen_;
        const QStringList files = selectedFiles();
        return files.isEmpty() ? QString() : files.first();
    }

    // Steps in only where the suffix is missing: "recap.2025" becomes "recap.2025.png", is checked
    // against the disk under that name and then ends the dialog. Returning without calling a base
    // accept() leaves the dialog open.
    void accept() override
    {
        const QStringList files = selectedFiles();
        // No name, or several, is left to the toolkit to handle.
        if (files.size() != 1) {
            QFileDialog::accept();
            return;
        }
        const QString typed = files.first();
        const QString path = recapPathWithSuffix(typed);
        const QFileInfo typedInfo(typed);
        // A folder is opened, and a name that already ends in ".png" is the toolkit's to check.
        if (path == typed || typedInfo.isDir() || typedInfo.fileName().isEmpty()) {
            QFileDialog::accept();
            return;
        }
        const QFileInfo info(path);
        // A folder may already have the completed name. It is entered, as the toolkit does with a
        // typed folder, and the dialog stays open.
        if (info.isDir()) {
            setDirectory(info.absoluteFilePath());
            return;
        }
        if (info.exists() && !testOption(QFileDialog::DontConfirmOverwrite)) {
            const auto answer = QMessageBox::warning(this,
                windowTitle(),
                QFileDialog::tr("%1 already exists.\nDo you want to replace it?")
                    .arg(info.fileName()),
                QMessageBox::Yes | QMessageBox::No,
                QMessageBox::No);
            // The dialog stays open on No, so another name can be typed.
            if (answer != QMessageBox::Yes)
                return;
        }
        chosen_ = path;
        // Skips QFileDialog::accept(), which would judge the typed name without the suffix again.
        // `chosen_` has to be set before this, since chosen() reads it once exec() returns.
        QDialog::accept();
    }

private:
    std::optional<QString> chosen_;
};

} // namespace

// Blocks in the dialog's own event loop until it is closed, so callers must check again whatever
// could have been deleted meanwhile.
std::optional<QString> askRecapSavePath(QWidget *parent, const RecapSaveRequest &request)
{
    RecapFileDialog dialog(parent, request.title);
    // The toolkit's own widgets are used so that RecapFileDialog::accept() decides whether the
    // dialog closes.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(request.nameFilter);
    dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.selectFile(request.proposedName);
    // A cancelled dialog and an accepted one without a name give the same answer, which
    // saveImage() treats as a cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.chosen().isEmpty())
        return std::nullopt;
    return dialog.chosen();
}

// The case of the ending does not matter: "Recap.PNG" is kept as it is, while "recap.jpg" becomes
// "recap.jpg.png", as another ending is never replaced.
QString recapPathWithSuffix(const QString &path)
{
    if (path.toLower().endsWith(QStringLiteral(".png")))
        return path;
    return path + QStringLiteral(".png");
}

// Runs one save or copy at a time for each `busy` flag, which must not be null. The action returns
// the text to show when done, returns no value when the person cancelled, and throws when it
// failed. `analytics` is held by reference and must outlive the action.
QCoro::Task<> runRecapAction(QPointer<QWidget> view,
    std::shared_ptr<bool> busy,
    QString how,
    QPointer<RecapCardController> controller,
    AnalyticsManager &analytics,
    std::function<QCoro::Task<std::optional<QString>>()> action)
{
    // The flag is tested and set here with no suspension between the two, so a second call made
    // while the first one waits ends at once without running its action.
    if (*busy)
        co_return;
    *busy = true;
    // The action is called inside the try block as well as awaited there, so an exception thrown
    // before its task exists is handled too.
    try {
        auto running = action();
        const std::optional<QString> done = co_await std::move(running);
        // The success is counted even if the view has gone, since the image was made; only the
        // message needs a view.
        if (done) {
            if (view) {
                if (SnackBarHost *host = SnackBarHost::of(view.data()))
                    host->showMessage(SnackBarMessage { .text = *done });
            }
            // Covers count as shared only if images were there to draw: a switch that is on with
            // no loaded cover reports false.
            const bool covers
                = controller && controller->showCovers() && !controller->coverImages().isEmpty();
            const bool hours = controller && controller->showHours() && controller->offersHours();
            analytics.statsRecapShared(covers, hours, how);
        }
    } catch (const std::exception &error) {
        // Recorded whether or not the view still exists; the message below needs one.
        CrashReporter::instance().recordError(
            QString::fromUtf8(error.what()), {}, QStringLiteral("stats recap"));
        if (view) {
            if (SnackBarHost *host = SnackBarHost::of(view.data()))
                host->showMessage(SnackBarMessage {
                    .text = AppLocalizations::of(view.data()).statsRecapFailed() });
        }
    }
    // A view closed meanwhile leaves its flag alone; the flag goes with it.
    if (view)
        *busy = false;
}

// Page

DesktopStatsPage::DesktopStatsPage(DesktopStatsPageServices services, QWidget *parent)
    : QWidget(parent)
    , services_(std::move(services))
    , cardBusy_(std::make_shared<bool>(false))
{
    setObjectName(QStringLiteral("desktopStatsPage"));
    // A timer passed in is moved out of `services_`, so it must not be used from there afterwards.
    auto timer
        = services_.refreshTimer ? std::move(services_.refreshTimer) : makeQtStatsRefreshTimer();
    cubit_ = std::make_unique<StatsCubit>(services_.projects,
        services_.preferences,
        services_.analytics,
        services_.currency,
        std::move(timer));

    auto *column = plainColumn(this, 0);
    // Stays in the toolbar for the life of the page; rebuild() replaces only the period control
    // inside it.
    periodHolder_ = new QWidget;
    plainColumn(periodHolder_, 0);
    money_ = new QPushButton;
    money_->setObjectName(QStringLiteral("statsMoneyButton"));
    money_->setFixedHeight(36);
    money_->setCursor(Qt::PointingHandCursor);
    // Changes only the cubit. The button's own text and icon follow in rebuild(), once the cubit
    // signals its new state.
    connect(money_, &QPushButton::clicked, this, [this] {
        cubit_->setMoneyHidden(!cubit_->state().moneyHidden);
    });
    toolbar_ = new DesktopToolbar(
        LocalizedText(&AppLocalizations::statsTab), {}, { periodHolder_, money_ }, this);
    column->addWidget(toolbar_);
    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("statsScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    // The content takes the viewport's width, so resizing the window resizes `content_` and leads
    // through eventFilter() to relayout().
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(scroll_, 1);

    // The order matters: rebuild() makes a recap card only if `recap_` is set, and takes its year
    // from that controller.
    connect(cubit_.get(), &StatsCubit::stateChanged, this, [this] {
        followRecap();
        rebuild();
    });
    // "Today", the year and the recap offer follow the calendar when the program is back.
    connect(
        qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                cubit_->refresh();
        });
    // Takes over what the cubit holds already. Without figures rebuild() returns at once, and the
    // content is built at a later state change.
    followRecap();
    rebuild();
}

// The order matters. The section trackers inside `scroll_` refer to the cubit, and left to
// QWidget's destructor they would outlive it, as members are destroyed first. So the widgets go
// first, then the controllers, and the cubit is closed last.
DesktopStatsPage::~DesktopStatsPage()
{
    delete scroll_;
    // A null `scroll_` makes rebuild() return, should a state change still arrive.
    scroll_ = nullptr;
    delete recap_.data();
    for (const QPointer<RecapCardController> &retired : std::as_const(retired_))
        delete retired.data();
    cubit_->close();
}

// A recap card needs more room for one row. With a recap, 1000 gives oneRow, 800 recapBelow and
// 600 stacked; without one, 800 already gives oneRow. recapBelow is returned only with a recap,
// which relayout() relies on.
StatsOverviewLayout DesktopStatsPage::overviewLayoutFor(int width, bool hasRecap)
{
    if (hasRecap && width >= 952)
        return StatsOverviewLayout::oneRow;
    if (width >= 696)
        return hasRecap ? StatsOverviewLayout::recapBelow : StatsOverviewLayout::oneRow;
    return StatsOverviewLayout::stacked;
}

// At 776 two equal columns with the gap of 16 between them are 380 wide each.
int DesktopStatsPage::sectionColumnsFor(int width)
{
    return width >= 776 ? 2 : 1;
}

// 0 until the first build, which waits for the cubit to have figures.
int DesktopStatsPage::contentWidth() const
{
    return content_ ? content_->width() : 0;
}

QAbstractButton *DesktopStatsPage::moneyButton() const
{
    return money_;
}

void DesktopStatsPage::followRecap()
{
    const std::optional<StatsRecap> &recap = cubit_->state().recap;
    // A recap of the same year is updated in place, so an open preview keeps its controller and
    // the switches their settings while the figures change.
    if (recap_ && recap && recap_->recap().year == recap->year) {
        recap_->setRecap(*recap);
        return;
    }
    // A controller of another year (or of a recap that went) stays until the page goes.
    if (recap_)
        retired_ << recap_;
    // The page is the parent, yet the destructor deletes the controllers itself to fix their place
    // in the order. A null `recap_` leaves the overview without a recap card.
    recap_ = recap ? new RecapCardController(services_.photos, *recap, this) : nullptr;
}

void DesktopStatsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Before the first paint: the figures and the views built from them are ready for it.
    cubit_->setShown(true);
}

void DesktopStatsPage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A minimised window keeps its page shown.
    if (!event->spontaneous())
        cubit_->setShown(false);
}

void DesktopStatsPage::changeEvent(QEvent *event)
{
    // Texts, fonts and colours are read when the widgets are built, so a new language or theme
    // needs a rebuild.
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || isThemeChange(event))
        scheduleRebuild();
}

// Joins the changes of one event loop pass into a single rebuild.
void DesktopStatsPage::scheduleRebuild()
{
    if (rebuildQueued_)
        return;
    rebuildQueued_ = true;
    // If a state change has rebuilt the page before the timer fires, the flag is cleared and
    // nothing is left to do. With the page as context, the call is dropped when the page is
    // deleted.
    QTimer::singleShot(0, this, [this] {
        if (rebuildQueued_)
            rebuild();
    });
}

// Only looks on: the events still reach their widgets. Content and recap cards of an earlier build
// keep their filter but no longer match the members, so they are ignored.
bool DesktopStatsPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == content_ && event->type() == QEvent::Resize)
        relayout();
    // The enabled save and copy buttons take their own clicks, so pressing them does not open the
    // preview as well.
    if (watched == recapCard_ && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton)
            openRecapPreview();
    }
    return QWidget::eventFilter(watched, event);
}

// `count` is passed apart from the kits because it can differ from their number: the long-session
// hint brings a count of its own. Without a projects flow the hint does nothing.
void DesktopStatsPage::openKits(StatsHintKind kind, const QList<Project> &kits, int count)
{
    if (!services_.flow)
        return;
    StatsKitsListServices services { services_.analytics,
        *services_.flow,
        services_.photos,
        [](StatsKitsList *list) {
            return desktopPageSheetRoute<Project>(
                list, QStringLiteral("Stats Kits List"), 600, 520);
        } };
    finishInBackground(showStatsKitsList(this, count, true, kind, kits, std::move(services)),
        QStringLiteral("The statistics kits list: "));
}

// Makes the cards but does not place them: the row comes back with an empty grid and the cards
// have no parent until relayout() adds them. rebuild() therefore has to call relayout() after
// this.
QWidget *DesktopStatsPage::buildOverview(const StatsState &state)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const StatsLook look = StatsLook::computerOf(this);
    const StatsOverviewTexts texts(
        l10n, state.stats.overview, state.year, state.period, state.stats.firstKitYear);

    auto *finished = new QWidget;
    auto *finishedColumn = plainColumn(finished, 6);
    auto *heading = new StatsText(texts.heading(), statsFont(14), look.muted);
    heading->setObjectName(QStringLiteral("statsOverviewHeading"));
    finishedColumn->addWidget(heading);
    auto *figureLine = new QWidget;
    auto *figureRow = new QHBoxLayout(figureLine);
    figureRow->setContentsMargins(0, 0, 0, 0);
    figureRow->setSpacing(10);
    auto *figure = new StatsText(texts.finished(), statsFont(52, QFont::Bold), look.text);
    figure->setObjectName(QStringLiteral("statsFinishedFigure"));
    figure->setShrinking(24);
    figureRow->addWidget(figure, 0, Qt::AlignBottom);
    auto *figureLabel
        = new StatsText(texts.finishedLabel(), statsFont(18, QFont::DemiBold), look.text);
    figureLabel->setObjectName(QStringLiteral("statsFinishedLabel"));
    figureLabel->setWrapping(2);
    // The label is aligned with the bottom of the much larger figure; this margin lifts its text
    // by 10.
    figureLabel->setContentsMargins(0, 0, 0, 10);
    figureRow->addWidget(figureLabel, 1, Qt::AlignBottom);
    finishedColumn->addWidget(figureLine);
    if (const std::optional<QString> split = texts.split()) {
        auto *line = new StatsText(*split, statsFont(13), look.muted);
        line->setObjectName(QStringLiteral("statsFinishedSplit"));
        line->setWrapping(0);
        finishedColumn->addWidget(line);
    }
    const QList<Project> &undated = state.stats.hints.noFinishDate;
    // The hint is shown only while a single year is selected, not for the other kinds of period.
    if (std::holds_alternative<StatsYear>(state.period) && !undated.isEmpty()) {
        const auto count = static_cast<int>(undated.size());
        // The link holds its own copy of the kits, so it does not depend on the cubit's state
        // staying as it was.
        auto *link = new StatsHintLink(look, l10n.statsNoFinishDate(count), [this, undated, count] {
            openKits(StatsHintKind::noFinishDate, undated, count);
        });
        link->setObjectName(QStringLiteral("statsNoFinishDateLink"));
        finishedColumn->addWidget(link);
    }
    finishedColumn->addStretch(1);
    finishedCard_ = new StatsCard(look, finished);
    finishedCard_->setObjectName(QStringLiteral("statsFinishedCard"));

    tilesCard_ = new TilesCard(look,
        { { texts.drills(), texts.drillsLabel() },
            { texts.hours(), texts.hoursLabel() },
            { texts.added(), texts.addedLabel() },
            { texts.stashChange(), texts.stashChangeLabel() } });
    recapCard_ = recap_ ? buildRecapCard() : nullptr;

    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("statsOverviewRow"));
    overviewGrid_ = new QGridLayout(row);
    overviewGrid_->setContentsMargins(0, 0, 0, 0);
    overviewGrid_->setSpacing(kGap);
    return row;
}

// `recap_` must be set; buildOverview() calls this only then.
QWidget *DesktopStatsPage::buildRecapCard()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const StatsLook look = StatsLook::computerOf(this);
    auto *content = new QWidget;
    auto *column = plainColumn(content, 14);
    auto *top = new QWidget;
    auto *topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(0, 0, 0, 0);
    topRow->setSpacing(12);
    topRow->addWidget(new RecapMiniMosaic(46, false), 0, Qt::AlignTop);
    auto *texts = new QWidget;
    auto *textColumn = plainColumn(texts, 2);
    auto *title = new StatsText(l10n.statsRecapBannerTitle(QString::number(recap_->recap().year)),
        statsFont(15, QFont::DemiBold),
        look.text);
    title->setObjectName(QStringLiteral("statsRecapTitle"));
    title->setWrapping(2);
    textColumn->addWidget(title);
    auto *text = new StatsText(l10n.statsRecapBannerTextComputer(), statsFont(13), look.muted);
    text->setWrapping(2);
    textColumn->addWidget(text);
    textColumn->addStretch(1);
    topRow->addWidget(texts, 1);
    column->addWidget(top);
    column->addStretch(1);
    const RecapButtons buttons = recapButtons(this);
    column->addWidget(buttons.row);
    cardSave_ = buttons.save;
    cardCopy_ = buttons.copy;
    // The card may be rebuilt while an action is running. The busy flag belongs to the page, not
    // to the card, so the new buttons start out disabled.
    updateCardButtons();
    connect(buttons.save, &QPushButton::clicked, this, [this] {
        finishInBackground(saveRecap(), QStringLiteral("Saving the recap: "));
    });
    connect(buttons.copy, &QPushButton::clicked, this, [this] {
        finishInBackground(copyRecap(), QStringLiteral("Copying the recap: "));
    });
    auto *card = new StatsCard(look, content);
    card->layout()->setContentsMargins(18, 16, 18, 16);
    card->setObjectName(QStringLiteral("statsRecapCard"));
    card->setCursor(Qt::PointingHandCursor);
    // Lets eventFilter() open the preview on a left click on the card.
    card->installEventFilter(this);
    return card;
}

// Builds the content anew from the cubit's state instead of updating widgets, keeping only the
// toolbar, the scroll area and the scroll position.
void DesktopStatsPage::rebuild()
{
    // Also cancels a rebuild that is still queued, since this one covers it.
    rebuildQueued_ = false;
    // Without figures (never shown yet) there is nothing to build from.
    if (!scroll_ || !cubit_->hasFigures())
        return;
    const StatsState &state = cubit_->state();
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const StatsLook look = StatsLook::computerOf(this);
    // Read once, so that the sections given a time agree on it even if midnight passes during the
    // build.
    const QDateTime now = appClock().now().toLocalTime();
    const StatsFormat format = statsFormatOf(l10n, state);

    // The toolbar's actions.
    retireWidget(periodControl_);
    periodControl_ = new StatsPeriodControl(
        look,
        state.period,
        state.year,
        state.stats.yearsWithData,
        [this](StatsPeriod period) { cubit_->setPeriod(period); },
        periodHolder_);
    periodHolder_->layout()->addWidget(periodControl_);
    const bool hidden = state.moneyHidden;
    money_->setText(hidden ? l10n.statsShowAmounts() : l10n.statsHideAmounts());
    money_->setIcon(Icon::icon(hidden ? Icons::visibility : Icons::visibilityOff, look.text, 18));
    money_->setStyleSheet(desktopOutlinedButtonStyle(AppTheme::of(this).desktop().scheme)
        + QStringLiteral("QPushButton { padding: 0 12px; }"));

    const int scrolled = scroll_->verticalScrollBar()->value();
    // Taken out first because setWidget() would delete the old content on the spot; it is retired
    // below, once the new content is in place.
    QWidget *previous = scroll_->takeWidget();
    auto *outer = new QWidget;
    outer->setObjectName(QStringLiteral("statsContentOuter"));
    auto *outerRow = new QHBoxLayout(outer);
    outerRow->setContentsMargins(32, 24, 32, 40);
    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("statsContent"));
    content_->setMaximumWidth(kContentMaxWidth);
    // Centred at most 1100 wide: the content takes the room first, the stretches the rest.
    outerRow->addStretch(1);
    // With 1236 of room the content gets its maximum of 1100 and the two stretches share the other
    // 136, 68 on each side. In a narrower window the stretches get next to nothing.
    outerRow->addWidget(content_, 10000);
    outerRow->addStretch(1);
    auto *column = plainColumn(content_, kGap);

    QWidget *overview = buildOverview(state);
    column->addWidget(new StatsSectionTracker(*cubit_, QStringLiteral("overview"), overview));

    const StatsSnapshot &stats = state.stats;
    const StatsHints hints = stats.hints;
    // Stays empty when no kit lacks a price, so the money section is given no action.
    std::function<void()> onNoPrice;
    if (!hints.noPrice.isEmpty()) {
        onNoPrice = [this, kits = hints.noPrice] {
            openKits(StatsHintKind::noPrice, kits, static_cast<int>(kits.size()));
        };
    }
    // The tags scope may be null; the collection section then gets an empty list.
    const QList<Tag> tags = services_.tags ? services_.tags->tags() : QList<Tag> {};
    // The order of this list is the order on the page: in two columns stash and money share the
    // first row, time and collection the second.
    sections_ = {
        new StatsSectionTracker(*cubit_,
            QStringLiteral("stash"),
            new StatsStashSection(look, stats.stash, format, now)),
        new StatsSectionTracker(*cubit_,
            QStringLiteral("money"),
            new StatsMoneySection(look, stats.money, format, now, {}, onNoPrice)),
        new StatsSectionTracker(*cubit_,
            QStringLiteral("time"),
            new StatsTimeSection(look,
                stats.time,
                hints.longSessions,
                format,
                now,
                [this, kits = hints.longSessionKits, count = hints.longSessions] {
                    openKits(StatsHintKind::longSession, kits, count);
                })),
        new StatsSectionTracker(*cubit_,
            QStringLiteral("collection"),
            new StatsCollectionSection(look, stats.collection, format, tags)),
    };
    auto *grid = new QWidget;
    grid->setObjectName(QStringLiteral("statsSectionsGrid"));
    sectionsGrid_ = new QGridLayout(grid);
    sectionsGrid_->setContentsMargins(0, 0, 0, 0);
    sectionsGrid_->setSpacing(kGap);
    column->addWidget(grid);
    column->addStretch(1);

    // Installed before setWidget(), so the first resize of the new content is seen too.
    content_->installEventFilter(this);
    overviewLayout_ = StatsOverviewLayout::stacked;
    // 0 is not a possible number of columns, so the next relayout() is sure to place the new
    // sections.
    sectionColumns_ = 0;
    scroll_->setWidget(outer);
    retireWidget(previous);
    // Places the cards even if setting the widget brought no resize event.
    relayout();
    // Comes last because the scroll bar limits the value to its range, and the range depends on
    // the new content.
    scroll_->verticalScrollBar()->setValue(scrolled);
}

// Runs at each resize of the content but moves widgets only when the arrangement changes, so most
// steps of dragging a window edge cost two comparisons.
void DesktopStatsPage::relayout()
{
    if (!content_ || !overviewGrid_ || !sectionsGrid_)
        return;
    const int width = content_->width();
    const StatsOverviewLayout overview = overviewLayoutFor(width, recapCard_ != nullptr);
    const int columns = sectionColumnsFor(width);
    // The second test is for a new build: rebuild() resets the layout to stacked, so in a narrow
    // window nothing would seem to have changed and the cards would never be placed.
    if (overview != overviewLayout_ || !overviewGrid_->count()) {
        overviewLayout_ = overview;
        for (QWidget *card : { finishedCard_, tilesCard_, recapCard_ }) {
            if (card)
                overviewGrid_->removeWidget(card);
        }
        // A grid keeps its stretches when widgets leave it: the 2 of column 1 would still take
        // width in the stacked layout. Three rows and columns cover the highest index used below.
        for (int i = 0; i < 3; ++i) {
            overviewGrid_->setColumnStretch(i, 0);
            overviewGrid_->setRowStretch(i, 0);
        }
        switch (overview) {
        case StatsOverviewLayout::oneRow:
            overviewGrid_->addWidget(finishedCard_, 0, 0);
            overviewGrid_->addWidget(tilesCard_, 0, 1);
            overviewGrid_->setColumnStretch(0, 1);
            // Tiles get twice the share of the finished card, and with a recap the shares are 1 :
            // 2 : 1.
            overviewGrid_->setColumnStretch(1, 2);
            if (recapCard_) {
                overviewGrid_->addWidget(recapCard_, 0, 2);
                overviewGrid_->setColumnStretch(2, 1);
            }
            break;
        case StatsOverviewLayout::recapBelow:
            overviewGrid_->addWidget(finishedCard_, 0, 0);
            overviewGrid_->addWidget(tilesCard_, 0, 1);
            overviewGrid_->setColumnStretch(0, 1);
            overviewGrid_->setColumnStretch(1, 2);
            // `recapCard_` needs no test, as this layout is chosen only when there is one. It
            // spans both columns.
            overviewGrid_->addWidget(recapCard_, 1, 0, 1, 2);
            break;
        case StatsOverviewLayout::stacked:
            overviewGrid_->addWidget(finishedCard_, 0, 0);
            overviewGrid_->addWidget(tilesCard_, 1, 0);
            overviewGrid_->setColumnStretch(0, 1);
            if (recapCard_)
                overviewGrid_->addWidget(recapCard_, 2, 0);
            break;
        }
    }
    if (columns != sectionColumns_) {
        sectionColumns_ = columns;
        for (QWidget *section : std::as_const(sections_))
            sectionsGrid_->removeWidget(section);
        sectionsGrid_->setColumnStretch(0, 1);
        // With one column, column 1 is empty and must give up its share, or it would keep half the
        // width.
        sectionsGrid_->setColumnStretch(1, columns == 2 ? 1 : 0);
        for (qsizetype i = 0; i < sections_.size(); ++i) {
            const auto index = static_cast<int>(i);
            // In two columns index 3 goes to row 1, column 1; in one column it goes to row 3.
            if (columns == 2)
                sectionsGrid_->addWidget(sections_.at(i), index / 2, index % 2);
            else
                sectionsGrid_->addWidget(sections_.at(i), index, 0);
        }
    }
}

QCoro::Task<> DesktopStatsPage::saveRecap()
{
    // `recap_` may be replaced while the dialog is open. The action stays with the controller it
    // began with, which followRecap() retires instead of deleting.
    QPointer<RecapCardController> controller = recap_;
    const AppLocalizations *l10n = &AppLocalizations::of(this);
    RecapSaveDialog dialog = services_.saveDialog;
    QPointer<QWidget> self(this);
    // `cardBusy_` is separate from the preview's flag, so the page's buttons and the sheet's do
    // not block each other.
    auto running = runRecapAction(self,
        cardBusy_,
        QStringLiteral("save"),
        controller,
        services_.analytics,
        [self, controller, dialog, l10n] { return saveImage(self, controller, dialog, l10n); });
    auto finishing = followCardAction(std::move(running));
    co_await std::move(finishing);
}

QCoro::Task<> DesktopStatsPage::copyRecap()
{
    QPointer<RecapCardController> controller = recap_;
    const AppLocalizations *l10n = &AppLocalizations::of(this);
    QPointer<QWidget> self(this);
    auto running = runRecapAction(self,
        cardBusy_,
        QStringLiteral("copy"),
        controller,
        services_.analytics,
        [controller, l10n] { return copyImage(controller, l10n); });
    // The page goes along only for the messages and the buttons; the copying itself needs just the
    // controller and the texts.
    auto finishing = followCardAction(std::move(running));
    co_await std::move(finishing);
}

// Expects an action that has already been started, so the busy flag is set by the time of the
// first update and the buttons go grey. The second update enables them again, also after a
// failure, as runRecapAction() handles that itself.
QCoro::Task<> DesktopStatsPage::followCardAction(QCoro::Task<> action)
{
    QPointer<DesktopStatsPage> self(this);
    updateCardButtons();
    co_await std::move(action);
    // Goes through the members, because a rebuild may have replaced the buttons while the action
    // ran.
    if (self)
        self->updateCardButtons();
}

void DesktopStatsPage::updateCardButtons()
{
    // The pointers turn null when their card is deleted, so an update between two cards does
    // nothing.
    for (const QPointer<QPushButton> &button : { cardSave_, cardCopy_ }) {
        if (button)
            button->setEnabled(!*cardBusy_);
    }
}

void DesktopStatsPage::openRecapPreview()
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator || !recap_)
        return;
    // The sheet gets the page's own controller, not a copy, so its switches also affect what the
    // page's card saves.
    auto *preview = new RecapPreview(recap_, services_.analytics, services_.saveDialog);
    finishInBackground(navigator->push(desktopPageSheetRoute<void>(
                           preview, QStringLiteral("Stats Recap Preview"), 800, 520)),
        QStringLiteral("The recap preview: "));
}

QWidget *makeDesktopStatsPage(const WorkspaceContext &context, QWidget *parent)
{
    AccountScope &scope = context.scope;
    // The values are matched to the fields by position, so their order must follow the struct. The
    // last one, a null timer, makes the constructor create the Qt timer.
    DesktopStatsPageServices services { scope.projects(),
        context.services.preferences,
        context.services.analytics,
        context.services.thumbnails,
        &scope.accountPreferences().defaultCurrencyStream(),
        &personTagsScopeOf(scope),
        &desktopProjectsFlowOf(context),
        askRecapSavePath,
        nullptr };
    // `parent` owns the page. If it deletes the page before the scope closes, the connection made
    // below goes with it, since the page is its context, and nothing is deleted twice.
    auto *page = new DesktopStatsPage(std::move(services), parent);
    // The page reads the account's objects, which close after this signal.
    QObject::connect(&scope, &AccountScope::closing, page, [page] { delete page; });
    return page;
}

} // namespace mosalo
