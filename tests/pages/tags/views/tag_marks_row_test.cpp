/*
 * Checks the widgets that paint a tag's colour as a small square and a list of tags as a line of
 * such squares, by comparing size hints and then reading single pixels. The pictures are painted
 * over a bright green ground that differs from the tones tested, so an unpainted spot can be told
 * apart. Expected tones are asked of TagTones, which ties these checks to the colour table. The
 * widgets live on the stack and go before cleanup drops the screen.
 */
#include "pages/tags/views/tag_marks_row.h"

#include "pages/tags/views/tag_color_mark.h"
#include "pages/tags/views/tag_tones.h"
#include "support/screen_fixture.h"
#include "support/test_registry.h"
#include "tag_view_pictures.h"

#include <QTest>

#include <memory>

using namespace mosalo;

namespace {
// Ids and labels count from zero, so the third colour gives t2 and Tag 2. Distinct labels let a
// missing or misplaced one show in the joined accessible name.
QList<Tag> tagsOfColors(const QList<TagColor> &colors)
{
    QList<Tag> tags;
    for (qsizetype i = 0; i < colors.size(); ++i) {
        const QString id = QStringLiteral("t%1").arg(i);
        tags.append(Tag { id, QStringLiteral("Tag %1").arg(i), colors.at(i), std::nullopt, 1.0 });
    }
    return tags;
}
} // namespace

// The colour mark and the row of marks over covers and tiles.
class TagMarksRowTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::ScreenFixture> screen_;

private Q_SLOTS:
    void init() { screen_ = std::make_unique<test::ScreenFixture>(); }
    void cleanup() { screen_.reset(); }

    void showsTheFirstMarksAndAnnouncesEveryLabel_data()
    {
        QTest::addColumn<int>("tagCount");
        QTest::addColumn<int>("maxMarks");
        QTest::addColumn<int>("marks");
        QTest::addColumn<QSize>("size");
        QTest::newRow("seven tags, five marks") << 7 << 5 << 5 << QSize(5 * 9 + 4 * 4, 9);
        QTest::newRow("fewer tags than marks") << 2 << 5 << 2 << QSize(9 + 4 + 9, 9);
        QTest::newRow("one tag has no spacing") << 1 << 5 << 1 << QSize(9, 9);
        QTest::newRow("no tags take no room") << 0 << 5 << 0 << QSize(0, 0);
        // The limit cuts the marks but not the announcement: these three tags still have to be
        // read out as Tag 0, Tag 1, Tag 2.
        QTest::newRow("no marks allowed") << 3 << 0 << 0 << QSize(0, 0);
    }

    void showsTheFirstMarksAndAnnouncesEveryLabel()
    {
        QFETCH(int, tagCount);
        QFETCH(int, maxMarks);
        QFETCH(int, marks);
        QFETCH(QSize, size);
        const QList<TagColor> palette { TagColor::red,
            TagColor::blue,
            TagColor::green,
            TagColor::yellow,
            TagColor::purple,
            TagColor::orange,
            TagColor::pink };
        const QList<Tag> tags = tagsOfColors(palette.first(tagCount));
        TagMarksRow row({ tags, maxMarks, 9.0, 4.0 }, screen_->window());
        QCOMPARE(row.data().markCount(), marks);
        QCOMPARE(row.sizeHint(), size);
        QStringList labels;
        for (const Tag &tag : tags)
            labels.append(tag.label);
        QCOMPARE(row.accessibleName(), labels.join(QStringLiteral(", ")));
        if (marks == 0)
            return;

        // The 20 extra pixels leave ground right of the last mark. Five marks are 61 wide, so the
        // final check reads x 63, which would otherwise lie outside the picture.
        row.resize(size + QSize(20, 0));
        const QColor ground(0, 255, 0);
        const QImage picture = test::pictureOf(row, ground);
        // The centre of each mark holds its tag's mark tone, in list order, 13 apart.
        for (int i = 0; i < marks; ++i)
            QCOMPARE(picture.pixelColor(i * 13 + 4, 4),
                TagTones::of(Brightness::light, palette.at(i)).mark);
        // Between two marks and after the last the ground shows.
        if (marks > 1)
            QCOMPARE(picture.pixelColor(10, 4), ground);
        QCOMPARE(picture.pixelColor(size.width() + 2, 4), ground);
    }

    void markRoundsAQuarterOfItsSide()
    {
        TagColorMark mark(TagColor::marineBlue, 16.0, screen_->window());
        QCOMPARE(mark.sizeHint(), QSize(16, 16));
        mark.resize(16, 16);
        const QColor ground(0, 255, 0);
        QImage picture = test::pictureOf(mark, ground);
        const QColor tone = TagTones::of(Brightness::light, TagColor::marineBlue).mark;
        QCOMPARE(picture.pixelColor(8, 8), tone);
        // The top edge is painted right up to the border, so the bare corner comes from rounding
        // and not from a margin.
        QCOMPARE(picture.pixelColor(8, 0), tone);
        // The corner is cut by a radius of 4.
        QCOMPARE(picture.pixelColor(0, 0), ground);

        // The mark is not built again, so it has to pick up the dark tone from the mode change
        // alone.
        screen_->theme().setMode(ThemeMode::dark);
        picture = test::pictureOf(mark, ground);
        QCOMPARE(
            picture.pixelColor(8, 8), TagTones::of(Brightness::dark, TagColor::marineBlue).mark);
    }
};

MOSALO_TEST(TagMarksRowTest)

#include "tag_marks_row_test.moc"
