#include "pages/tags/views/kit_tag_marks.h"

#include "kit_tag_views_account.h"
#include "pages/tags/views/tag_tones.h"
#include "support/screenshots.h"
#include "support/test_registry.h"
#include "tag_view_pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QTest>

#include <memory>

using namespace mosalo;

namespace {
const KitTagMarksStyle kCoverStyle { 5, 9.0, 4.0, QMargins(), true };
const KitTagMarksStyle kTileStyle { 4, 8.0, 3.0, QMargins(10, 6, 10, 6), false };

QList<Tag> sevenTags()
{
    QList<Tag> tags;
    for (int i = 0; i < 7; ++i)
        tags.append(Tag { QStringLiteral("m%1").arg(i),
            QStringLiteral("Tag %1").arg(i),
            static_cast<TagColor>(i),
            std::nullopt,
            static_cast<double>(i) });
    return tags;
}

// A cover to put marks on: light at the top, dark at the bottom.
class Cover final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, width(), height());
        gradient.setColorAt(0, QColor(0xF4, 0xE8, 0xC1));
        gradient.setColorAt(0.5, QColor(0x6A, 0x9F, 0xB5));
        gradient.setColorAt(1, QColor(0x1B, 0x26, 0x3B));
        painter.fillRect(rect(), gradient);
    }
};
} // namespace

// A kit's tags as colour marks over covers and on desktop tiles, following the account's tag
// list.
class KitTagMarksTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::KitTagViewsAccount> tags_;

private Q_SLOTS:
    void init()
    {
        tags_ = std::make_unique<test::KitTagViewsAccount>();
        QVERIFY(tags_->open());
    }
    void cleanup() { tags_.reset(); }

    void showsTheKitsTagsInTheAccountsOrder()
    {
        KitTagMarks marks(
            tags_->scope.get(), { "t3", "gone", "t1" }, kTileStyle, tags_->screen->window());
        QCOMPARE(test::labelsOf(marks.shownTags()), (QStringList { "Gift", "Sea" }));
        QCOMPARE(marks.accessibleName(), QStringLiteral("Gift, Sea"));
        // Two marks of 8, 3 apart, inside the tile's padding.
        QCOMPARE(marks.sizeHint(), QSize(10 + 8 + 3 + 8 + 10, 6 + 8 + 6));
        marks.resize(marks.sizeHint());
        const QColor ground(0, 255, 0);
        const QImage picture = test::pictureOf(marks, ground);
        // No backdrop, and the tones of the theme in force.
        QCOMPARE(picture.pixelColor(12, 10), TagTones::of(Brightness::light, TagColor::blue).mark);
        QCOMPARE(picture.pixelColor(23, 10), TagTones::of(Brightness::light, TagColor::green).mark);
        QCOMPARE(picture.pixelColor(5, 10), ground);

        // A kit without known tags takes no room at all, padding included.
        marks.setTagIds({ "gone" });
        QVERIFY(marks.shownTags().isEmpty());
        QCOMPARE(marks.sizeHint(), QSize(0, 0));
        KitTagMarks without(nullptr, { "t1" }, kTileStyle);
        QCOMPARE(without.sizeHint(), QSize(0, 0));
    }

    void followsTheAccountsTagList()
    {
        KitTagMarks marks(
            tags_->scope.get(), { "t1", "t2", "t3" }, kTileStyle, tags_->screen->window());
        Tag recoloured = tags_->account->tags().currentTags().at(0);
        recoloured.color = TagColor::orange;
        QVERIFY(test::awaitTask(tags_->account->tags().updateTag(recoloured)));
        QTRY_COMPARE(marks.shownTags().first().color, TagColor::orange);
        test::awaitTask(tags_->account->tags().deleteTag(QStringLiteral("t2")));
        QTRY_COMPARE(test::labelsOf(marks.shownTags()), (QStringList { "Gift", "Sea" }));
        QCOMPARE(marks.sizeHint().width(), 10 + 8 + 3 + 8 + 10);
    }

    void overACoverShowsFiveDarkMarksOnABackdrop()
    {
        // A cell of a kit with seven tags shows five marks and announces all seven.
        const QList<Tag> tags = sevenTags();
        const QSizeF size = KitTagMarks::sizeFor(tags, kCoverStyle);
        QCOMPARE(size, QSizeF(5 + 5 * 9 + 4 * 4 + 5, 4 + 9 + 4));

        QImage picture(size.toSize(), QImage::Format_ARGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        // Drawn in the light theme, the marks still take the dark tones.
        KitTagMarks::paint(
            painter, QRectF(QPointF(0, 0), size), tags, kCoverStyle, appThemeLight());
        painter.end();
        for (int i = 0; i < 5; ++i)
            QCOMPARE(picture.pixelColor(5 + i * 13 + 4, 8),
                TagTones::of(Brightness::dark, tags.at(i).color).mark);
        // The backdrop: white under black at 55 %.
        const QColor backdrop = picture.pixelColor(2, 8);
        QVERIFY2(qAbs(backdrop.red() - 115) <= 2, qPrintable(backdrop.name()));
        QCOMPARE(backdrop.red(), backdrop.blue());

        KitTagMarks widget(nullptr, {}, kCoverStyle);
        QCOMPARE(widget.sizeHint(), QSize(0, 0));
    }
};

MOSALO_TEST(KitTagMarksTest)

namespace {
void showKitTagMarks(test::ScreenshotScene &scene)
{
    test::TagsTestAccount account;
    const QList<Tag> tags = sevenTags();
    account.storeTags(tags);
    if (!account.open())
        return;
    test::FeatureFlagsFixture features({ FeatureFlags::tags });
    if (!features.isReady())
        return;
    PersonTagsScope scope(&account.tags(), &features.flags());
    QStringList ids;
    for (const Tag &tag : tags)
        ids.append(tag.id);

    QWidget panel(scene.screen().window());
    panel.setAutoFillBackground(true);
    panel.resize(380, 200);
    // Two covers, as grid cells show them: 6 in from the bottom start corner.
    for (int i = 0; i < 2; ++i) {
        auto *cover = new Cover(&panel);
        cover->setGeometry(16 + i * 180, 16, 160, 120);
        auto *marks = new KitTagMarks(&scope, i == 0 ? ids : ids.first(2), kCoverStyle, cover);
        marks->resize(marks->sizeHint());
        marks->move(6, cover->height() - 6 - marks->height());
    }
    // A desktop tile's marks, in the theme's own tones.
    auto *tile = new KitTagMarks(&scope, ids, kTileStyle, &panel);
    tile->resize(tile->sizeHint());
    tile->move(16, 150);
    panel.show();
    scene.save(&panel, QStringLiteral("kit_tag_marks"));
}
} // namespace

MOSALO_SCREENSHOT_SCENE(KitTagMarks, showKitTagMarks)

#include "kit_tag_marks_test.moc"
