#pragma once

#include "desktop/colors/desktop_color_inspector.h"
#include "desktop/library/library_api.h"
#include "pages/tab_colors/tab_colors_api.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QPushButton;
class QStackedWidget;

namespace mosalo {

struct WorkspaceContext;

class AccountScope;
class ColorCodesService;
class CustomColorsRepository;
class DesktopColorsWall;
class DesktopSearchField;
class DesktopToolbar;
class PhotoThumbnails;

struct DesktopColorsPageServices {
    ColorsTabBloc &bloc;
    const ColorCodesService &colors;
    DesktopColorInspectorServices inspector;
};

// The colours tab of the desktop workspace: a toolbar (the number of colours shown, the search
// and "New custom color"), the wall of every section of the shared ColorsTabBloc or, when the
// stock filter leaves no section, the no-matches view, and beside them the inspector of the
// selected colour. The page keeps the selected colour id and finds the colour again on every
// change; an id that no longer resolves (a custom colour deleted elsewhere) shows no inspector
// but stays selected. Every selected colour and every drill type gets an inspector of its own,
// and the one that goes saves its count first.
//
// Ctrl+F puts the focus into the search, Ctrl+N opens the new custom colour dialog and Escape
// clears the selection, while the focus is inside the page; the page takes the focus when first
// shown.
class DesktopColorsPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSearchWidth = 250;

    explicit DesktopColorsPage(DesktopColorsPageServices services, QWidget *parent = nullptr);
    ~DesktopColorsPage() override;

    [[nodiscard]] const std::optional<QString> &selectedId() const { return selected_; }
    // The inspector shown now; null without one.
    [[nodiscard]] DesktopColorInspector *inspector() const { return inspector_; }
    [[nodiscard]] DesktopColorsWall *wall() const { return wall_; }
    [[nodiscard]] DesktopSearchField *searchField() const { return search_; }
    [[nodiscard]] bool showsNoMatches() const;
    // The total number of cells of all sections, the toolbar's subtitle.
    [[nodiscard]] int colorCount() const { return colorCount_; }

    void select(const std::optional<QString> &colorId);

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void render(const QList<SectionWithColors> &sections);
    void showInspector();
    void clearSearch();
    void clearAll();
    void newCustomColor();
    void retranslate();
    void restyle();
    [[nodiscard]] std::optional<ColorCodeItem> resolve(const QString &colorId) const;

    DesktopColorsPageServices services_;
    std::optional<QString> selected_;
    int colorCount_ = -1; // none counted yet
    bool shownOnce_ = false;

    DesktopToolbar *toolbar_ = nullptr;
    DesktopSearchField *search_ = nullptr;
    QPushButton *newColor_ = nullptr;
    QStackedWidget *content_ = nullptr;
    DesktopColorsWall *wall_ = nullptr;
    DesktopLibraryMessage noMatches_;
    QWidget *divider_ = nullptr;
    QPointer<DesktopColorInspector> inspector_;
};

// The colours tab's page for the account's scope (made as a child of parent), on the account's
// one ColorsTabBloc; kits open through the account's projects flow.
[[nodiscard]] QWidget *makeDesktopColorsPage(const WorkspaceContext &context, QWidget *parent);

} // namespace mosalo
