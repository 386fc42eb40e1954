/*
 * Checks the layout of a one-line chip row: how many chips fit a width, the "+n" for the rest, and
 * the rectangles of both. Most tests call the static layout() with a width that widthFor()
 * computes independently, so expected values follow the fonts of the machine instead of fixed
 * numbers. The widget tests then compare drawn pixels with that layout, and compare the widget's
 * picture with the static paint() used by delegates. The scene draws the same tags at several
 * widths.
 */
#include "pages/tags/views/tag_chip_line.h"

#include "pages/tags/views/tag_tones.h"
#include "styles/app_theme.h"
#include "support/pixels.h"
#include "support/screen_fixture.h"
#include "support/screenshots.h"
#include "support/test_registry.h"
#include "tag_view_pictures.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <limits>
#include <memory>

using namespace mosalo;

namespace {
QList<Tag> tagsLabelled(const QStringList &labels)
{
    const QList<TagColor> colors {
        TagColor::blue, TagColor::red, TagColor::green, TagColor::purple, TagColor::orange
    };
    QList<Tag> tags;
    // Colours repeat after five labels, and the ids t0, t1 and so on stay unique. The order value
    // is the same for all, so the line has to keep the list's own order.
    for (qsizetype i = 0; i < labels.size(); ++i)
        tags.append(Tag { QStringLiteral("t%1").arg(i),
            labels.at(i),
            colors.at(i % colors.size()),
            std::nullopt,
            1.0 });
    return tags;
}

// The width a line needs to show its first `shown` chips and the count of the rest, measured
// as the line measures texts.
double widthFor(const TagChipLineData &data, int shown, const QPaintDevice *device)
{
    // For two of five chips this adds both labels with 2 * padding each, one spacing between them,
    // one more spacing and the text "+3". The count has no padding of its own. Expects `shown`
    // between 1 and the number of tags.
    const int padding = tagChipMetrics(data.size).padding;
    double width = 0;
    for (int i = 0; i < shown; ++i)
        width += tagChipTextWidth(data.tags.at(i).label, data.size, device) + 2 * padding
            + (i > 0 ? data.spacing : 0);
    // When all the tags are shown there is no count, and so no spacing before it either.
    const qsizetype rest = data.tags.size() - shown;
    if (rest > 0)
        width
            += tagChipTextWidth(QStringLiteral("+%1").arg(rest), data.size, device) + data.spacing;
    return width;
}

const QStringList kFiveLabels { QStringLiteral("Gift"),
    QStringLiteral("Winter"),
    QStringLiteral("Half done"),
    QStringLiteral("Sea"),
    QStringLiteral("Shop order") };
} // namespace

// The one-line chip row: how many chips fit a width, the count of the others, and where it
// draws them.
class TagChipLineTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::ScreenFixture> screen_;

private Q_SLOTS:
    void init() { screen_ = std::make_unique<test::ScreenFixture>(); }
    void cleanup() { screen_.reset(); }

    void showsWhatFitsAndCountsTheRest_data()
    {
        QTest::addColumn<int>("fitFor");
        QTest::addColumn<double>("extra");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("more");
        // Widths are given as "just enough for fitFor chips and their count" plus extra. One pixel
        // less than all five drops the last chip, and the room it frees easily holds "+1". The 6
        // spare pixels of the fourth row are too few for another chip, so the result must stay at
        // two.
        QTest::newRow("all five exactly") << 5 << 0.0 << 5 << QString();
        QTest::newRow("a pixel short of all five") << 5 << -1.0 << 4 << QStringLiteral("+1");
        QTest::newRow("two and their count") << 2 << 0.0 << 2 << QStringLiteral("+3");
        QTest::newRow("two and some room to spare") << 2 << 6.0 << 2 << QStringLiteral("+3");
        QTest::newRow("a pixel short of two") << 2 << -1.0 << 1 << QStringLiteral("+4");
        QTest::newRow("three and their count") << 3 << 0.0 << 3 << QStringLiteral("+2");
    }

    void showsWhatFitsAndCountsTheRest()
    {
        QFETCH(int, fitFor);
        QFETCH(double, extra);
        QFETCH(int, shown);
        QFETCH(QString, more);
        const TagChipLineData data { tagsLabelled(kFiveLabels), TagChipSize::small, 5.0, false };
        QWidget *device = screen_->window();
        // The same device serves here and in layout(), because text widths depend on the device's
        // resolution. Two devices could disagree by the one pixel these rows turn on.
        const double width = widthFor(data, fitFor, device) + extra;
        const TagChipLineLayout layout = TagChipLine::layout(data, width, device);
        QCOMPARE(layout.shown, shown);
        QCOMPARE(layout.moreText, more);
        QCOMPARE(layout.chips.size(), shown);
        // Chips at their full width, 5 apart, the count 5 after the last; all within the width.
        for (int i = 0; i < shown; ++i) {
            // 7 is the padding of a small chip, and 22 below is its height.
            QCOMPARE(layout.chips.at(i).width(),
                tagChipTextWidth(data.tags.at(i).label, data.size, device) + 2.0 * 7);
            QCOMPARE(layout.chips.at(i).height(), 22.0);
            if (i > 0)
                QCOMPARE(layout.chips.at(i).left(), layout.chips.at(i - 1).right() + 5.0);
        }
        if (!more.isEmpty())
            QCOMPARE(layout.more.left(), layout.chips.last().right() + 5.0);
        QVERIFY(layout.contentWidth <= width);
        // Measured for the chips really shown, not for fitFor. Spare room must not be counted as
        // content.
        QCOMPARE(layout.contentWidth, widthFor(data, shown, device));
    }

    void unboundedWidthShowsEveryTag()
    {
        const TagChipLineData data { tagsLabelled(kFiveLabels), TagChipSize::desktop, 5.0, false };
        // Comparisons with NaN are false, so a plain "does it fit" test would reject every chip.
        // The line must treat NaN as no limit, just like infinity.
        for (const double width :
            { std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN() }) {
            const TagChipLineLayout layout = TagChipLine::layout(data, width, screen_->window());
            QCOMPARE(layout.shown, 5);
            QVERIFY(layout.moreText.isEmpty());
        }
        const TagChipLineLayout none = TagChipLine::layout({}, 300, screen_->window());
        QCOMPARE(none.shown, 0);
        QVERIFY(none.chips.isEmpty());
        QCOMPARE(TagChipLine().sizeHint(), QSize(0, 0));
    }

    void tooNarrowForTheFirstShrinksIt()
    {
        const TagChipLineData data { tagsLabelled(kFiveLabels), TagChipSize::small, 5.0, false };
        QWidget *device = screen_->window();
        // One small chip and its count need more than 40. The count keeps its full width, and the
        // first chip gets what remains after it and the spacing of 5.
        const double width = 40;
        const TagChipLineLayout layout = TagChipLine::layout(data, width, device);
        QCOMPARE(layout.shown, 1);
        QCOMPARE(layout.moreText, QStringLiteral("+4"));
        const double countWidth = tagChipTextWidth(QStringLiteral("+4"), data.size, device);
        QCOMPARE(layout.chips.first().width(), width - countWidth - 5.0);
        QCOMPARE(layout.more.right(), width);
        // Narrower than the count: the chip has no width left, and still counts as shown.
        const TagChipLineLayout tiny = TagChipLine::layout(data, 3, device);
        // 3 minus the count and the spacing would be negative, so the chip's width stops at 0. At
        // least one chip counts as shown as long as there are tags, which keeps the count at "+4".
        QCOMPARE(tiny.shown, 1);
        QCOMPARE(tiny.chips.first().width(), 0.0);
    }

    void theCountDecidesNotTheNextChip()
    {
        // With three tags, two fit together with "+1" but not with the long third chip.
        const TagChipLineData data { tagsLabelled({ QStringLiteral("A"),
                                         QStringLiteral("B"),
                                         QStringLiteral("A label far longer than the others") }),
            TagChipSize::regular,
            5.0,
            false };
        QWidget *device = screen_->window();
        const double width = widthFor(data, 2, device);
        // Guards the setup: if the third chip fitted too, the test would prove nothing about the
        // count.
        QVERIFY(widthFor(data, 3, device) > width);
        const TagChipLineLayout layout = TagChipLine::layout(data, width, device);
        QCOMPARE(layout.shown, 2);
        QCOMPARE(layout.moreText, QStringLiteral("+1"));
    }

    void alignsToTheEnd()
    {
        TagChipLineData data { tagsLabelled(kFiveLabels), TagChipSize::small, 5.0, true };
        QWidget *device = screen_->window();
        // Leaves 30 spare, which an end-aligned line puts before the first chip. The chips
        // therefore start at 30 and the count ends at the full width.
        const double width = widthFor(data, 2, device) + 30;
        TagChipLineLayout layout = TagChipLine::layout(data, width, device);
        QCOMPARE(layout.shown, 2);
        QCOMPARE(layout.more.right(), width);
        QCOMPARE(layout.chips.first().left(), 30.0);
        // With two tags there is no count, so the last chip itself has to touch the end.
        data.tags = data.tags.first(2);
        layout = TagChipLine::layout(data, width + 200, device);
        QCOMPARE(layout.chips.last().right(), width + 200);
    }

    void widgetDrawsItsLayoutAtItsWidth()
    {
        const TagChipLineData data { tagsLabelled(kFiveLabels), TagChipSize::small, 5.0, false };
        TagChipLine line(data, screen_->window());
        // Asks for every chip at its full width.
        QCOMPARE(line.sizeHint(), QSize(static_cast<int>(widthFor(data, 5, &line)), 22));
        // A widget has whole pixels, so the width is rounded up. The 3 more give slack for two
        // chips and the count without making room for a third.
        const int width = static_cast<int>(std::ceil(widthFor(data, 2, &line))) + 3;
        line.resize(width, 22);
        line.show();
        QCOMPARE(line.currentLayout().shown, 2);
        QCOMPARE(line.currentLayout().moreText, QStringLiteral("+3"));

        // A green that no tag tone or count colour uses, so a pixel of it means that nothing was
        // drawn there. The samples sit 3 into a chip, inside its padding of 7 and clear of the
        // label, and 2 into the gap of 5 after it.
        const QColor ground(0, 255, 0);
        QImage picture = test::pictureOf(line, ground);
        const TagChipLineLayout &layout = line.currentLayout();
        for (int i = 0; i < 2; ++i)
            QCOMPARE(picture.pixelColor(layout.chips.at(i).left() + 3, 11),
                TagTones::of(Brightness::light, data.tags.at(i).color).background);
        // The count in the light grey; nothing between the last chip and the count.
        QCOMPARE(picture.pixelColor(layout.chips.at(1).right() + 2, 11), ground);
        // Small antialiased strokes may nowhere reach the full text colour, so a distance of up to
        // 24 is accepted.
        QVERIFY(test::nearestPixel(picture, layout.more.toAlignedRect(), QColor(0x61, 0x61, 0x61))
            <= 24);

        // A wider line shows more; a theme switch draws the dark tones and count colour.
        line.resize(line.sizeHint());
        QCOMPARE(line.currentLayout().shown, 5);
        // Back at the earlier width, where the rectangles in `layout` match the picture again.
        line.resize(width, 22);
        screen_->theme().setMode(ThemeMode::dark);
        picture = test::pictureOf(line, ground);
        QCOMPARE(picture.pixelColor(layout.chips.at(0).left() + 3, 11),
            TagTones::of(Brightness::dark, data.tags.at(0).color).background);
        QVERIFY(test::nearestPixel(picture, layout.more.toAlignedRect(), QColor(0xBD, 0xBD, 0xBD))
            <= 24);
    }

    void delegatesDrawTheSameLine()
    {
        const TagChipLineData data { tagsLabelled(kFiveLabels), TagChipSize::small, 5.0, false };
        TagChipLine line(data, screen_->window());
        line.resize(static_cast<int>(std::ceil(widthFor(data, 3, &line))), 22);
        line.show();
        const QImage widget = test::pictureOf(line);
        QImage painted(line.size(), QImage::Format_ARGB32);
        // QCOMPARE on images compares format and all pixels, so the format and this fill have to
        // be the ones pictureOf() uses by default.
        painted.fill(QColor(0, 255, 0));
        QPainter painter(&painted);
        // There is no widget to take a theme from, so the caller passes it. The light one matches
        // what the widget above was drawn in.
        TagChipLine::paint(painter, QRectF(QPointF(0, 0), line.size()), data, appThemeLight());
        painter.end();
        QCOMPARE(painted, widget);
    }
};

MOSALO_TEST(TagChipLineTest)

namespace {
void showTagChipLines(test::ScreenshotScene &scene)
{
    QWidget panel(scene.screen().window());
    panel.setAutoFillBackground(true);
    auto *column = new QVBoxLayout(&panel);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    const QList<Tag> tags = tagsLabelled(kFiveLabels);
    // The same five tags in lines of falling width; the last two aligned to the end.
    const QList<int> widths { 400, 220, 150, 60, 220 };
    // Index 3 puts regular chips into a width of 60, where the first has to shrink. Index 4
    // repeats the 220 of index 1 but aligned to the end, so the two can be compared.
    for (int i = 0; i < widths.size(); ++i) {
        auto *line = new TagChipLine(
            { tags, i == 3 ? TagChipSize::regular : TagChipSize::small, 5.0, i == 4 }, &panel);
        line->setFixedWidth(widths.at(i));
        column->addWidget(line);
    }
    auto *desktop = new TagChipLine({ tags, TagChipSize::desktop, 5.0, false }, &panel);
    desktop->setFixedWidth(180);
    column->addWidget(desktop);
    // Wider than the widest line of 400 with its margins of 12 on both sides.
    panel.resize(430, panel.sizeHint().height());
    panel.show();
    scene.save(&panel, QStringLiteral("tag_chip_line"));
}
} // namespace

MOSALO_SCREENSHOT_SCENE(TagChipLine, showTagChipLines)

#include "tag_chip_line_test.moc"
