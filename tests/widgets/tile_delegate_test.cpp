/*
 * Shows two tiles in a real list view, one with a picture and one without, and checks what the
 * delegate painted by reading pixels from a grab of the viewport. A keyed model answers the title
 * and picture roles, and the delegate's own layoutFor tells the test where to probe. The test runs
 * once per theme mode, and each run registers its own theme, which cleanup removes again.
 */
#include "blocs/keyed_list_model.h"
#include "blocs/list_roles.h"
#include "styles/app_theme.h"
#include "support/pixels.h"
#include "support/test_registry.h"
#include "utils/locator.h"
#include "widgets/tile_delegate.h"

#include <QImage>
#include <QListView>
#include <QPainter>
#include <QTest>

#include <memory>

using namespace mosalo;
using mosalo::test::channelDistance;
using mosalo::test::nearestPixel;

namespace {
struct Tile {
    int id = 0;
    QString title;
    QImage picture;
    bool operator==(const Tile &) const = default;
};

using TileModel = KeyedListModel<Tile, int>;

const QColor kLeftHalf(30, 60, 200);
const QColor kRightHalf(200, 40, 40);

const QColor kMargin(40, 200, 40);

// A landscape picture, blue on the left and red on the right, with narrow green margins at both
// sides that a square crop of its middle leaves out.
QImage landscape()
{
    // A centred 200 by 200 crop keeps columns 50 to 249, so the margins (0 to 39 and 260 to 299)
    // fall outside it and the colours meet at its centre.
    QImage image(300, 200, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 150, 200, kLeftHalf);
    painter.fillRect(150, 0, 150, 200, kRightHalf);
    painter.fillRect(0, 0, 40, 200, kMargin);
    painter.fillRect(260, 0, 40, 200, kMargin);
    return image;
}

} // namespace

class TileDelegateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { locator().unregister<AppTheme>(); }

    void paintsThePictureOrAPlaceholderAndTheTitle_data()
    {
        QTest::addColumn<ThemeMode>("mode");
        QTest::newRow("light") << ThemeMode::light;
        QTest::newRow("dark") << ThemeMode::dark;
    }

    void paintsThePictureOrAPlaceholderAndTheTitle()
    {
        QFETCH(ThemeMode, mode);
        const AppTheme &theme = locator().emplace<AppTheme>(mode);
        TileModel model([](const Tile &tile) { return tile.id; },
            [](const Tile &tile, int role) -> QVariant {
                if (role == ListRole::title)
                    return tile.title;
                // A null picture falls through to the empty variant, which is how the second tile
                // asks for the placeholder.
                if (role == ListRole::picture && !tile.picture.isNull())
                    return tile.picture;
                return {};
            });
        model.setItems({ Tile { 1, QStringLiteral("MMMMMM"), landscape() },
            Tile { 2, QStringLiteral("MMMMMM"), {} } });

        QListView view;
        view.setViewMode(QListView::IconMode);
        view.setUniformItemSizes(true);
        view.setSpacing(0);
        // The view takes ownership of neither the delegate nor the model, so both live on the
        // stack until the test ends.
        TileDelegate delegate;
        view.setItemDelegate(&delegate);
        view.setModel(&model);
        const ThemeData &roles = theme.rolesFor(&view);
        QPalette palette = view.palette();
        // The viewport is filled with the Base colour. Setting it to the surface colour lets the
        // rounded corner be compared exactly further down.
        palette.setColor(QPalette::Base, roles.scheme.surface);
        view.setPalette(palette);
        view.resize(2 * TileDelegate::kTileWidth + 40,
            TileDelegate::kTileWidth + TileDelegate::kTitleHeight + 40);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        const QRect pictureTile = view.visualRect(model.index(0));
        const QRect placeholderTile = view.visualRect(model.index(1));
        QCOMPARE(pictureTile.size(),
            QSize(TileDelegate::kTileWidth, TileDelegate::kTileWidth + TileDelegate::kTitleHeight));
        // visualRect answers in viewport coordinates, so the viewport is grabbed, not the whole
        // view with its frame.
        const QImage shot = view.viewport()->grab().toImage();

        // The picture covers its square: its middle is cropped out, neither shrunk into bars nor
        // squeezed.
        const QRect picture = TileDelegate::layoutFor(pictureTile).picture;
        QVERIFY(picture.width() > 100 && picture.width() == picture.height());
        const int middleY = picture.center().y();
        // Two pixels in from the side, a picture squeezed to the square would still show its green
        // margin here.
        QCOMPARE(shot.pixelColor(picture.left() + 2, middleY), kLeftHalf);
        QCOMPARE(shot.pixelColor(picture.right() - 2, middleY), kRightHalf);
        // Bars above and below a shrunken picture would show up in these rows. The tolerance of 8
        // allows for blending by the scaling.
        QVERIFY(channelDistance(
                    shot.pixelColor(picture.center().x() - 10, picture.top() + 1), kLeftHalf)
            <= 8);
        QVERIFY(channelDistance(
                    shot.pixelColor(picture.center().x() + 10, picture.bottom() - 1), kRightHalf)
            <= 8);
        QCOMPARE(shot.pixelColor(picture.topLeft()), roles.scheme.surface); // rounded corner

        // Without a picture: the placeholder's fill with the picture glyph on it.
        const QRect placeholder = TileDelegate::layoutFor(placeholderTile).picture;
        // This far in from both edges the probe is clear of the rounded corner.
        QCOMPARE(shot.pixelColor(placeholder.left() + TileDelegate::kPictureRadius + 2,
                     placeholder.top() + TileDelegate::kPictureRadius + 2),
            roles.scheme.surfaceContainerHigh);
        // The exact place of the glyph doesn't matter: the closest pixel anywhere in the square
        // counts.
        QVERIFY(nearestPixel(shot, placeholder, roles.scheme.onSurfaceVariant) <= 8);

        for (const QRect &tile : { pictureTile, placeholderTile }) {
            const QRect title = TileDelegate::layoutFor(tile).title;
            QVERIFY(title.top() > TileDelegate::layoutFor(tile).picture.bottom());
            QVERIFY(nearestPixel(shot, title, roles.scheme.onSurface) <= 8);
        }
    }
};

MOSALO_TEST(TileDelegateTest)
#include "tile_delegate_test.moc"
