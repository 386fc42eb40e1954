#pragma once

#include "models/project.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QDate>
#include <QPointer>

#include <optional>

namespace mosalo {

class ProjectEditorController;

// One date of the kit in the kit editor: a 38-high box showing the date ("May 01, 2024") with a
// small clear button, or "Add date" with a drop-down arrow. A click opens a calendar under the
// box; a picked day is written, at local midnight, into the controller's current working copy,
// and closing the calendar without a pick writes nothing. The box follows the working copy.
class DesktopEditorDateField final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 38;

    using DateOfKit = std::optional<QDateTime> ProjectFields::*;

    // `name`: the date's field name ("dateOrdered"), which names the box
    // ("projectEditorDate_dateOrdered") and its clear button ("projectEditorDateClear_…").
    DesktopEditorDateField(
        ProjectEditorController &editor, DateOfKit date, const QString &name, QWidget *parent);

    // The calendar offers 1 August 2015 to 1 January 2101 and opens on the shown day, or today
    // when there is none, moved into that range. A stored day outside the range stays stored
    // until a day is picked.
    [[nodiscard]] static QDate pickerStartDate(const std::optional<QDate> &shown, QDate today);

    // The date shown, none for "Add date".
    [[nodiscard]] std::optional<QDate> shownDate() const { return shown_; }
    // What the box reads: the date or "Add date".
    [[nodiscard]] QString shownText() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void render();
    void showText();
    void retranslate();
    void clearDate();
    QCoro::Task<> pick();

    QPointer<ProjectEditorController> editor_;
    DateOfKit date_ = nullptr;
    std::optional<QDate> shown_;
    QAbstractButton *clear_ = nullptr;
    bool picking_ = false;
};

} // namespace mosalo
