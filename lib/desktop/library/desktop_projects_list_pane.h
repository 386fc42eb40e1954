#pragma once

#include "l10n/localized_text.h"
#include "models/project.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QLabel;
class QListView;
class QPainter;
class QVariantAnimation;

namespace mosalo {

class AppLocalizations;
class DesktopSearchField;
class PersonTagsScope;
class PhotoThumbnails;
struct ThemeData;

// One group of the narrow kit list: a heading (none: the rows stand without one) over its kits.
struct DesktopProjectListGroup {
    std::optional<QString> title;
    QList<Project> kits;
};

// The compact row of a kit in the narrow list beside an inspector: the cover 52 x 40, the name
// (in the primary colour while selected) over a detail line, the tag marks and the status dot.
// Drawn by delegates, without a widget per kit.
struct DesktopProjectListRow {
    static constexpr int kHeight = 56;
    static constexpr QSize kPictureSize { 52, 40 };

    // The second line when the caller gives none: the size and the number of colours, each when
    // known, joined with " · "; empty when neither is known.
    [[nodiscard]] static QString defaultDetail(const AppLocalizations &l10n, const Project &kit);

    struct Look {
        bool selected = false;
        // How much of the selected background shows (0..1): it fades in and out.
        qreal highlight = 0.0;
        QString detail;
        // The device pixel ratio the covers are decoded for.
        qreal devicePixelRatio = 1.0;
    };
    // Paints the row into `box` (the whole row, kHeight high). `tags` may be null: no marks.
    static void paint(QPainter &painter,
        const QRect &box,
        const Project &kit,
        const Look &look,
        const ThemeData &theme,
        const PersonTagsScope *tags,
        PhotoThumbnails &covers);
};

// The narrow list of the library's kits beside the inspector, 330 wide: a header with the
// title and the add button, a search box (no clear button), the tag filter bar when given, and
// the kits grouped under their headings. It keeps no selection and no search of its own: the
// page hands it the selected id, the groups and the search text, and hears about taps, typing
// and the add button through its signals.
class DesktopProjectsListPane final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 330;
    // Model roles beside the title (ListRole::title: the kit's name or the heading).
    static constexpr int kKitIdRole = Qt::UserRole + 64;
    static constexpr int kIsHeadingRole = Qt::UserRole + 65;
    static constexpr int kDetailRole = Qt::UserRole + 66;

    // `tagFilterBar` may be null; the pane takes it as its child.
    DesktopProjectsListPane(LocalizedText title,
        LocalizedText addTooltip,
        PersonTagsScope *tags,
        PhotoThumbnails &covers,
        QWidget *tagFilterBar,
        QWidget *parent = nullptr);
    ~DesktopProjectsListPane() override;

    void setSearchHint(LocalizedText hint);
    // Shows the text without announcing it as typed.
    void setSearchText(const QString &text);
    [[nodiscard]] DesktopSearchField *searchField() const { return search_; }
    void setGroups(const QList<DesktopProjectListGroup> &groups);
    void setSelectedId(std::optional<QString> id);
    [[nodiscard]] const std::optional<QString> &selectedId() const { return selected_; }
    // Hidden, the header has no add button.
    void setAddShown(bool shown);
    [[nodiscard]] QListView *list() const { return list_; }
    // Where the kit's row is in the list's viewport; empty when the list has no such kit.
    [[nodiscard]] QRect rowRect(const QString &kitId) const;

Q_SIGNALS:
    void searchChanged(const QString &text);
    void selectRequested(const QString &kitId);
    void addRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    class Model;
    class Delegate;

    void retranslate();
    void restyle();
    void activate(const QModelIndex &index);
    void updateRowOf(const std::optional<QString> &kitId);
    void repaintCover(const QString &imageUrl);
    [[nodiscard]] qreal highlightOf(const QString &kitId) const;

    LocalizedText title_;
    LocalizedText addTooltip_;
    PersonTagsScope *tags_ = nullptr;
    PhotoThumbnails &covers_;
    QLabel *titleLabel_ = nullptr;
    QAbstractButton *add_ = nullptr;
    DesktopSearchField *search_ = nullptr;
    QListView *list_ = nullptr;
    Model *model_ = nullptr;
    std::optional<QString> selected_;
    // The row losing the selection while the background fades over to the new one.
    std::optional<QString> previous_;
    QVariantAnimation *fade_ = nullptr;
};

} // namespace mosalo
