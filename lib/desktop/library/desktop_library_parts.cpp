/*
 * Builds the widgets and the small focus and selection rules a library page is put together from:
 * message views, shortcuts, selection lookups and the slot beside the list. The make functions
 * return widgets without texts or theme colours; the page sets the texts, and the restyle
 * functions bring in the colours, again after each theme change. A page asks desktopPageHasFocus()
 * before it hides a view and hands the answer to keepDesktopPageFocus() afterwards. Only
 * DesktopInspectorSlot keeps state: the inspector it holds and the id it was made for.
 */
#include "desktop/library/desktop_library_parts.h"

#include "desktop/shell/shell_api.h"
#include "desktop/widgets/desktop_search_field.h"
#include "pages/projects/projects_api.h"
#include "repos/projects_repository.h"
#include "styles/app_theme.h"
#include "styles/icon_codes.h"
#include "widgets/icon.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace mosalo {

namespace {

// Serves both as the button's icon size and as the size the add glyph is made at, so the two agree
// and the glyph is not scaled.
constexpr int kButtonIconSize = 16;
constexpr int kEmptyIconSize = 64;

// WindowText is the palette role a QLabel draws its text in; the other roles of the widget keep
// their colours.
void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

QLabel *messageText(const QString &objectName, QWidget *parent)
{
    auto *text = new QLabel(parent);
    text->setObjectName(objectName);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    return text;
}

// The shortcut fires only while page or a child of it has the focus, so two pages alive at once
// can use the same keys. It is a child of page and the connection has page as its context, so both
// end with the page.
void addShortcut(
    QWidget *page, const QKeySequence &keys, const char *name, std::function<void()> action)
{
    auto *made = new QShortcut(keys, page);
    made->setObjectName(QLatin1String(name));
    made->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(made, &QShortcut::activated, page, std::move(action));
}

} // namespace

QPushButton *makeDesktopLibraryAddButton(const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(kButtonIconSize, kButtonIconSize));
    button->setStyleSheet(QStringLiteral("QPushButton { padding: 6px 13px; }"));
    return button;
}

// The equal stretches above and below share the spare height, which centres the group. The icon
// has an invalid colour until the view is restyled.
DesktopLibraryMessage makeDesktopLibraryEmptyView(
    const QString &name, char16_t glyph, QWidget *parent)
{
    DesktopLibraryMessage empty;
    empty.view = new QWidget(parent);
    empty.view->setObjectName(name);
    auto *column = new QVBoxLayout(empty.view);
    column->addStretch(1);
    empty.icon = new Icon(glyph, QColor(), kEmptyIconSize, empty.view);
    empty.icon->setObjectName(name + QStringLiteral("Icon"));
    column->addWidget(empty.icon, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    empty.text = messageText(name + QStringLiteral("Text"), empty.view);
    column->addWidget(empty.text);
    column->addSpacing(16);
    empty.button = makeDesktopLibraryAddButton(name + QStringLiteral("Add"), empty.view);
    column->addWidget(empty.button, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return empty;
}

// The icon stays null here, and that is how restyleDesktopLibraryMessage() tells the two views
// apart.
DesktopLibraryMessage makeDesktopLibraryNoMatchesView(QWidget *parent)
{
    DesktopLibraryMessage none;
    none.view = new QWidget(parent);
    none.view->setObjectName(QStringLiteral("noMatches"));
    auto *column = new QVBoxLayout(none.view);
    column->addStretch(1);
    none.text = messageText(QStringLiteral("noMatchesText"), none.view);
    column->addWidget(none.text);
    column->addSpacing(8);
    none.button = new QPushButton(none.view);
    none.button->setObjectName(QStringLiteral("clearAllButton"));
    none.button->setFlat(true);
    none.button->setCursor(Qt::PointingHandCursor);
    column->addWidget(none.button, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return none;
}

// The colour goes in when the icon is made, so a theme change needs a new icon.
QIcon desktopLibraryAddIcon(const ThemeData &theme)
{
    return Icon::icon(Icons::add, theme.raisedButton.foreground, kButtonIconSize);
}

void restyleDesktopLibraryMessage(const DesktopLibraryMessage &message, const ThemeData &theme)
{
    // Only the empty view has an icon; its button is an add button.
    if (message.icon) {
        message.icon->setColor(theme.scheme.outline);
        message.button->setIcon(desktopLibraryAddIcon(theme));
    }
    message.text->setFont(theme.text.bodyMedium.font());
    setTextColor(message.text, theme.scheme.onSurfaceVariant);
}

void addDesktopLibraryShortcuts(QWidget *page,
    const char *newName,
    std::function<void()> focusSearch,
    std::function<void()> addNew,
    std::function<void()> clearSelection)
{
    addShortcut(page, QKeySequence(Qt::CTRL | Qt::Key_F), "findShortcut", std::move(focusSearch));
    addShortcut(page, QKeySequence(Qt::CTRL | Qt::Key_N), newName, std::move(addNew));
    addShortcut(
        page, QKeySequence(Qt::Key_Escape), "clearSelectionShortcut", std::move(clearSelection));
}

bool desktopPageHasFocus(const QWidget *page)
{
    // Null while no widget of the application has the focus, which counts as not on the page.
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == page || page->isAncestorOf(focus));
}

// hadFocus has to be read before the switch, because hiding the focused widget already moves the
// focus away.
void keepDesktopPageFocus(QWidget *page, bool hadFocus)
{
    if (hadFocus && !desktopPageHasFocus(page))
        page->setFocus(Qt::OtherFocusReason);
}

void takeDesktopPageFocusOnce(QWidget *page, bool &shownOnce)
{
    if (shownOnce)
        return;
    // Set before the focus is looked at, so the one chance is used up even when the focus already
    // lies inside the page.
    shownOnce = true;
    if (!page->isAncestorOf(QApplication::focusWidget()))
        page->setFocus(Qt::OtherFocusReason);
}

// A selection made in the other list gives none, so each page can read the shared selection
// without marking a foreign item.
std::optional<QString> desktopSelectedIdIn(
    const std::optional<DesktopSelection> &selection, bool wishList)
{
    if (!selection || selection->isWishList != wishList)
        return std::nullopt;
    return selection->projectId;
}

std::optional<Project> desktopKitIn(
    ProjectsRepository &repository, const std::optional<QString> &id, bool wishList)
{
    if (!id)
        return std::nullopt;
    std::optional<Project> kit = repository.projectByDocumentId(*id);
    // An id can stay selected after its item moved: a wishlist id whose item is now a kit is still
    // found, but no longer belongs to the wishlist.
    if (kit && (*kit)->isWishList != wishList)
        return std::nullopt;
    return kit;
}

void openDesktopKit(ProjectsFlow *flow,
    DesktopSelectionCubit &selection,
    QWidget *context,
    const Project &kit,
    bool wishList)
{
    if (flow)
        flow->openProject(context, kit);
    else
        selection.select(kit->documentID.value_or(QString()), wishList);
}

bool desktopSearchHasFocus(std::initializer_list<const DesktopSearchField *> fields)
{
    const QWidget *focus = QApplication::focusWidget();
    for (const DesktopSearchField *field : fields) {
        // The focus sits on the line edit within the field, so ancestry is tested rather than
        // equality.
        if (field->isAncestorOf(focus))
            return true;
    }
    return false;
}

void focusDesktopSearchField(DesktopSearchField *field)
{
    field->input()->setFocus(Qt::ShortcutFocusReason);
    field->input()->selectAll();
}

DesktopInspectorSlot::DesktopInspectorSlot(QHBoxLayout *row, QWidget *workspace)
    : divider_(new QWidget(workspace))
    , surface_(new QWidget(workspace))
{
    divider_->setObjectName(QStringLiteral("workspaceDivider"));
    divider_->setFixedWidth(1);
    divider_->setAutoFillBackground(true);
    row->addWidget(divider_);

    surface_->setObjectName(QStringLiteral("inspectorSurface"));
    auto *column = new QVBoxLayout(surface_);
    column->setContentsMargins(0, 0, 0, 0);
    // The stretch gives the surface the width that is left, while the divider keeps its single
    // pixel.
    row->addWidget(surface_, 1);
}

// Compares ids, not contents: showing kit "a" twice keeps the first inspector, even if the second
// Project carries new data, and showing "b" replaces it.
void DesktopInspectorSlot::show(
    const std::optional<Project> &kit, const Factory &factory, const std::function<void()> &close)
{
    const QString id = kit ? (*kit)->documentID.value_or(QString()) : QString();
    // The inspector must still exist for the early return. Being a QPointer it turns null when the
    // widget is deleted elsewhere, and the next call then makes a new one.
    if (inspector_ && kitId_ == id)
        return;
    delete inspector_.data();
    // Stored even when no inspector follows; with inspector_ null, a later call with the same kit
    // and a factory still builds one.
    kitId_ = id;
    if (!kit || !factory)
        return;
    inspector_ = factory(*kit, close, surface_);
    if (inspector_)
        surface_->layout()->addWidget(inspector_);
}

void DesktopInspectorSlot::restyle(const ThemeData &theme)
{
    QPalette palette = divider_->palette();
    palette.setColor(QPalette::Window, theme.divider);
    divider_->setPalette(palette);
}

} // namespace mosalo
