/*
 * Checks the single tag chip and the dashed add chip: metrics for each size, label shortening,
 * removal, and the colours drawn in the light and dark theme. Sizes are derived from the font
 * actually used, and colours are read from pictures of the widgets over a known ground. The
 * removal tests click the chip's child button, including the case where the callback deletes the
 * chip it was called from. The scene lays out ten colours in four sizes for a screenshot.
 */
#include "pages/tags/views/tag_chip.h"

#include "l10n/texts/tags_texts.h"
#include "pages/tags/views/tag_add_chip.h"
#include "pages/tags/views/tag_tones.h"
#include "styles/app_theme.h"
#include "support/pixels.h"
#include "support/screen_fixture.h"
#include "support/screenshots.h"
#include "support/test_registry.h"
#include "tag_view_pictures.h"

#include <QFontInfo>
#include <QGridLayout>
#include <QPointer>
#include <QTest>

#include <cmath>
#include <memory>

using namespace mosalo;

namespace {
Tag chipTag(const QString &label, TagColor color = TagColor::blue)
{
    // The id comes from the label, so chips with different labels stand for different tags.
    return Tag { QStringLiteral("id-") + label, label, color, std::nullopt, 1.0 };
}

QWidget *removeButtonOf(const TagChip &chip)
{
    // Null for a chip built without a remove callback, which one test relies on.
    return chip.findChild<QWidget *>(QStringLiteral("tagRemoveButton"));
}

// Where a chip's fill shows for sure: inside its start padding, halfway down.
QPoint fillPoint(const QWidget &chip, TagChipSize size)
{
    // A large chip with padding 14 gives x = 7, a desktop chip with padding 6 gives x = 3. Both
    // lie before the label, and half the height keeps clear of the rounded corners.
    return { tagChipMetrics(size).padding / 2, chip.height() / 2 };
}
} // namespace

// The tag chip and the add chip: their sizes, their tones in both themes, the remove button.
class TagChipTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::ScreenFixture> screen_;

private Q_SLOTS:
    void init() { screen_ = std::make_unique<test::ScreenFixture>(); }
    void cleanup() { screen_.reset(); }

    void sizesHaveTheirMetrics_data()
    {
        QTest::addColumn<TagChipSize>("size");
        QTest::addColumn<int>("minHeight");
        QTest::addColumn<int>("radius");
        QTest::addColumn<int>("padding");
        QTest::addColumn<double>("fontSize");
        QTest::addColumn<int>("weight");
        QTest::addColumn<QString>("text");
        // These numbers are written out instead of read from tagChipMetrics(), so a changed metric
        // fails here even if the chip follows it consistently.
        QTest::newRow("regular") << TagChipSize::regular << 28 << 6 << 10 << 14.0 << 500
                                 << QStringLiteral("TagChipSize.regular");
        QTest::newRow("small") << TagChipSize::small << 22 << 5 << 7 << 12.0 << 500
                               << QStringLiteral("TagChipSize.small");
        QTest::newRow("large") << TagChipSize::large << 36 << 8 << 14 << 17.0 << 600
                               << QStringLiteral("TagChipSize.large");
        QTest::newRow("desktop") << TagChipSize::desktop << 20 << 4 << 6 << 11.5 << 500
                                 << QStringLiteral("TagChipSize.desktop");
    }

    void sizesHaveTheirMetrics()
    {
        QFETCH(TagChipSize, size);
        QFETCH(int, minHeight);
        QFETCH(int, radius);
        QFETCH(int, padding);
        QFETCH(double, fontSize);
        QFETCH(int, weight);
        QFETCH(QString, text);
        const TagChipMetrics metrics = tagChipMetrics(size);
        QCOMPARE(metrics.minHeight, minHeight);
        QCOMPARE(metrics.radius, radius);
        QCOMPARE(metrics.padding, padding);
        QCOMPARE(metrics.fontSize, fontSize);
        QCOMPARE(static_cast<int>(metrics.weight), weight);
        QCOMPARE(metrics.lineHeight, 1.2);
        QCOMPARE(toString(size), text);

        // The label font is drawn at the size in logical pixels, a fractional size included.
        TagChip chip(chipTag(QStringLiteral("Gift")), size);
        // Taken for this chip as the device, as are the text widths below. Font and measurement
        // have to agree for the size hint to add up.
        const QFont font = tagChipLabelFont(size, &chip);
        // QFontInfo reports whole pixels, so the desktop size of 11.5 is expected as 12.
        QCOMPARE(QFontInfo(font).pixelSize(), static_cast<int>(std::round(fontSize)));
        QCOMPARE(static_cast<int>(font.weight()), weight);

        // As high as the size asks; as wide as the label with the padding on both sides.
        QCOMPARE(chip.sizeHint(),
            QSize(2 * padding + tagChipTextWidth(QStringLiteral("Gift"), size, &chip), minHeight));
        // The remove button adds the gap and an icon one pixel larger than the text.
        TagChip removable(chipTag(QStringLiteral("Gift")), size, [](const Tag &) {});
        // 3 is the gap and the rest is the icon, rounded up. Regular adds 3 + 15 = 18 and desktop
        // 3 + ceil(12.5) = 16. The height must not grow with the button.
        QCOMPARE(removable.sizeHint().width() - chip.sizeHint().width(),
            3 + static_cast<int>(std::ceil(fontSize + 1)));
        QCOMPARE(removable.sizeHint().height(), minHeight);
    }

    void labelGivesWayBeforeTheRemoveButton()
    {
        const QString label = QStringLiteral("Christmas presents for the family");
        TagChip chip(
            chipTag(label), TagChipSize::regular, [](const Tag &) {}, screen_->window());
        chip.resize(chip.sizeHint());
        chip.show();
        QCOMPARE(chip.shownLabel(), label);
        const QRect fullButton = removeButtonOf(chip)->geometry();

        // 60 less than the chip asks for, all of it to be taken from the label.
        chip.resize(chip.sizeHint().width() - 60, chip.sizeHint().height());
        // The label must end in an ellipsis, and what stands before it must be the unchanged start
        // of the full label.
        QVERIFY(chip.shownLabel().endsWith(QChar(0x2026)));
        QVERIFY(label.startsWith(chip.shownLabel().chopped(1)));
        // The button keeps its size and stays at the chip's end.
        const QRect narrowButton = removeButtonOf(chip)->geometry();
        QCOMPARE(narrowButton.size(), fullButton.size());
        // QRect::right() is left + width - 1, so this is the last pixel column of the chip.
        QCOMPARE(narrowButton.right(), chip.width() - 1);
    }

    void removeButtonCallsBackWithTheTag()
    {
        QList<Tag> removed;
        const Tag tag = chipTag(QStringLiteral("Gift"), TagColor::pink);
        TagChip chip(
            tag,
            TagChipSize::desktop,
            [&removed](const Tag &t) { removed.append(t); },
            screen_->window());
        chip.resize(chip.sizeHint());
        chip.show();
        QWidget *button = removeButtonOf(chip);
        QVERIFY(button);
        // The button is a child with its own cursor and tooltip, apart from the chip around it.
        QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(button->toolTip(), QStringLiteral("Remove Gift"));

        // A click on the label is not a removal.
        QTest::mouseClick(&chip, Qt::LeftButton, {}, fillPoint(chip, TagChipSize::desktop));
        QVERIFY(removed.isEmpty());
        // Sent to the button itself, so the callback must come from there, once for each click. It
        // receives the whole tag, not just its id.
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(removed, QList<Tag> { tag });

        // A renamed tag is the one reported, and the tooltip names it.
        Tag renamed = tag;
        renamed.label = QStringLiteral("Presents");
        // `button` is used again below, so setTag() must keep the button and change its tooltip in
        // place. The callback has to read the tag at the time of the click, not the one the chip
        // was built with.
        chip.setTag(renamed);
        QCOMPARE(button->toolTip(), QStringLiteral("Remove Presents"));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(removed.last(), renamed);

        // Without a callback there is nothing to remove with.
        const TagChip plain(tag, TagChipSize::desktop);
        QVERIFY(!plain.hasRemoveButton());
        QVERIFY(!removeButtonOf(plain));
    }

    void chipMayGoWhileItsRemovalRuns()
    {
        // The list that shows the chip drops it as soon as its tag is removed.
        int calls = 0;
        // Turns null by itself when the chip is deleted. The lambda captures it by reference
        // because the pointer is assigned only after the lambda has been made.
        QPointer<TagChip> shown;
        shown = new TagChip(
            chipTag(QStringLiteral("Gift")),
            TagChipSize::regular,
            [&shown, &calls](const Tag &tag) {
                // Destroys the chip, and with it the button, in the middle of the click being
                // handled. Nothing on the way back may touch either of them.
                delete shown.data();
                // The callback and the tag it was given outlive the chip.
                ++calls;
                // Reads the tag and the captures after the deletion. This works only if the chip
                // holds its own copies of callback and tag for the length of the call, outside its
                // members.
                QCOMPARE(tag.label, QStringLiteral("Gift"));
            },
            screen_->window());
        shown->resize(shown->sizeHint());
        shown->show();
        QTest::mouseClick(removeButtonOf(*shown), Qt::LeftButton);
        QCOMPARE(calls, 1);
        QVERIFY(shown.isNull());
    }

    void removeTooltipFollowsTheLanguage()
    {
        TagChip chip(
            chipTag(QStringLiteral("Gift")),
            TagChipSize::small,
            [](const Tag &) {},
            screen_->window());
        chip.show();
        screen_->setLanguage(QStringLiteral("de"));
        // Only the language has changed, not the tag, so the chip has to rebuild the text from the
        // tag it already holds.
        QTRY_COMPARE(removeButtonOf(chip)->toolTip(), QStringLiteral("Gift entfernen"));
    }

    void chipTakesTheTonesOfTheThemeInForce()
    {
        TagChip chip(chipTag(QStringLiteral("Gift"), TagColor::limeGreen),
            TagChipSize::large,
            {},
            screen_->window());
        chip.resize(chip.sizeHint());
        chip.show();
        const QPoint inside = fillPoint(chip, TagChipSize::large);
        const TagTones light = TagTones::of(Brightness::light, TagColor::limeGreen);
        QCOMPARE(test::pictureOf(chip).pixelColor(inside), light.background);
        // A distance of 0 asks for at least one pixel in the exact text colour. The large label,
        // 17 pixels at weight 600, has strokes thick enough for that.
        QCOMPARE(test::nearestPixel(test::pictureOf(chip), chip.rect(), light.foreground), 0);

        // The same chip is drawn again without being told of the change, so it has to look up its
        // tones from the theme now in force.
        screen_->theme().setMode(ThemeMode::dark);
        const TagTones dark = TagTones::of(Brightness::dark, TagColor::limeGreen);
        QCOMPARE(test::pictureOf(chip).pixelColor(inside), dark.background);
        QCOMPARE(test::nearestPixel(test::pictureOf(chip), chip.rect(), dark.foreground), 0);
    }

    void addChipIsADashedOutlineWithoutFill()
    {
        QWidget host(screen_->window());
        TagAddChip chip(QStringLiteral("Add tags"), false, &host);
        host.show();
        const int textWidth
            = tagChipTextWidth(QStringLiteral("Add tags"), TagChipSize::regular, &chip);
        // 20 is the padding of 10 on both sides. With the icon, 16 for it and a gap of 4 come on
        // top.
        QCOMPARE(chip.sizeHint(), QSize(20 + textWidth, 28));
        chip.setShowIcon(true);
        QCOMPARE(chip.sizeHint(), QSize(20 + 16 + 4 + textWidth, 28));
        chip.resize(chip.sizeHint());
        // Its clicks belong to the view around it.
        QVERIFY(chip.testAttribute(Qt::WA_TransparentForMouseEvents));

        // The chip paints no fill, so any ground is visible through it. This green is far from
        // both pinks.
        const QColor ground(0, 255, 0);
        QImage picture = test::pictureOf(chip, ground);
        // Inside the outline, away from the icon and the label, the ground shows through.
        QCOMPARE(picture.pixelColor(5, 5), ground);
        QCOMPARE(picture.pixelColor(chip.width() - 5, chip.height() - 5), ground);
        // The top edge is dashed: some of it in the pink, some of it not drawn at all.
        const QColor lightPink(0xC2, 0x00, 0x9C);
        // Each pixel along the top edge counts as drawn or bare, by whether it differs from the
        // ground by more than 100. The scan leaves out 10 pixels at each end, where the outline
        // bends into the corners. A solid line would leave `bare` at 0, a missing one `inked`.
        int inked = 0;
        int bare = 0;
        for (int x = 10; x < chip.width() - 10; ++x)
            (test::channelDistance(picture.pixelColor(x, 1), ground) > 100 ? inked : bare)++;
        QVERIFY2(inked > 0 && bare > 0, qPrintable(QStringLiteral("%1/%2").arg(inked).arg(bare)));
        // Thin dashes blend with the ground, so the colour is searched in a strip 3 high and may
        // be off by 40.
        QVERIFY(test::nearestPixel(picture, QRect(10, 0, chip.width() - 20, 3), lightPink) <= 40);

        screen_->theme().setMode(ThemeMode::dark);
        picture = test::pictureOf(chip, ground);
        QVERIFY(test::nearestPixel(
                    picture, QRect(10, 0, chip.width() - 20, 3), QColor(0xFF, 0x79, 0xC6))
            <= 40);
        // Checks the colour function directly as well, exactly and for both themes, since the
        // drawn pixels allow a tolerance.
        QCOMPARE(tagAddChipColor(appThemeDark()), QColor(0xFF, 0x79, 0xC6));
        QCOMPARE(tagAddChipColor(appThemeLight()), lightPink);
    }
};

MOSALO_TEST(TagChipTest)

namespace {
void showTagChips(test::ScreenshotScene &scene)
{
    QWidget panel(scene.screen().window());
    panel.setAutoFillBackground(true);
    auto *grid = new QGridLayout(&panel);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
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
    const QList<TagChipSize> sizes {
        TagChipSize::desktop, TagChipSize::small, TagChipSize::regular, TagChipSize::large
    };
    for (int row = 0; row < colors.size(); ++row) {
        const TagColor color = colors.at(row);
        // The colour's name in the current language serves as both label and id, so the picture
        // labels its own rows.
        const QString name = tagColorName(TagsTexts::of(), color);
        for (int column = 0; column < sizes.size(); ++column) {
            const Tag tag { name, name, color, std::nullopt, 1.0 };
            // Every other row shows the remove button.
            TagChip::OnRemove onRemove;
            // Rows 1, 3, 5 and so on get a callback. In the others onRemove stays empty, which
            // gives a chip without a button.
            if (row % 2 == 1)
                onRemove = [](const Tag &) {};
            // An aligned item keeps its size hint. Without the alignment a chip could be stretched
            // to fill its grid cell.
            grid->addWidget(new TagChip(tag, sizes.at(column), onRemove, &panel),
                row,
                column,
                Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    // A chip too narrow for its label, and the two add chips.
    auto *cut = new TagChip(
        Tag { QStringLiteral("long"),
            QStringLiteral("A label much longer than its chip"),
            TagColor::purple,
            std::nullopt,
            1.0 },
        TagChipSize::regular,
        [](const Tag &) {},
        &panel);
    // Fixed well below what this label needs, so the picture shows the ellipsis next to the remove
    // button.
    cut->setFixedWidth(150);
    // Row colors.size() is the first one below the colour rows. The cut chip spans columns 0 and
    // 1, and the two add chips take 2 and 3.
    grid->addWidget(cut, colors.size(), 0, 1, 2, Qt::AlignLeft);
    grid->addWidget(new TagAddChip(TagsTexts::of().tagsAddTag(), true, &panel),
        colors.size(),
        2,
        Qt::AlignLeft);
    grid->addWidget(new TagAddChip(TagsTexts::of().tagsAddTags(), false, &panel),
        colors.size(),
        3,
        Qt::AlignLeft);
    panel.resize(panel.sizeHint() + QSize(24, 24));
    panel.show();
    scene.save(&panel, QStringLiteral("tag_chips"));
}
} // namespace

MOSALO_SCREENSHOT_SCENE(TagChips, showTagChips)

#include "tag_chip_test.moc"
