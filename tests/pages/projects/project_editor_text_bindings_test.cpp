/*
 * Checks that the edit form's text boxes and the controller behind them stay in step. Before each
 * test a fixture stores one kit, opens a controller on it and hangs the bindings' boxes into a
 * plain widget. Key presses then travel from a box through the bindings to the controller, while
 * fillText() travels the other way, and the tests compare both ends. The test of overlong texts
 * builds a second fixture of its own, because its kit must be stored before the repository opens.
 */
#include "pages/projects/project_editor_text_bindings.h"

#include "project_editor_fixture.h"
#include "support/test_registry.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <memory>

using namespace mosalo;
using test::kitWith;

// The form's text boxes over a controller of a stored kit, as a person types into them.
class ProjectEditorTextBindingsTest : public QObject {
    Q_OBJECT
private:
    // The controller is built on the fixture's services and the bindings on the controller, so
    // these three must be released in reverse order.
    std::unique_ptr<test::ProjectEditorFixture> fixture_;
    std::unique_ptr<ProjectEditorController> editor_;
    std::unique_ptr<QWidget> form_;
    // Owned by form_, its parent, so it must not be deleted here.
    ProjectEditorTextBindings *bindings_ = nullptr;

private Q_SLOTS:
    void init()
    {
        // If the start fails, QVERIFY returns before the controller exists, and Qt Test skips the
        // test function.
        fixture_ = std::make_unique<test::ProjectEditorFixture>();
        QVERIFY(fixture_->start({ kitWith("k", [](ProjectFields &k) {
            k.notes = QStringLiteral("First line\nSecond line");
            k.dimensions = PictureDimensions { 40.0, 50.0, SizeMeasureUnit::cm };
            k.numberOfDrills = 12000;
        }) }));
        editor_ = fixture_->editorOf("k");
        form_ = std::make_unique<QWidget>();
        bindings_ = new ProjectEditorTextBindings(*editor_, form_.get());
        form_->show();
    }

    void cleanup()
    {
        form_.reset(); // the boxes and the bindings with it
        bindings_ = nullptr;
        editor_.reset();
        fixture_.reset();
    }

    void everyFieldHasANamedBoxWithTheControllersText()
    {
        for (const ProjectTextField field : kProjectTextFields) {
            // Keeps what follows the first dot of the field's text; the box's object name ends
            // with it.
            const QString name = toString(field).section('.', 1);
            QWidget *box = form_->findChild<QWidget *>("projectEditorField_" + name);
            QVERIFY2(box, qPrintable(name));
            QCOMPARE(bindings_->box(field), box);
            if (field == ProjectTextField::notes) {
                QCOMPARE(bindings_->notes(), box);
                QCOMPARE(bindings_->notes()->toPlainText(), editor_->textOf(field));
                // The notes box is a QPlainTextEdit, so the accessor for single-line boxes has
                // nothing to return.
                QCOMPARE(bindings_->text(field), nullptr);
            } else {
                QCOMPARE(bindings_->text(field), box);
                QCOMPARE(bindings_->text(field)->text(), editor_->textOf(field));
            }
        }
        QCOMPARE(bindings_->text(ProjectTextField::width)->text(), QStringLiteral("40"));
        QCOMPARE(
            bindings_->text(ProjectTextField::numberOfDrills)->text(), QStringLiteral("12,000"));
    }

    void typingReachesTheController()
    {
        QSignalSpy changed(editor_.get(), &ProjectEditorController::textChanged);
        QLineEdit *cost = bindings_->text(ProjectTextField::cost);
        // Four keys give four change signals. The comma is read as a decimal mark, 12.5 in the
        // total, although the number of drills is shown with a comma between thousands.
        QTest::keyClicks(cost, "12,5");
        QCOMPARE(editor_->textOf(ProjectTextField::cost), QStringLiteral("12,5"));
        QCOMPARE(editor_->totalCost(), 12.5);
        QCOMPARE(changed.count(), 4);

        // The cursor of a freshly filled box stands at the start, where the "!" would land before
        // "First".
        bindings_->notes()->moveCursor(QTextCursor::End);
        QTest::keyClicks(bindings_->notes(), "!");
        QCOMPARE(
            editor_->textOf(ProjectTextField::notes), QStringLiteral("First line\nSecond line!"));
    }

    void filledTextsShowInTheirBoxes()
    {
        QSignalSpy changed(editor_.get(), &ProjectEditorController::textChanged);
        editor_->fillText(ProjectTextField::artistName, "Ann");
        QCOMPARE(bindings_->text(ProjectTextField::artistName)->text(), QStringLiteral("Ann"));
        editor_->fillText(ProjectTextField::notes, "Filled");
        QCOMPARE(bindings_->notes()->toPlainText(), QStringLiteral("Filled"));
        // The boxes' own change notices come back equal and change nothing more.
        QCOMPARE(changed.count(), 2);

        // A fill with the box's own text leaves the box alone: the cursor stays where it was.
        QLineEdit *width = bindings_->text(ProjectTextField::width);
        // QLineEdit::setText() moves the cursor to the end, here 2, so a cursor still at 1 shows
        // that the box was not written again.
        width->setCursorPosition(1);
        editor_->fillText(ProjectTextField::width, "40");
        QCOMPARE(width->cursorPosition(), 1);

        // A typed text set on the controller is not pushed into the box: it came from there.
        editor_->setText(ProjectTextField::obtainedFrom, "Shop");
        QCOMPARE(bindings_->text(ProjectTextField::obtainedFrom)->text(), QString());
    }

    void typingAndPastingStopAtTheLimits()
    {
        const int max = kProjectNotesMaxLength;
        QPlainTextEdit *notes = bindings_->notes();
        notes->selectAll();
        // Leaves room for two characters, so of the three keys typed below only x and y fit.
        notes->insertPlainText(QString(max - 2, 'a'));
        QCOMPARE(editor_->textOf(ProjectTextField::notes).size(), max - 2);

        // What does not fit is left out of what was typed, wherever it was typed.
        QTextCursor cursor = notes->textCursor();
        cursor.setPosition(10);
        notes->setTextCursor(cursor);
        QTest::keyClicks(notes, "xyz");
        // 10 + 2 + (max - 12) is exactly max: the text after the cursor moves along and loses
        // nothing.
        const QString expected = QString(10, 'a') + "xy" + QString(max - 12, 'a');
        QCOMPARE(notes->toPlainText(), expected);
        QCOMPARE(editor_->textOf(ProjectTextField::notes), expected);
        QCOMPARE(notes->textCursor().position(), 12);

        // A surrogate pair that does not fit whole is left out whole.
        cursor.setPosition(0);
        // Frees one code unit, while the emoji needs two. Inserting half of it would leave a
        // broken character, so the text stays at max - 1.
        cursor.deleteChar();
        notes->setTextCursor(cursor);
        notes->insertPlainText(QStringLiteral("\U0001F600"));
        QCOMPARE(notes->toPlainText(), expected.mid(1));

        QLineEdit *name = bindings_->text(ProjectTextField::projectName);
        name->selectAll();
        name->insert(QString(kProjectLineMaxLength + 5, 'n'));
        QCOMPARE(
            editor_->textOf(ProjectTextField::projectName), QString(kProjectLineMaxLength, 'n'));
    }

    void aLongerTextTheKitHasIsKept()
    {
        const QString longNotes(kProjectNotesMaxLength + 5000, 'b');
        const QString longName(kProjectLineMaxLength + 500, 'n');
        test::ProjectEditorFixture fixture;
        QVERIFY(fixture.start({ kitWith("long", [&](ProjectFields &k) {
            k.notes = longNotes;
            k.projectName = longName;
        }) }));
        auto editor = fixture.editorOf("long");
        // Declared after the editor, so the form and the bindings it owns are destroyed before the
        // controller they use.
        QWidget form;
        auto *bindings = new ProjectEditorTextBindings(*editor, &form);
        QCOMPARE(bindings->notes()->toPlainText(), longNotes);
        QCOMPARE(bindings->text(ProjectTextField::projectName)->text(), longName);

        // It can be shortened, not made longer.
        bindings->notes()->moveCursor(QTextCursor::End);
        QTest::keyClicks(bindings->notes(), "c");
        QCOMPARE(editor->textOf(ProjectTextField::notes), longNotes);
        // The result is still 4999 over the limit and is accepted: a change is judged by whether
        // it lengthens the text.
        QTest::keyClick(bindings->notes(), Qt::Key_Backspace);
        QCOMPARE(editor->textOf(ProjectTextField::notes), longNotes.chopped(1));
        QLineEdit *name = bindings->text(ProjectTextField::projectName);
        // Moves without selecting; a selected text would be replaced by the x, which is a
        // shortening.
        name->end(false);
        QTest::keyClicks(name, "x");
        QCOMPARE(editor->textOf(ProjectTextField::projectName), longName);
    }
};

MOSALO_TEST(ProjectEditorTextBindingsTest)
#include "project_editor_text_bindings_test.moc"
