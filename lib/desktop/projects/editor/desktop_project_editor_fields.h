#pragma once

#include "desktop/projects/editor/desktop_project_editor.h"
#include "l10n/localized_text.h"
#include "pages/projects/project_editor_controller.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <map>

class QWidget;

namespace mosalo {
class DesktopEditorChoiceButton;
class DesktopEditorTextBox;
class DesktopKitTagChips;
class DesktopSegmentedSwitch;

// The middle and right columns of the kit editor dialog: every field of a kit but the cover,
// the notes and the rating. The fields show what the controller holds and send each change to
// it at once; text fields are the bindings' boxes, each with its label and, after a save
// attempt, its error under it.
class DesktopProjectEditorFields final : public QObject {
    Q_OBJECT
public:
    // Builds the columns as children of `basicParent` and `detailsParent`, or of `parent` where
    // none is given. The frame gives its scrolling columns: a built column moved into another
    // parent would make each of its widgets take its style again.
    DesktopProjectEditorFields(const DesktopProjectEditorServices &services,
        ProjectEditorController &editor,
        ProjectEditorTextBindings &bindings,
        QWidget *parent,
        QWidget *basicParent = nullptr,
        QWidget *detailsParent = nullptr);
    ~DesktopProjectEditorFields() override;

    // Basic info and purchase details.
    [[nodiscard]] QWidget *basicAndPurchase() const;
    // Drill type, coverage, status, tags and dates; an empty widget while a new wishlist item is
    // added.
    [[nodiscard]] QWidget *projectDetails() const;
    // Runs the rule of every text field and shows each error under its field (and clears the
    // errors of fields that pass); true when every field passes.
    bool showFieldErrors();

private:
    void buildBasicAndPurchase(ProjectEditorTextBindings &bindings, QWidget *parent);
    void buildProjectDetails(QWidget *parent);
    // Lays one text field out: its label, its box and its error under it.
    QWidget *textField(ProjectEditorTextBindings &bindings,
        ProjectTextField field,
        const LocalizedText &label,
        QWidget *parent);
    QWidget *priceRow(ProjectEditorTextBindings &bindings, QWidget *parent);
    QWidget *tagsField(QWidget *parent);
    // Follows the working copy: every control that shows a value of the kit.
    void render();
    void renderCurrency();
    void renderTotal();
    void renderStatus();
    void renderTags();
    // Writes a changed copy of the controller's working copy as it is now.
    void writeKit(const std::function<void(ProjectFields &)> &change);

    DesktopProjectEditorServices services_;
    QPointer<ProjectEditorController> editor_;
    QPointer<QWidget> basicAndPurchase_;
    QPointer<QWidget> projectDetails_;
    QHash<ProjectTextField, DesktopEditorTextBox *> boxes_;
    QHash<ProjectTextField, QWidget *> errorLabels_;
    std::map<ProjectTextField, ProjectFieldError> errors_;
    DesktopSegmentedSwitch *unit_ = nullptr;
    QWidget *currency_ = nullptr;
    QWidget *total_ = nullptr;
    QString currencyCode_;
    QList<DesktopEditorChoiceButton *> drillTypes_;
    DesktopSegmentedSwitch *coverage_ = nullptr;
    QWidget *status_ = nullptr;
    QWidget *tagsRow_ = nullptr;
    DesktopKitTagChips *tagChips_ = nullptr;
    QWidget *abandonedRow_ = nullptr;
};

} // namespace mosalo
