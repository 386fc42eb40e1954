/*
 * Covers tags from their parts up: normalizing and comparing labels, mapping colors to stored
 * names and back, then printing, equality and hashing of a whole Tag, and last the choice of a
 * kit's tags from the full list. Label rules come in two separate steps, since normalizedTagLabel
 * cleans or refuses a text while isSameTagLabel compares texts just as they are. The helpers tag
 * and idsOf keep the list tests down to ids.
 */
#include "models/tag.h"
#include "support/test_registry.h"

#include <QHash>
#include <QSet>
#include <QTest>

#include <optional>

using namespace mosalo;

using OptionalText = std::optional<QString>;
// Test tables carry their columns as QVariant, so these types must be known to the meta-type
// system before addColumn can use them.
Q_DECLARE_METATYPE(OptionalText)
Q_DECLARE_METATYPE(mosalo::TagColor)
Q_DECLARE_METATYPE(mosalo::Tag)

namespace {
// Only the id and position vary; the label is derived from the id, so tags with different ids
// differ in both.
Tag tag(const QString &id, double position = 1.0)
{
    return Tag { id, QStringLiteral("Label ") + id, TagColor::gray, std::nullopt, position };
}

QStringList idsOf(const QList<Tag> &tags)
{
    QStringList ids;
    for (const Tag &t : tags)
        ids << t.id;
    return ids;
}
} // namespace

class TagTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void normalizesLabels_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<OptionalText>("expected");
        const QString fortyLetters(40, QLatin1Char('a'));
        QString fortyEmoji;
        // This character lies outside the basic plane and takes two UTF-16 units, so the text has
        // 80 units but 40 characters.
        for (int i = 0; i < 40; ++i)
            fortyEmoji += QString::fromUcs4(U"\U0001F48E");
        QTest::newRow("runs of white space")
            << QStringLiteral("  Winter\tcats\n") << OptionalText(QStringLiteral("Winter cats"));
        QTest::newRow("already normal") << QStringLiteral("To do") << OptionalText("To do");
        // Nothing is left after trimming, and the result is then no label at all rather than an
        // empty one.
        QTest::newRow("only white space") << QStringLiteral(" \t\r\n ") << OptionalText();
        QTest::newRow("empty") << QString() << OptionalText();
        // The run of three different spaces inside becomes one ordinary space, and the separators
        // and U+FEFF at the end are trimmed like blanks.
        QTest::newRow("Unicode spaces inside and around")
            << QStringLiteral("\u3000Big\u00A0\u2003\u202Fcats\u2028\u2029\uFEFF")
            << OptionalText(QStringLiteral("Big cats"));
        QTest::newRow("only Unicode spaces")
            << QStringLiteral("\u00A0\u1680\u205F") << OptionalText();
        QTest::newRow("40 letters") << fortyLetters << OptionalText(fortyLetters);
        // A label that is too long is refused, not cut to 40.
        QTest::newRow("41 letters") << fortyLetters + QLatin1Char('a') << OptionalText();
        // The limit applies to the trimmed text: 45 characters go in and the 40 letters are
        // accepted.
        QTest::newRow("40 letters after trimming") << QStringLiteral("   ") + fortyLetters
                + QStringLiteral("  ") << OptionalText(fortyLetters);
        QTest::newRow("40 emoji outside the basic plane") << fortyEmoji << OptionalText(fortyEmoji);
        // Together with the row before, this shows that the limit counts code points; counting
        // UTF-16 units would already refuse 40 emoji.
        QTest::newRow("41 emoji") << fortyEmoji + QString::fromUcs4(U"\U0001F48E")
                                  << OptionalText();
        // Counted after collapsing: 20 + 5 + 19 = 44 characters become 20 + 1 + 19 = 40, which
        // just fits.
        QTest::newRow("inner spaces count once")
            << QString(20, QLatin1Char('a')) + QStringLiteral("     ")
                + QString(19, QLatin1Char('b'))
            << OptionalText(QString(20, QLatin1Char('a')) + QLatin1Char(' ')
                   + QString(19, QLatin1Char('b')));
    }
    void normalizesLabels()
    {
        QFETCH(QString, text);
        QFETCH(OptionalText, expected);
        QCOMPARE(normalizedTagLabel(text), expected);
    }

    void comparesLabelsIgnoringCaseOnly_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("capitals") << "Summer"
                                  << "SUMMER" << true;
        QTest::newRow("non-ASCII capitals") << "Äpfel"
                                            << "äPFEL" << true;
        // The comparison does not normalize, so texts that differ only in outer spaces stay
        // different.
        QTest::newRow("trailing space is not ignored") << "Summer"
                                                       << "Summer " << false;
        QTest::newRow("different words") << "Summer"
                                         << "Winter" << false;
    }
    void comparesLabelsIgnoringCaseOnly()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QCOMPARE(isSameTagLabel(a, b), same);
        // Swapping the arguments must not change the answer.
        QCOMPARE(isSameTagLabel(b, a), same);
    }

    void readsColorsFromStoredNames_data()
    {
        QTest::addColumn<OptionalText>("name");
        QTest::addColumn<TagColor>("expected");
        QTest::newRow("BLUE") << OptionalText("BLUE") << TagColor::blue;
        QTest::newRow("MARINE_BLUE") << OptionalText("MARINE_BLUE") << TagColor::marineBlue;
        QTest::newRow("LIME_GREEN") << OptionalText("LIME_GREEN") << TagColor::limeGreen;
        QTest::newRow("GREEN") << OptionalText("GREEN") << TagColor::green;
        // Stored names match by exact case, and an unmatched one falls back to gray instead of
        // failing.
        QTest::newRow("lower case gives gray") << OptionalText("blue") << TagColor::gray;
        // The enumerator's own spelling is not its stored name; that is MARINE_BLUE.
        QTest::newRow("declared name gives gray") << OptionalText("marineBlue") << TagColor::gray;
        QTest::newRow("empty gives gray") << OptionalText(QString()) << TagColor::gray;
        QTest::newRow("null gives gray") << OptionalText() << TagColor::gray;
    }
    void readsColorsFromStoredNames()
    {
        QFETCH(OptionalText, name);
        QFETCH(TagColor, expected);
        // A null name becomes an empty text here, so the null and empty rows make the same call.
        QCOMPARE(fromStoredName<TagColor>(name.value_or(QString())), expected);
    }

    void storedNamesReadBack()
    {
        // Written out by hand: a color that is not listed here is not checked for reading back.
        const QList<TagColor> colors { TagColor::gray,
            TagColor::yellow,
            TagColor::orange,
            TagColor::red,
            TagColor::pink,
            TagColor::purple,
            TagColor::blue,
            TagColor::marineBlue,
            TagColor::limeGreen,
            TagColor::green };
        QSet<QString> names;
        for (TagColor color : colors) {
            QCOMPARE(fromStoredName<TagColor>(toStoredName(color)), color);
            names.insert(toStoredName(color));
        }
        // Equal sizes mean that no two colors share a stored name.
        QCOMPARE(names.size(), colors.size());
        QCOMPARE(toStoredName(TagColor::marineBlue), QStringLiteral("MARINE_BLUE"));
    }

    void printsItsFields_data()
    {
        QTest::addColumn<Tag>("tag");
        QTest::addColumn<QString>("expected");
        QTest::newRow("without description")
            << Tag { "t1", "Winter", TagColor::gray, std::nullopt, 1.0 }
            << "Tag(id: t1, label: Winter, color: TagColor.gray, description: null, "
               "position: 1.0)";
        // The %1 and %2 inside the values must survive. Building the text with chained arg() calls
        // would take them for placeholders and fill them with later fields.
        QTest::newRow("with description and fractional position")
            << Tag { "t2", "Big %1 cats", TagColor::marineBlue, QStringLiteral("For %2"), 2.5 }
            << "Tag(id: t2, label: Big %1 cats, color: TagColor.marineBlue, description: For "
               "%2, position: 2.5)";
    }
    void printsItsFields()
    {
        QFETCH(Tag, tag);
        QFETCH(QString, expected);
        QCOMPARE(tag.toString(), expected);
    }

    void comparesAndHashesAllFields()
    {
        const Tag base { "t1", "Winter", TagColor::red, QStringLiteral("Cold"), 3.0 };
        // The outer parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(base, (Tag { "t1", "Winter", TagColor::red, QStringLiteral("Cold"), 3.0 }));
        QCOMPARE(qHash(base), qHash(Tag { "t1", "Winter", TagColor::red, "Cold", 3.0 }));

        auto other = base;
        other.id = "t2";
        QVERIFY(other != base);
        other = base;
        // Equality of tags is case-sensitive, unlike isSameTagLabel, so "winter" makes a different
        // tag.
        other.label = "winter";
        QVERIFY(other != base);
        other = base;
        other.color = TagColor::pink;
        QVERIFY(other != base);
        other = base;
        // An absent description differs from a set one.
        other.description.reset();
        QVERIFY(other != base);
        other = base;
        other.position = 3.5;
        QVERIFY(other != base);

        // The variable other still has position 3.5 from the last step, so the set keeps base once
        // and other once.
        QSet<Tag> set { base, base, other };
        QCOMPARE(set.size(), 2);
    }

    void keepsKitTagsInListOrder()
    {
        const QList<Tag> tags { tag("A"), tag("B"), tag("C") };
        // The order comes from the tag list and not from the ids asked for; the unknown X is
        // skipped.
        QCOMPARE(idsOf(kitTagsInOrder(tags, { "C", "A", "X" })), (QStringList { "A", "C" }));
        // An id that is repeated gives its tag once.
        QCOMPARE(idsOf(kitTagsInOrder(tags, { "B", "B", "B" })), QStringList { "B" });
        QVERIFY(kitTagsInOrder(tags, {}).isEmpty());
        QVERIFY(kitTagsInOrder({}, { "A" }).isEmpty());
        QCOMPARE(kitTagsInOrder(tags, { "C", "B", "A" }), tags);
    }
};

MOSALO_TEST(TagTest)
#include "tag_test.moc"
