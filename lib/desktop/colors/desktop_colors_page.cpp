/*
 * Builds the colours page and keeps it in step with the shared bloc, which holds the search text,
 * the filters and the drill type. Input mostly goes out to the bloc and comes back as a signal:
 * new sections run render(), while a new drill type or changed custom colours run showInspector().
 * The selection is the page's own state, set in select(). All these paths end in showInspector(),
 * which compares the wanted colour and drill type with the inspector on show and replaces it only
 * if they differ. Showing and hiding the page switches the bloc on and off.
 */
#include "desktop/colors/desktop_colors_page.h"

#include "account/account_scope.h"
#include "desktop/colors/desktop_colors_wall.h"
#include "desktop/colors/desktop_custom_color_dialog.h"
#include "desktop/projects/projects_api.h"
#include "desktop/widgets/desktop_search_field.h"
#include "desktop/widgets/desktop_toolbar.h"
#include "desktop/workspace/workspace_feature.h"
#include "l10n/app_localizations.h"
#include "pages/tags/tags_api.h"
#include "repos/background_write.h"
#include "repos/custom_colors_repository.h"
#include "services/color_codes_service.h"
#include "services/mosa_shared_preferences.h"
#include "styles/app_theme.h"
#include "styles/roles_of.h"
#include "utils/color_text.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace mosalo {

// The services hold references, so the bloc, the colours and the account's repositories must
// outlive the page.
DesktopColorsPage::DesktopColorsPage(DesktopColorsPageServices services, QWidget *parent)
    : QWidget(parent)
    , services_(std::move(services))
{
    setObjectName(QStringLiteral("desktopColorsPage"));
    // A click on an empty part of the page brings the focus inside it, where the shortcuts work;
    // Tab doesn't stop on the page itself.
    setFocusPolicy(Qt::ClickFocus);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *main = new QWidget(this);
    main->setObjectName(QStringLiteral("colorsMain"));
    auto *column = new QVBoxLayout(main);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The field and the toolbar get getters of AppLocalizations instead of finished strings, which
    // is why retranslate() leaves them out.
    search_ = new DesktopSearchField(&AppLocalizations::searchColors, kSearchWidth);
    search_->setObjectName(QStringLiteral("colorsSearch"));
    connect(search_, &DesktopSearchField::textEdited, this, [this](const QString &text) {
        services_.bloc.onFilterTextChanged(text);
    });
    connect(search_, &DesktopSearchField::cleared, this, &DesktopColorsPage::clearSearch);
    newColor_ = makeDesktopLibraryAddButton(QStringLiteral("newCustomColorButton"), nullptr);
    connect(newColor_, &QPushButton::clicked, this, &DesktopColorsPage::newCustomColor);
    toolbar_ = new DesktopToolbar(
        LocalizedText(&AppLocalizations::colors), {}, { search_, newColor_ }, main);
    column->addWidget(toolbar_);

    content_ = new QStackedWidget(main);
    content_->setObjectName(QStringLiteral("colorsContent"));
    wall_ = new DesktopColorsWall(content_);
    connect(
        wall_, &DesktopColorsWall::colorClicked, this, [this](const QString &id) { select(id); });
    connect(wall_, &DesktopColorsWall::sectionClicked, this, [this](const QString &name) {
        services_.bloc.onDiscloseStateToggle(name);
    });
    content_->addWidget(wall_);
    noMatches_ = makeDesktopLibraryNoMatchesView(content_);
    connect(noMatches_.button, &QPushButton::clicked, this, &DesktopColorsPage::clearAll);
    content_->addWidget(noMatches_.view);
    column->addWidget(content_, 1);
    row->addWidget(main, 1);

    divider_ = new QWidget(this);
    divider_->setObjectName(QStringLiteral("colorsInspectorDivider"));
    divider_->setFixedWidth(1);
    // A plain child QWidget paints no background by itself; with this it fills with the palette's
    // Window colour, which restyle() sets.
    divider_->setAutoFillBackground(true);
    divider_->hide();
    row->addWidget(divider_);

    addDesktopLibraryShortcuts(
        this,
        "newCustomColorShortcut",
        [this] { focusDesktopSearchField(search_); },
        [this] { newCustomColor(); },
        [this] { select(std::nullopt); });

    connect(&services_.bloc, &ColorsTabBloc::sectionsChanged, this, &DesktopColorsPage::render);
    connect(
        &services_.bloc, &ColorsTabBloc::drillTypeChanged, this, &DesktopColorsPage::showInspector);
    // An edited custom colour keeps its id, so showInspector() leaves its pane alone; a deleted
    // one no longer resolves and its pane goes.
    connect(&services_.inspector.details.customColors,
        &CustomColorsRepository::customColorsChanged,
        this,
        &DesktopColorsPage::showInspector);
    // Change events report only later changes, so the first texts, colours and sections are set by
    // hand, once every widget these calls touch exists.
    retranslate();
    restyle();
    render(services_.bloc.latestSections());
    // The sections follow the data only while the page shows them.
    services_.bloc.setShown(false);
}

DesktopColorsPage::~DesktopColorsPage()
{
    // The inspector saves as it goes, and the stock it writes publishes at once: the page that
    // is going hears nothing of it.
    disconnect(&services_.bloc, nullptr, this, nullptr);
    disconnect(&services_.inspector.details.customColors, nullptr, this, nullptr);
    // Deleted here, while services_ and the other members still exist; as a mere child it would go
    // in QWidget's destructor, after them. With no inspector this deletes null, which does
    // nothing.
    delete inspector_.data();
}

bool DesktopColorsPage::showsNoMatches() const
{
    return content_->currentWidget() == noMatches_.view;
}

// The id is stored first because showInspector() reads it from selected_. Selecting the same
// colour again keeps its inspector, with whatever is typed there; nullopt closes it.
void DesktopColorsPage::select(const std::optional<QString> &colorId)
{
    selected_ = colorId;
    wall_->setSelectedId(colorId);
    showInspector();
}

std::optional<ColorCodeItem> DesktopColorsPage::resolve(const QString &colorId) const
{
    if (isColorIdForCustomColor(colorId))
        return services_.inspector.details.customColors.colorById(colorId);
    return services_.colors.colorById(colorId);
}

void DesktopColorsPage::render(const QList<SectionWithColors> &sections)
{
    // Cells are counted, not distinct colours: sections of 12 and 30 cells give 42, even if a
    // colour is in both. As colorCount_ starts at -1, a first count of 0 still sets the subtitle.
    int count = 0;
    for (const SectionWithColors &section : sections)
        count += static_cast<int>(section.cells.size());
    if (count != colorCount_) {
        colorCount_ = count;
        toolbar_->setSubtitle(LocalizedText(
            [count](const AppLocalizations &l10n) { return l10n.colorsCountShort(count); }));
    }
    wall_->setSections(sections);
    // A search that hides the selected colour from the wall doesn't close its inspector, since
    // resolve() looks in the colour sources and not in these sections.
    content_->setCurrentWidget(sections.isEmpty() ? noMatches_.view : wall_);
    showInspector();
}

void DesktopColorsPage::showInspector()
{
    // A function rather than a value, because retire() can run other code and the colour has to be
    // looked up again after it.
    const auto current
        = [this] { return selected_ ? resolve(*selected_) : std::optional<ColorCodeItem>(); };
    const DrillType type = services_.bloc.drillType();
    if (inspector_) {
        const std::optional<ColorCodeItem> color = current();
        if (color && inspector_->colorId() == color->colorId && inspector_->drillType() == type)
            return;
        // The inspector that goes saves what it shows first; the stock it writes publishes at
        // once and may bring this call back, which then finds no inspector.
        DesktopColorInspector *leaving = std::exchange(inspector_, nullptr);
        leaving->retire();
    }
    const std::optional<ColorCodeItem> color = current();
    // The inspector is checked again because a nested call may have made it already. Going from A
    // to B, retiring A can publish stock and re-enter here through render(); that call creates B,
    // and without this check the outer one would add a second pane.
    if (!inspector_ && color) {
        inspector_ = new DesktopColorInspector(
            *color,
            services_.bloc.drillType(),
            services_.inspector,
            [this] { select(std::nullopt); },
            this);
        layout()->addWidget(inspector_);
    }
    divider_->setVisible(inspector_ != nullptr);
}

void DesktopColorsPage::clearSearch()
{
    // Asked before the field changes. The bloc is then told directly, so the filter is emptied
    // whether or not setText() emits textEdited.
    const bool hadFocus = desktopSearchHasFocus({ search_ });
    search_->setText(QString());
    services_.bloc.onFilterTextChanged(QString());
    if (hadFocus)
        setFocus(Qt::OtherFocusReason); // the focus leaves the field but stays in the page
}

// Resets both the search text and the leftovers filter, as either can narrow the sections; the
// wall returns when render() gets a list that isn't empty.
void DesktopColorsPage::clearAll()
{
    clearSearch();
    services_.bloc.onChangedLeftoversFilter(FilterLeftoversOptionEnum::ClearFilter);
}

void DesktopColorsPage::newCustomColor()
{
    finishInBackground(
        showDesktopCustomColorDialog(this, services_.inspector.details.customColors, std::nullopt),
        QStringLiteral("Showing the custom colour dialog failed: "));
}

void DesktopColorsPage::retranslate()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    newColor_->setText(l10n.newCustomColor());
    noMatches_.text->setText(l10n.noMatchingColors());
    noMatches_.button->setText(l10n.clearAll());
}

void DesktopColorsPage::restyle()
{
    const ThemeData &theme = rolesOf(this);
    newColor_->setIcon(desktopLibraryAddIcon(theme));
    restyleDesktopLibraryMessage(noMatches_, theme);
    QPalette palette = divider_->palette();
    palette.setColor(QPalette::Window, theme.scheme.outlineVariant);
    divider_->setPalette(palette);
    // paintEvent() reads the surface colour from the theme itself, so a repaint is enough for the
    // background.
    update();
}

void DesktopColorsPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (isThemeChange(event))
        restyle();
    QWidget::changeEvent(event);
}

void DesktopColorsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Before the first paint: the sections are up to date when it comes.
    services_.bloc.setShown(true);
    takeDesktopPageFocusOnce(this, shownOnce_);
}

void DesktopColorsPage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A minimised window keeps its page shown.
    if (!event->spontaneous())
        services_.bloc.setShown(false);
}

void DesktopColorsPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), rolesOf(this).scheme.surface);
}

QWidget *makeDesktopColorsPage(const WorkspaceContext &context, QWidget *parent)
{
    AccountScope &scope = context.scope;
    const ColorCodesService &colors = context.services.colors;
    ColorsTabBloc &bloc = colorsTabBlocOf(scope, colors, context.services.preferences);
    // The inspector's callback keeps a reference to this flow, so the flow must outlive the page.
    DesktopProjectsFlow &flow = desktopProjectsFlowOf(context);
    DesktopColorInspectorServices inspector {
        ColorDetailsServices { scope.drillsStock(), scope.projects(), scope.customColors() },
        context.services.thumbnails,
        &personTagsScopeOf(scope),
        [&flow](QWidget *context, const Project &kit) { flow.openProject(context, kit); },
    };
    // On closing, the page is deleted at once and not by deleteLater(), so an open inspector can
    // still write its count to the account's stock. The page is also the connection's context: if
    // its parent deletes it earlier, the connection goes too and nothing is deleted twice.
    auto *page
        = new DesktopColorsPage(DesktopColorsPageServices { bloc, colors, inspector }, parent);
    // The page reads the account's objects, which close after this signal.
    QObject::connect(&scope, &AccountScope::closing, page, [page] { delete page; });
    return page;
}

} // namespace mosalo
