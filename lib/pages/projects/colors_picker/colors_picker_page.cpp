/*
 * Builds the phone page for picking a kit's colours and joins its widgets to a ColorsPickerBloc.
 * Control runs in a circle: search text, row clicks and header arrows go to the bloc, its
 * stateChanged signal calls render, and render hands the list its new content. The kit-only choice
 * is held by the page and applied on top of the bloc's state. Confirm waits for the bloc's write
 * before it closes the route, while cancel closes it at once. The wrapper owns both bloc and page
 * and must delete the page first.
 */
#include "pages/projects/colors_picker/colors_picker_page.h"

#include "l10n/texts/projects_texts.h"
#include "pages/projects/colors_picker/colors_picker_list.h"
#include "services/analytics_events.h"
#include "styles/app_theme.h"
#include "utils/crash_reporter.h"
#include "utils/logger.h"
#include "widgets/icon.h"
#include "widgets/navigator.h"
#include "widgets/route.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace mosalo {

namespace {

constexpr int kBarHeight = 56;
constexpr int kBarIconSize = 24;

QToolButton *barButton(const QString &name)
{
    auto *button = new QToolButton;
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIconSize(QSize(kBarIconSize, kBarIconSize));
    button->setFixedSize(kBarHeight, kBarHeight);
    return button;
}

} // namespace

// Copies the kit's colours from the bloc's state before a click can change the selection. The
// three closing calls fill the widgets, so they must come after all of them exist.
ColorsPickerPage::ColorsPickerPage(ColorsPickerBloc &bloc, QWidget *parent)
    : QWidget(parent)
    , bloc_(bloc)
    , kitColorIds_(bloc.state().selectedColorIds)
{
    setObjectName(QStringLiteral("colorsPickerPage"));
    useAppRoles(this);
    setAutoFillBackground(true);

    close_ = barButton(QStringLiteral("colorsPickerClose"));
    confirm_ = barButton(QStringLiteral("colorsPickerConfirm"));
    title_ = new QLabel;
    title_->setObjectName(QStringLiteral("colorsPickerTitle"));
    title_->setTextFormat(Qt::PlainText);
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("colorsPickerBar"));
    bar->setFixedHeight(kBarHeight);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(0, 0, 0, 0);
    barRow->setSpacing(0);
    barRow->addWidget(close_);
    barRow->addWidget(title_, 1);
    barRow->addWidget(confirm_);

    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("colorsPickerHeader"));
    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("colorsPickerSearch"));
    searchIcon_ = search_->addAction(QIcon(), QLineEdit::TrailingPosition);
    clear_ = new QToolButton;
    clear_->setObjectName(QStringLiteral("colorsPickerClear"));
    clear_->setAutoRaise(true);
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 4, 8, 4);
    searchRow->addWidget(search_, 1);
    searchRow->addWidget(clear_);
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(0, 0, 0, 0);
    headerColumn->setSpacing(0);
    headerColumn->addLayout(searchRow);
    // A kit opened without colours gets no chip, so kitOnlyChip_ stays null and the header takes
    // the lower of its two heights, 50 rather than 98.
    const bool kitHasColors = !kitColorIds_.isEmpty();
    if (kitHasColors) {
        kitOnlyChip_ = new QPushButton;
        kitOnlyChip_->setObjectName(QStringLiteral("colorsPickerKitOnly"));
        kitOnlyChip_->setCheckable(true);
        auto *chipRow = new QHBoxLayout;
        chipRow->setContentsMargins(16, 4, 16, 8);
        chipRow->addWidget(kitOnlyChip_);
        chipRow->addStretch(1);
        headerColumn->addLayout(chipRow);
        connect(kitOnlyChip_, &QPushButton::toggled, this, &ColorsPickerPage::setKitOnly);
    }
    list_ = new ColorsPickerList(header, kitHasColors ? kHeaderWithChipHeight : kHeaderHeight);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar);
    column->addWidget(list_, 1);

    connect(search_, &QLineEdit::textChanged, this, [this](const QString &text) {
        bloc_.onFilterTextChanged(text);
    });
    // Clearing a field that is already empty emits no textChanged, so the bloc is told directly;
    // otherwise clear() reaches it through the connection above.
    connect(clear_, &QToolButton::clicked, this, [this] {
        if (search_->text().isEmpty())
            bloc_.onFilterTextChanged(QString());
        else
            search_->clear();
    });
    connect(list_, &ColorsPickerList::colorClicked, this, [this](const QString &id) {
        bloc_.onToggleColorPresence(id);
    });
    connect(list_, &ColorsPickerList::sectionToggled, this, [this](const QString &name) {
        bloc_.onToggleSectionVisibility(name);
    });
    connect(close_, &QToolButton::clicked, this, &ColorsPickerPage::cancel);
    // A QCoro task starts running when called and goes on after its handle is dropped, so the
    // result need not be kept.
    connect(confirm_, &QToolButton::clicked, this, [this] {
        [[maybe_unused]] auto confirming = confirm();
    });
    connect(&bloc_, &StateHolderBase::stateChanged, this, &ColorsPickerPage::render);
    restyle();
    retranslate();
    render();
}

ColorsPickerPage::~ColorsPickerPage() = default;

void ColorsPickerPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The title holds a count that only render puts in, so a new language needs both calls.
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        render();
    } else if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        restyle();
    }
}

void ColorsPickerPage::restyle()
{
    if (!title_)
        return; // a change while the page is still being built
    const ThemeData &theme = AppTheme::of(this).app();
    close_->setIcon(Icon::icon(Icons::close, theme.appBarIcons, kBarIconSize));
    confirm_->setIcon(Icon::icon(Icons::check, theme.appBarIcons, kBarIconSize));
    searchIcon_->setIcon(Icon::icon(Icons::search, theme.scheme.onSurfaceVariant, kBarIconSize));
    clear_->setIcon(Icon::icon(Icons::close, theme.scheme.onSurfaceVariant, kBarIconSize));
    title_->setFont(theme.appBarTitle.font());
}

void ColorsPickerPage::retranslate()
{
    const ProjectsTexts &texts = ProjectsTexts::of(this);
    search_->setPlaceholderText(texts.search());
    if (kitOnlyChip_)
        kitOnlyChip_->setText(texts.pickColorsKitOnly());
    close_->setAccessibleName(texts.close());
    confirm_->setAccessibleName(texts.apply());
    list_->setAddText(texts.addButton());
}

void ColorsPickerPage::setKitOnly(bool kitOnly)
{
    if (kitOnly == kitOnly_)
        return;
    kitOnly_ = kitOnly;
    render();
}

void ColorsPickerPage::render()
{
    const ProjectColorsPickerState &state = bloc_.state();
    title_->setText(ProjectsTexts::of(this).pickColorsTitle(state.selectedColorIds.size()));

    // With the chip on, a colour is listed if the kit had it at opening or it is ticked now. A kit
    // opened with 1 and 2, where 3 was ticked and 1 unticked, lists 1, 2 and 3: the unticked 1
    // stays in reach, while unticking 3 would take it off the list.
    QSet<QString> listed;
    if (kitOnly_) {
        listed = QSet<QString>(kitColorIds_.cbegin(), kitColorIds_.cend());
        for (const QString &id : state.selectedColorIds)
            listed.insert(id);
    }
    QList<ColorsPickerSectionData> shown;
    // setContent expects no empty section, so one without colours is dropped here, both when the
    // bloc gives it empty and when the chip leaves nothing in it.
    for (const ColorsPickerSectionData &section : state.sectionData) {
        if (!kitOnly_) {
            if (!section.colors.isEmpty())
                shown.append(section);
            continue;
        }
        ColorsPickerSectionData kept { section.name, {} };
        for (const ColorCodeItem &color : section.colors) {
            if (listed.contains(color.colorId))
                kept.colors.append(color);
        }
        if (!kept.colors.isEmpty())
            shown.append(std::move(kept));
    }
    list_->setContent(std::move(shown), state.hiddenSections, state.selectedColorIds);
}

// Runs up to the write at once and resumes when the write ends, by which time the page may be
// gone. What is needed after the wait is therefore held in locals, or reached only once self is
// tested.
QCoro::Task<> ColorsPickerPage::confirm()
{
    if (confirming_)
        co_return;
    // Set before the wait, so a second click on confirm, or one on close, does nothing while the
    // write runs.
    confirming_ = true;
    QPointer<ColorsPickerPage> self(this);
    AnalyticsEvents &analytics = bloc_.services().analytics;
    const qint64 amount = bloc_.state().selectedColorIds.size();
    try {
        co_await bloc_.persistProjectColorsPresence();
    } catch (const std::exception &error) {
        // Not for the user to handle: the page stays open, the failure goes to the reports.
        const QString text = QString::fromUtf8(error.what());
        logger().e(QStringLiteral("The picked colours were not written: ") + text);
        CrashReporter::instance().recordError(text, QString(), QStringLiteral("colors picker"));
        if (self)
            confirming_ = false;
        co_return;
    }
    if (!self)
        co_return;
    // confirming_ stays true after a success, so neither button can close the route a second time.
    // The event uses only locals, so it does not depend on the page outliving close().
    RouteHandle<void>::of(this).close();
    analytics.pickColorsApply(amount);
}

void ColorsPickerPage::cancel()
{
    if (confirming_)
        return;
    AnalyticsEvents &analytics = bloc_.services().analytics;
    RouteHandle<void>::of(this).close();
    analytics.pickColorsCancel();
}

// bloc_ is declared before page_, so it is built first and the page can take a reference to it.
// The column's addWidget then makes the page a child of the wrapper.
ColorsPickerPageWrapper::ColorsPickerPageWrapper(
    ColorsPickerServices services, QString kitId, QStringList colorIds, QWidget *parent)
    : QWidget(parent)
    , bloc_(std::make_unique<ColorsPickerBloc>(services, std::move(kitId), std::move(colorIds)))
    , page_(new ColorsPickerPage(*bloc_))
{
    setObjectName(QStringLiteral("colorsPickerPageWrapper"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(page_);
}

ColorsPickerPageWrapper::~ColorsPickerPageWrapper()
{
    // The page refers to the bloc, and members are destroyed before QWidget deletes its children;
    // left to that, the page would outlive its bloc. Deleting it by hand also takes it off the
    // wrapper's child list, so it is not deleted twice.
    delete page_;
    bloc_->close();
}

void pushColorsPickerPage(
    QWidget *caller, ColorsPickerServices services, QString kitId, QStringList colorIds)
{
    Navigator *navigator = caller ? Navigator::of(caller) : nullptr;
    // Tested before the wrapper is made, so no wrapper is left without an owner when there is no
    // navigator.
    if (!navigator)
        return;
    auto *wrapper = new ColorsPickerPageWrapper(services, std::move(kitId), std::move(colorIds));
    // The page covers the whole window; Escape (the back gesture) closes it without a result.
    [[maybe_unused]] auto showing = navigator->push(
        RouteHandle<void>(new FullWindowRoute(wrapper, QStringLiteral("Colors Picker"))));
}

} // namespace mosalo
