/*
 * Exercises the state behind a tags editor: the list of tags, the chosen ones, the typed query and
 * the colour offered for a new tag. A fresh controller is filled through setTags before each test,
 * and the tests then call it directly and compare returned values, later reads and the count of
 * its changed signal. Editing calls such as toggle, move and change report their result in the
 * return value, and the signal stays silent when nothing changes. The offered colour is drawn at
 * random among the least used ones, so the tests compare it with an earlier read or with the
 * colours it must not be.
 */
#include "pages/tags/tag_picker_controller.h"

#include "support/test_registry.h"

#include <QSignalSpy>
#include <QTest>

#include <set>

using namespace mosalo;

namespace {

Tag pickerTag(const QString &id, const QString &label, TagColor color = TagColor::gray)
{
    return Tag { id, label, color, std::nullopt, 0.0 };
}

// Keeps the order of the tags, so comparing the ids checks order and duplicates as well as
// membership.
QStringList pickerIdsOf(const QList<Tag> &tags)
{
    QStringList ids;
    for (const Tag &each : tags)
        ids << each.id;
    return ids;
}

const QString kPresentEmoji = QString::fromUtf8("\xF0\x9F\x8E\x81"); // one code point, two units

} // namespace

// The working state of a tags editor over three tags, "Gift" chosen:
//   t1 Gift (gray, note "Wrapped")   t2 Winter Sale (gray)   t3 Frame (yellow)
class TagPickerControllerTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TagPickerController> picker_;
    QList<Tag> tags_;

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so changes to tags_ or the
    // picker never reach the next one.
    void init()
    {
        tags_ = { pickerTag("t1", "Gift"),
            pickerTag("t2", "Winter Sale"),
            pickerTag("t3", "Frame", TagColor::yellow) };
        // Set before setTags, so that the list entry and the chosen tag both carry the note.
        tags_[0].description = QStringLiteral("Wrapped");
        picker_ = std::make_unique<TagPickerController>();
        picker_->setTags(tags_, { tags_[0] });
    }

    void cleanup() { picker_.reset(); }

    void setTagsKeepsOnlyChosenTagsOfTheListAndTheTypedState()
    {
        picker_->setQuery("fr");
        picker_->setColorToCreate(TagColor::green);
        // Read back for the later comparison. If green was already the random offer, the call
        // above stores no choice, yet the offer still holds because the new list brings no green
        // tag.
        const TagColor offered = picker_->colorToCreate();
        QSignalSpy changed(picker_.get(), &TagPickerController::changed);

        // t9 is not among the tags (deleted elsewhere); t3 is named twice.
        picker_->setTags(tags_, { tags_[2], pickerTag("t9", "Gone"), tags_[0], tags_[2] });
        QCOMPARE(changed.count(), 1);
        // The choice follows the order of the second argument, not of the list: t3, t9, t1, t3
        // becomes t3, t1, with the unknown tag and the repeat dropped.
        QCOMPARE(picker_->chosenIds(), (QStringList { "t3", "t1" }));
        QCOMPARE(pickerIdsOf(picker_->selectedTags()), (QStringList { "t3", "t1" }));
        QCOMPARE(picker_->stateOf(pickerTag("t9", "Gone")), TagPickState::onNone);
        QCOMPARE(picker_->stateOf(tags_[1]), TagPickState::onNone);
        QCOMPARE(picker_->stateOf(tags_[2]), TagPickState::onAll);
        // This editor works for a single kit, so the number of kits with a tag is 1 when it is
        // chosen and 0 when it is not.
        QCOMPARE(picker_->kitsWith(tags_[2]), 1);
        QCOMPARE(picker_->kitsWith(tags_[1]), 0);
        QCOMPARE(picker_->kitCount(), 1);
        QCOMPARE(picker_->query(), QStringLiteral("fr"));
        QCOMPARE(picker_->colorToCreate(), offered);
    }

    void queryMatchesAndOffersANewLabel_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("matching");
        QTest::addColumn<bool>("filtering");
        QTest::addColumn<std::optional<QString>>("toCreate");
        const QStringList all { "t1", "t2", "t3" };
        // The optional type is spelled out because a row's values must have exactly the type of
        // their column.
        QTest::newRow("empty") << QString() << all << false << std::optional<QString>();
        // A blank query counts as no query: it neither narrows the list nor offers a label.
        QTest::newRow("only spaces") << "   \t " << all << false << std::optional<QString>();
        // Matching looks for a part of the label, but the offer to create is withheld only for a
        // whole label in use. "SAL" therefore finds "Winter Sale" and can still become a tag.
        QTest::newRow("part of a label, other case")
            << "SAL" << QStringList { "t2" } << true << std::optional<QString>("SAL");
        // Case and runs of spaces are ignored in the comparison, so this is t2's label and there
        // is nothing to create.
        QTest::newRow("existing label with extra spaces and other case")
            << "  winter   SALE " << QStringList { "t2" } << true << std::optional<QString>();
        QTest::newRow("new label is normalised")
            << " Big   kit " << QStringList {} << true << std::optional<QString>("Big kit");
        // 40 letters plus one emoji. An over-long query gives no label at all instead of one cut
        // to 40.
        QTest::newRow("41 code points cannot be a label") << QStringLiteral("a").repeated(40)
                + kPresentEmoji << QStringList {} << true << std::optional<QString>();
    }

    void queryMatchesAndOffersANewLabel()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, matching);
        QFETCH(bool, filtering);
        QFETCH(std::optional<QString>, toCreate);
        picker_->setQuery(query);
        QCOMPARE(pickerIdsOf(picker_->matchingTags()), matching);
        QCOMPARE(picker_->isFiltering(), filtering);
        // Reordering is open just while the whole list shows, as move() takes positions in the
        // full list.
        QCOMPARE(picker_->canReorder(), !filtering);
        QCOMPARE(picker_->labelToCreate(), toCreate);
    }

    void sameQueryDoesNotNotify()
    {
        picker_->setQuery("gi");
        // The spy starts after the first setQuery, so it counts the repeated call alone.
        QSignalSpy changed(picker_.get(), &TagPickerController::changed);
        picker_->setQuery("gi");
        QCOMPARE(changed.count(), 0);
    }

    void toggleChoosesAtTheEndAndTakesOff()
    {
        QSignalSpy changed(picker_.get(), &TagPickerController::changed);
        // The returned list is the whole new choice. A newly chosen tag goes to the end whatever
        // its place in the list, and taking one off keeps the order of the rest.
        QCOMPARE(pickerIdsOf(picker_->toggle(tags_[2])), (QStringList { "t1", "t3" }));
        QCOMPARE(pickerIdsOf(picker_->toggle(tags_[1])), (QStringList { "t1", "t3", "t2" }));
        QCOMPARE(pickerIdsOf(picker_->toggle(tags_[0])), (QStringList { "t3", "t2" }));
        QCOMPARE(changed.count(), 3);

        // A tag the list does not hold (deleted meanwhile) is not chosen.
        QCOMPARE(
            pickerIdsOf(picker_->toggle(pickerTag("t9", "Gone"))), (QStringList { "t3", "t2" }));
        QCOMPARE(changed.count(), 3);
    }

    void addCreatedChoosesTheTagAndClearsTheTypedState()
    {
        picker_->setQuery("Sea");
        // Picks a colour that differs from the current offer, because setting the offered colour
        // would store nothing and leave no choice to forget.
        picker_->setColorToCreate(
            picker_->colorToCreate() == TagColor::red ? TagColor::blue : TagColor::red);
        const Tag created = pickerTag("t4", "Sea", TagColor::red);
        // The created tag joins the end of both the list and the choice, so the caller need not
        // toggle it.
        QCOMPARE(pickerIdsOf(picker_->addCreated(created)), (QStringList { "t1", "t4" }));
        QCOMPARE(pickerIdsOf(picker_->availableTags()), (QStringList { "t1", "t2", "t3", "t4" }));
        QCOMPARE(picker_->query(), QString());
        // The choice is forgotten: the offer is least used again (red is now used once).
        const TagColor offered = picker_->colorToCreate();
        QVERIFY(
            offered != TagColor::gray && offered != TagColor::yellow && offered != TagColor::red);

        // The repository gives the existing tag for a label in use: it is not listed twice.
        QCOMPARE(pickerIdsOf(picker_->addCreated(tags_[1])), (QStringList { "t1", "t4", "t2" }));
        QCOMPARE(picker_->availableTags().size(), 4);
    }

    void removeDropsTheTagFromListAndChoice()
    {
        // No value means that the choice did not change, as t2 was not chosen.
        QCOMPARE(picker_->remove("t2"), std::optional<QList<Tag>>());
        QCOMPARE(pickerIdsOf(picker_->availableTags()), (QStringList { "t1", "t3" }));
        // Removing the last chosen tag returns a present but empty list, which a caller must tell
        // apart from no value.
        QCOMPARE(picker_->remove("t1"), std::optional(QList<Tag> {}));
        QCOMPARE(pickerIdsOf(picker_->availableTags()), QStringList { "t3" });
        QVERIFY(picker_->chosenIds().isEmpty());
    }

    // "to" is the place the tag has after the move. First to last of three is therefore 0 to 2,
    // not 3 as it would be if it named a gap between tags; valid indexes are 0 to 2.
    void moveTakesFinalIndexes_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("order"); // empty: nothing moves
        QTest::newRow("last to first") << 2 << 0 << QStringList { "t3", "t1", "t2" };
        QTest::newRow("first to last") << 0 << 2 << QStringList { "t2", "t3", "t1" };
        QTest::newRow("same index") << 1 << 1 << QStringList {};
        QTest::newRow("past the end") << 0 << 3 << QStringList {};
        QTest::newRow("negative") << -1 << 0 << QStringList {};
    }

    void moveTakesFinalIndexes()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, order);
        QSignalSpy changed(picker_.get(), &TagPickerController::changed);
        const auto moved = picker_->move(from, to);
        // A refused move returns no value and sends no signal, and the list keeps its order.
        QCOMPARE(moved.has_value(), !order.isEmpty());
        QCOMPARE(changed.count(), order.isEmpty() ? 0 : 1);
        const QStringList expected = order.isEmpty() ? QStringList { "t1", "t2", "t3" } : order;
        QCOMPARE(pickerIdsOf(picker_->availableTags()), expected);
        if (moved)
            QCOMPARE(pickerIdsOf(*moved), order);
    }

    // An absent value leaves that part of the tag alone. Label, note and colour are judged
    // separately, so a refused label or note does not hold back the others.
    void changeFollowsTheRepositorysRules_data()
    {
        QTest::addColumn<std::optional<QString>>("label");
        QTest::addColumn<std::optional<QString>>("note");
        QTest::addColumn<std::optional<TagColor>>("color");
        QTest::addColumn<QString>("keptLabel");
        QTest::addColumn<std::optional<QString>>("keptNote");
        QTest::addColumn<TagColor>("keptColor");
        using Text = std::optional<QString>;
        using Color = std::optional<TagColor>;
        const QString note500 = QStringLiteral("n").repeated(500);
        QTest::newRow("renamed and normalised") << Text("  Big   Gift ") << Text() << Color()
                                                << "Big Gift" << Text("Wrapped") << TagColor::gray;
        QTest::newRow("another tag's label in other case keeps the label, colour applies")
            << Text("FRAME") << Text() << Color(TagColor::blue) << "Gift" << Text("Wrapped")
            << TagColor::blue;
        QTest::newRow("only blanks keeps the label, note applies")
            << Text(" \t ") << Text("kept note") << Color() << "Gift" << Text("kept note")
            << TagColor::gray;
        QTest::newRow("own label in other case is allowed")
            << Text("GIFT") << Text() << Color() << "GIFT" << Text("Wrapped") << TagColor::gray;
        // The raw note has 503 units. Blanks are trimmed before the length is checked, so the 500
        // that remain are accepted.
        QTest::newRow("note trimmed, 500 units accepted")
            << Text() << Text("  " + note500 + " ") << Color() << "Gift" << Text(note500)
            << TagColor::gray;
        // An over-long note is refused whole, not cut to 500 units, and the old one stays.
        QTest::newRow("note of 501 units keeps the old note, colour applies")
            << Text() << Text(note500 + "x") << Color(TagColor::red) << "Gift" << Text("Wrapped")
            << TagColor::red;
    }

    void changeFollowsTheRepositorysRules()
    {
        QFETCH(std::optional<QString>, label);
        QFETCH(std::optional<QString>, note);
        QFETCH(std::optional<TagColor>, color);
        QFETCH(QString, keptLabel);
        QFETCH(std::optional<QString>, keptNote);
        QFETCH(TagColor, keptColor);
        const auto changed = picker_->change("t1", label, note, color);
        QVERIFY(changed);
        // The whole tag is compared, so a change that touched the id or the last field would fail
        // too.
        const Tag expected { "t1", keptLabel, keptColor, keptNote, 0.0 };
        QCOMPARE(*changed, expected);
        // The edit must reach the list and the choice alike, otherwise the two would show
        // different versions of the same tag.
        QCOMPARE(picker_->availableTags().at(0), expected);
        QCOMPARE(picker_->selectedTags(), QList<Tag> { expected });
    }

    void changeThatChangesNothingIsNone()
    {
        // Gives t1 a known note before the spy starts, so this real change is not counted below.
        picker_->change("t1", std::nullopt, QStringLiteral("a note"));
        QSignalSpy changed(picker_.get(), &TagPickerController::changed);
        // Both values differ from the stored ones only in outer blanks. They are compared after
        // normalising, so nothing is left to change.
        QCOMPARE(picker_->change("t1", QStringLiteral("Gift "), QStringLiteral(" a note")),
            std::optional<Tag>());
        QCOMPARE(picker_->change("t1", std::nullopt, std::nullopt, TagColor::gray),
            std::optional<Tag>());
        QCOMPARE(picker_->change("t9", QStringLiteral("New")), std::optional<Tag>());
        QCOMPARE(changed.count(), 0);

        // A note of only spaces removes the note.
        const auto cleared = picker_->change("t1", std::nullopt, QStringLiteral("   "));
        QVERIFY(cleared);
        QCOMPARE(cleared->description, std::optional<QString>());
    }

    // The id names the tag being edited, and its own label never counts as taken. Other labels are
    // compared without regard to case or extra spaces, and a blank one is not reported as taken.
    void labelIsTakenOnlyByAnotherTag()
    {
        QVERIFY(picker_->isLabelTaken("t1", "  winter  sale"));
        QVERIFY(!picker_->isLabelTaken("t2", "WINTER SALE"));
        QVERIFY(!picker_->isLabelTaken("t1", "   "));
        QVERIFY(!picker_->isLabelTaken("t1", "Summer"));
    }

    void offersALeastUsedColourThatStays()
    {
        // gray twice, yellow once: one of the eight unused colours.
        const TagColor offered = picker_->colorToCreate();
        QVERIFY(offered != TagColor::gray && offered != TagColor::yellow);
        // The draw happens once and is remembered. A new draw on each read would make the offer
        // flicker between repaints.
        for (int i = 0; i < 20; ++i)
            QCOMPARE(picker_->colorToCreate(), offered);
        // Still least used after a rebuild that adds a tag of another colour.
        const TagColor other = offered == TagColor::green ? TagColor::blue : TagColor::green;
        tags_.append(pickerTag("t4", "Sea", other));
        picker_->setTags(tags_, {});
        QCOMPARE(picker_->colorToCreate(), offered);

        // Once a tag has it, the next offer is another unused colour.
        tags_.append(pickerTag("t5", "Sun", offered));
        picker_->setTags(tags_, {});
        const TagColor next = picker_->colorToCreate();
        // Gray, yellow and the two added colours are now in use, which leaves six candidates.
        QVERIFY(
            next != offered && next != other && next != TagColor::gray && next != TagColor::yellow);
    }

    void everyColourCanBeOfferedFirst()
    {
        // Fresh pickers without tags draw among all ten colours, not always the first one.
        std::set<TagColor> offered;
        // Each round uses a new picker, as a single one would repeat its remembered offer. Two
        // different results are enough: 200 equal draws among ten colours will practically not
        // happen by chance.
        for (int i = 0; i < 200; ++i)
            offered.insert(TagPickerController().colorToCreate());
        QVERIFY(offered.size() > 1);
    }

    void choosingTheOfferedColourStoresNothing()
    {
        const TagColor offered = picker_->colorToCreate();
        // The offer is read before the spy starts, and passing it back must count as no change.
        QSignalSpy changed(picker_.get(), &TagPickerController::changed);
        picker_->setColorToCreate(offered);
        QCOMPARE(changed.count(), 0);
        // Not a stored choice: once a tag takes that colour the offer moves on.
        tags_.append(pickerTag("t4", "Sea", offered));
        picker_->setTags(tags_, {});
        QVERIFY(picker_->colorToCreate() != offered);

        // A real choice wins over the least-used rule, even for a used colour.
        picker_->setColorToCreate(TagColor::gray);
        // One signal came from setTags and one from choosing gray. Gray is used by two tags, so it
        // cannot be the current offer and is stored as a choice.
        QCOMPARE(changed.count(), 2);
        // The stored choice also outlasts a rebuild of the list, although unused colours remain.
        tags_.append(pickerTag("t5", "Sun", TagColor::green));
        picker_->setTags(tags_, {});
        QCOMPARE(picker_->colorToCreate(), TagColor::gray);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its generated .moc file has to be included
// below, after the class.
MOSALO_TEST(TagPickerControllerTest)
#include "tag_picker_controller_test.moc"
