/*
 * Checks that tag labels are cut to 40 code points and tag notes to 500 UTF-16 units, without ever
 * splitting a surrogate pair. The table-driven tests run the same rows through the plain cut
 * function and through the limit object built for text fields, so the two cannot drift apart. The
 * other tests install a limit on a real line edit or plain text edit, then type, insert or set
 * text and compare both the text and the caret. The caret shows whether the field's text was
 * replaced or left alone.
 */
#include "pages/tags/tag_input_limits.h"

#include "support/test_registry.h"
#include "widgets/text_input_limit.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace mosalo;

namespace {

// U+1F381 (wrapped present), one code point in two UTF-16 units.
const QString kPresent = QString::fromUtf8("\xF0\x9F\x8E\x81");

// Types the text one code point per key press, as the keyboard or an input method delivers it
// (QTest::keyClicks takes Latin-1 only).
void typeText(QWidget *field, const QString &text)
{
    // Steps by code point, not by unit: a high surrogate goes out together with the unit after it
    // in one key event, so the field never holds half an emoji between two events. A high
    // surrogate that ends the text is sent alone.
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype units = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, text.mid(i, units), {});
        i += units;
    }
}

} // namespace

// The cut functions of tag labels and notes, and the limit as text fields apply it to what the
// user types or pastes.
class TagInputLimitsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void labelsKeepFortyCodePoints_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");
        const QString forty = QStringLiteral("a").repeated(40);
        QTest::newRow("41 letters") << forty + QStringLiteral("b") << forty;
        QTest::newRow("exactly 40") << forty << forty;
        // 39 letters and one emoji make 40 code points but 41 units, so just the "b" goes. A cut
        // by units would break the emoji here.
        QTest::newRow("emoji counts as one code point") << QStringLiteral("a").repeated(39)
                + kPresent + QStringLiteral("b") << QStringLiteral("a").repeated(39) + kPresent;
        QTest::newRow("40 emoji are 80 units and kept")
            << kPresent.repeated(40) << kPresent.repeated(40);
        // The text is 42 units long. Both units of the emoji must go, since keeping 41 units would
        // leave a lone high surrogate.
        QTest::newRow("41st code point an emoji is cut whole")
            << QStringLiteral("a").repeated(40) + kPresent << QStringLiteral("a").repeated(40);
        QTest::newRow("empty") << QString() << QString();
    }

    void labelsKeepFortyCodePoints()
    {
        QFETCH(QString, text);
        QFETCH(QString, kept);
        QCOMPARE(cutTagLabel(text), kept);
        QCOMPARE(tagLabelInputLimit().apply(text), kept);
    }

    void notesKeepFiveHundredUnits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");
        const QString units499 = QStringLiteral("n").repeated(499);
        QTest::newRow("501 units") << units499 + QStringLiteral("xy") << units499 + 'x';
        QTest::newRow("exactly 500") << units499 + 'x' << units499 + 'x';
        // 499 + 2 = 501 units. Keeping 500 would end on the first half of the pair, so the result
        // is one unit shorter than the limit allows.
        QTest::newRow("unit 500 opens a surrogate pair") << units499 + kPresent << units499;
        // Here 498 + 2 = 500, so the pair fits exactly and just the "z" is dropped.
        QTest::newRow("unit 500 closes a surrogate pair") << QStringLiteral("n").repeated(498)
                + kPresent + 'z' << QStringLiteral("n").repeated(498) + kPresent;
        // 251 pairs of letter and line break are 502 units; 250 pairs fill the 500.
        QTest::newRow("line breaks count as units")
            << QStringLiteral("l\n").repeated(251) << QStringLiteral("l\n").repeated(250);
    }

    void notesKeepFiveHundredUnits()
    {
        QFETCH(QString, text);
        QFETCH(QString, kept);
        QCOMPARE(cutTagNote(text), kept);
        QCOMPARE(tagNoteInputLimit().apply(text), kept);
    }

    void lineEditKeepsTypedAndPastedLabelsShort()
    {
        QLineEdit field;
        tagLabelInputLimit().installOn(&field);
        // Collects each text the field reports, so that an over-long text shown for a moment is
        // caught even if the final text is right.
        QStringList seen;
        connect(&field, &QLineEdit::textChanged, this, [&](const QString &text) { seen << text; });

        const QString typed = QStringLiteral("t").repeated(38) + kPresent;
        typeText(&field, typed);
        QCOMPARE(field.text(), typed); // 39 code points pass unchanged
        // Caret positions count UTF-16 units: 38 letters plus the two-unit emoji put it at 40,
        // although the label has 39 code points.
        QCOMPARE(field.cursorPosition(), typed.size());
        // "x" becomes the 40th code point; "y" and "z" find the label full and leave no trace.
        QTest::keyClicks(&field, QStringLiteral("xyz"));
        QCOMPARE(field.text(), typed + 'x');
        QCOMPARE(field.cursorPosition(), field.text().size());
        // A text that fits is one that the cut function returns unchanged.
        for (const QString &text : seen)
            QVERIFY2(cutTagLabel(text) == text, qPrintable(text));

        // A paste into the middle of the text: the field keeps the first 40 code points and
        // the caret goes to their end.
        field.setText(QStringLiteral("short"));
        field.setCursorPosition(2);
        field.insert(QStringLiteral("p").repeated(50));
        // The insert makes "sh" + 50 p + "ort", 55 characters. The cut works from the front of the
        // whole text, so the old tail "ort" is lost along with 12 of the pasted letters.
        QCOMPARE(field.text(), QStringLiteral("sh") + QStringLiteral("p").repeated(38));
        QCOMPARE(field.cursorPosition(), 40);

        // The limit also holds for text set by the program, not just for user edits.
        field.setText(QStringLiteral("s").repeated(45));
        QCOMPARE(field.text(), QStringLiteral("s").repeated(40));
    }

    // Guards against a limit that writes the text back after each edit: that would throw the caret
    // to the end, position 6 in both fields here, while someone types in the middle.
    void editThatFitsKeepsTheCaretWhereItIs()
    {
        QLineEdit field;
        tagLabelInputLimit().installOn(&field);
        field.setText(QStringLiteral("Wintr"));
        field.setCursorPosition(4);
        QTest::keyClicks(&field, QStringLiteral("e"));
        QCOMPARE(field.text(), QStringLiteral("Winter"));
        QCOMPARE(field.cursorPosition(), 5);

        QPlainTextEdit note;
        tagNoteInputLimit().installOn(&note);
        note.setPlainText(QStringLiteral("ab\ncd"));
        // textCursor() returns a copy, so the moved caret takes effect only through
        // setTextCursor().
        QTextCursor caret = note.textCursor();
        caret.setPosition(1);
        note.setTextCursor(caret);
        QTest::keyClicks(&note, QStringLiteral("x"));
        QCOMPARE(note.toPlainText(), QStringLiteral("axb\ncd"));
        QCOMPARE(note.textCursor().position(), 2);
    }

    void plainTextEditKeepsTypedAndPastedNotesShort()
    {
        QPlainTextEdit field;
        tagNoteInputLimit().installOn(&field);

        const QString lines = QStringLiteral("0123456789\n").repeated(45); // 495 units
        field.insertPlainText(lines);
        QCOMPARE(field.toPlainText(), lines);
        field.moveCursor(QTextCursor::End);
        // 495 + 5 = 500, so "f" and "g" are refused. A line break takes one caret position, which
        // is why the caret also ends at 500.
        QTest::keyClicks(&field, QStringLiteral("abcdefg"));
        QCOMPARE(field.toPlainText(), lines + QStringLiteral("abcde"));
        QCOMPARE(field.textCursor().position(), 500);

        // A pasted note whose unit 500 opens a surrogate pair keeps 499 units.
        field.clear();
        field.insertPlainText(QStringLiteral("n").repeated(499) + kPresent + QStringLiteral("!"));
        QCOMPARE(field.toPlainText(), QStringLiteral("n").repeated(499));
        QCOMPARE(field.textCursor().position(), 499);

        // An over-long note pasted at the start keeps its first 500 units.
        field.setPlainText(QStringLiteral("tail"));
        field.moveCursor(QTextCursor::Start);
        field.insertPlainText(QStringLiteral("h").repeated(498));
        // 498 + 4 = 502 units, so "tail" loses its last two letters. The insert alone would leave
        // the caret at 498; the replaced text moves it to 500.
        QCOMPARE(field.toPlainText(), QStringLiteral("h").repeated(498) + QStringLiteral("ta"));
        QCOMPARE(field.textCursor().position(), 500);
    }

    void anyCutFunctionMakesALimit()
    {
        // Upper-casing is no shortening, but the rule is the same: a changed text replaces the
        // field's text and the caret goes to the end.
        const TextInputLimit upper([](const QString &text) { return text.toUpper(); });
        QLineEdit field;
        upper.installOn(&field);
        field.setText(QStringLiteral("AB"));
        field.setCursorPosition(1);
        QTest::keyClicks(&field, QStringLiteral("x"));
        QCOMPARE(field.text(), QStringLiteral("AXB"));
        // Plain typing would leave the caret at 2; 3 shows that the text was replaced.
        QCOMPARE(field.cursorPosition(), 3);

        QPlainTextEdit note;
        upper.installOn(&note);
        note.setPlainText(QStringLiteral("A\nB"));
        note.moveCursor(QTextCursor::Start);
        QTest::keyClicks(&note, QStringLiteral("x"));
        QCOMPARE(note.toPlainText(), QStringLiteral("XA\nB"));
        // The end of the whole note, past the line break, and not the end of the edited line.
        QCOMPARE(note.textCursor().position(), 4);
    }
};

MOSALO_TEST(TagInputLimitsTest)
#include "tag_input_limits_test.moc"
