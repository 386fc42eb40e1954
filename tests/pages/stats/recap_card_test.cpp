#include "pages/stats/recap_card.h"

#include "l10n/texts/stats_texts.h"
#include "services/stats/stats_kits.h"
#include "styles/app_fonts.h"
#include "support/await_task.h"
#include "support/screen_fixture.h"
#include "support/screenshots.h"
#include "support/test_registry.h"
#include "widgets/photo_thumbnails.h"

#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <set>
#include <stdexcept>

using namespace mosalo;
using namespace mosalo::test;
using namespace std::chrono_literals;

namespace {

// Photo files behind addresses: an address whose name holds "good" is a readable picture, any
// other fails, as a missing thumbnail and a missing photo do; "nothumb" ones have no thumbnail.
class CoverFiles final {
public:
    // The loader keeps a pointer to this object, so the object has to outlive the PhotoThumbnails
    // that uses it. The address is taken by value because a coroutine may outlast its caller's
    // string.
    PhotoThumbnails::FileLoader loader()
    {
        return [this](QString url) -> QCoro::Task<QString> {
            // Recorded before anything can fail, so that failed attempts are counted as well.
            requests.append(url);
            // Thumbnail addresses carry _t before the extension. nothumb-good_t.jpg therefore
            // fails, while nothumb-good.jpg is served because it contains "good".
            const bool noThumbnail
                = url.contains(QLatin1String("nothumb")) && url.contains(QLatin1String("_t."));
            if (!url.contains(QLatin1String("good")) || noThumbnail)
                throw std::runtime_error("not found");
            // A file of its own per address, as the image cache keeps them.
            const QString file
                = dir_.filePath(QString::number(qHash(url)) + QStringLiteral(".png"));
            if (!QFile::exists(file)) {
                QImage picture(400, 300, QImage::Format_RGB32);
                picture.fill(QColor(0x30, 0x90, 0x40));
                picture.save(file);
            }
            co_return file;
        };
    }

    QStringList requests;

private:
    QTemporaryDir dir_;
};

Project coverKit(const QDateTime &finished, const QString &url)
{
    Project kit = finishedKit(finished, 5000, 3h);
    kit.edit().imageUrl = url;
    return kit;
}

// The finished count is two more than the covers, as not every finished kit needs a photo: three
// addresses give 5, an empty list gives 2.
StatsRecap recapWithCovers(const QStringList &urls)
{
    StatsRecap recap;
    recap.year = 2025;
    recap.finished = int(urls.size()) + 2;
    recap.drills = 24000;
    recap.hours = 75h;
    recap.favouriteShop = QStringLiteral("Diamond Art Club");
    recap.favouriteArtist = QStringLiteral("Ana Lopez");
    for (const QString &url : urls)
        recap.covers.append(coverKit(localAt(2025, 6, 1), url));
    return recap;
}

// The alpha bits are forced to opaque first, so the comparison looks at the colour alone whatever
// the image's format stores there.
bool isGemShade(QRgb pixel)
{
    static const std::set<QRgb> shades {
        0xFF6E1A78, 0xFF94078C, 0xFFBD009C, 0xFFE000B6, 0xFFFF3FCB, 0xFFFF86DC
    };
    return shades.contains(pixel | 0xFF000000);
}

// The pixel well inside a year cell of the card: clear of the gem's highlight and bottom strip.
QRgb cellPixel(const QImage &card, int row, int column)
{
    // Cells are 20 pixels apart and the grid starts at 64 + 14 = 78. Row 6, column 2 gives x = 78
    // + 40 + 13 = 131 and y = 78 + 120 + 12 = 210.
    return card.pixel(64 + 14 + column * 20 + 13, 64 + 14 + row * 20 + 12);
}

} // namespace

class RecapCardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { screen_ = std::make_unique<ScreenFixture>(); }
    void cleanup() { screen_.reset(); }

    void yearDrawing()
    {
        bool allInside = true;
        int lit = 0;
        for (int row = 0; row < 26; ++row) {
            for (int column = 0; column < 46; ++column) {
                if (!recapYearCellLit(2025, row, column))
                    continue;
                lit += 1;
                // Digits start 12 columns apart and are 10 wide, so offsets 10 and 11 are the gap
                // between them. Column 45 has offset 9, the last column of the fourth digit.
                const int offset = column % 12;
                allInside = allInside && row >= 6 && row <= 19 && offset <= 9;
            }
        }
        QVERIFY(allInside);
        // Without this check an empty grid would pass, since no lit cell could then lie outside.
        QVERIFY(lit > 0);
        // The top row of the first 2 is 01110: columns 2 to 7 in rows 6 and 7.
        for (int row : { 6, 7 }) {
            for (int column = 0; column < 10; ++column)
                QCOMPARE(recapYearCellLit(2025, row, column), column >= 2 && column <= 7);
        }
        // The last digit 5 starts at column 36 with a full top row.
        QVERIFY(recapYearCellLit(2025, 6, 36) && recapYearCellLit(2025, 7, 45));
        // Fewer digits are centred: 7 alone starts at column 18.
        QVERIFY(recapYearCellLit(7, 6, 18) && !recapYearCellLit(7, 6, 17));
        QCOMPARE(recapFileName(2025), QStringLiteral("mosalo-2025.png"));
    }

    void pngIsTheFullCard()
    {
        const auto l10n = lookupAppLocalizations<StatsTexts>(QStringLiteral("en"));
        // Covers are switched on but there are no images, so the card shows the year instead.
        RecapCardContent content {
            .recap = recapWithCovers({}), .covers = {}, .showCovers = true, .showHours = true
        };
        const QByteArray png = renderRecapPng(content, *l10n);
        QImage card;
        QVERIFY(card.loadFromData(png, "PNG"));
        QCOMPARE(card.size(), QSize(1080, 1350));
        QCOMPARE(card.pixel(5, 5) | 0xFF000000, 0xFFFBFAFCU);
        // The year's cells: gems where the digits are, the white box elsewhere around them.
        QVERIFY(isGemShade(cellPixel(card, 6, 2)));
        // Column 38 is 36 + 2, in the bottom row of the last digit, so the digits are checked at
        // both ends of the year.
        QVERIFY(isGemShade(cellPixel(card, 19, 38)));
        QVERIFY(!isGemShade(cellPixel(card, 6, 1)));
        QVERIFY(!isGemShade(cellPixel(card, 3, 20)));
    }

    void fontsByLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("wordsInUiFont");
        QTest::newRow("en") << QStringLiteral("en") << false;
        QTest::newRow("de") << QStringLiteral("de") << false;
        QTest::newRow("uk") << QStringLiteral("uk") << true;
    }
    void fontsByLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(bool, wordsInUiFont);
        const QString recapFont = recapFontFamily();
        // The recap font has to be registered and differ from the UI font, or the comparisons
        // below would prove nothing.
        QVERIFY(QFontDatabase::families().contains(recapFont));
        QVERIFY(recapFont != uiFontFamily());
        const RecapFonts fonts = recapFontsFor(locale);
        // Numbers keep the recap font in all three languages; for Ukrainian the words alone change
        // to the UI font.
        QCOMPARE(fonts.numbers, recapFont);
        QCOMPARE(fonts.words, wordsInUiFont ? uiFontFamily() : recapFont);
    }

    void coversFallBackAndFailingOnesAreLeftOut()
    {
        CoverFiles files;
        PhotoThumbnails::Settings settings;
        settings.photoHost = QStringLiteral("https://photos.example");
        PhotoThumbnails photos(files.loader(), settings);
        // One cover has a thumbnail, one has nothing, and one has the full photo alone, so two
        // images are expected from three addresses.
        RecapCardController controller(photos,
            recapWithCovers({ QStringLiteral("https://photos.example/good-1.jpg"),
                QStringLiteral("https://photos.example/gone.jpg"),
                QStringLiteral("https://photos.example/nothumb-good.jpg") }));
        // Before loading, the addresses in the recap are enough for covers to be offered.
        QVERIFY(controller.offersCovers());
        QVERIFY(!controller.coversLoaded());
        awaitTask(controller.loadCovers());
        QVERIFY(controller.coversLoaded());
        QCOMPARE(controller.coverImages().size(), 2);
        QVERIFY(controller.offersCovers());
        // The thumbnail first, then the full photo.
        for (const QString &url : { QStringLiteral("https://photos.example/gone_t.jpg"),
                 QStringLiteral("https://photos.example/gone.jpg"),
                 QStringLiteral("https://photos.example/nothumb-good_t.jpg"),
                 QStringLiteral("https://photos.example/nothumb-good.jpg") })
            QVERIFY2(files.requests.contains(url), qPrintable(url));
        // The thumbnail was served, so the full photo was not asked for.
        QVERIFY(!files.requests.contains(QStringLiteral("https://photos.example/good-1.jpg")));

        // Switching covers off keeps them; on again they show without another load.
        const qsizetype asked = files.requests.size();
        controller.setShowCovers(false);
        QVERIFY(!controller.content().drawsCovers());
        controller.setShowCovers(true);
        // Asks for a load again on purpose: the request count below must not grow.
        awaitTask(controller.loadCovers());
        QCOMPARE(controller.coverImages().size(), 2);
        QVERIFY(controller.content().drawsCovers());
        QCOMPARE(files.requests.size(), asked);

        // A new recap with the same covers keeps them; other covers load anew.
        StatsRecap same = controller.recap();
        // The changed count makes it a different recap while its cover addresses stay the same.
        same.finished += 1;
        controller.setRecap(same);
        QVERIFY(controller.coversLoaded());
        StatsRecap other = recapWithCovers({ QStringLiteral("https://photos.example/good-3.jpg") });
        // The old images are dropped at once, before the new load starts, so the card cannot show
        // covers of another recap.
        controller.setRecap(other);
        QVERIFY(!controller.coversLoaded());
        QVERIFY(controller.coverImages().isEmpty());
        awaitTask(controller.loadCovers());
        QCOMPARE(controller.coverImages().size(), 1);
    }

    void withoutAnyCoverTheCardHasNone()
    {
        CoverFiles files;
        PhotoThumbnails photos(files.loader());
        RecapCardController controller(photos,
            recapWithCovers({ QStringLiteral("https://photos.example/gone-1.jpg"),
                QStringLiteral("https://photos.example/gone-2.jpg") }));
        const auto l10n = lookupAppLocalizations<StatsTexts>(QStringLiteral("en"));
        // No loadCovers() call comes first: png() itself waits for the covers before it renders.
        const QByteArray png = awaitTask(controller.png(*l10n));
        // Loaded means that the attempt is over, not that there are images. With both covers
        // failed, they are no longer offered although the recap still lists two addresses.
        QVERIFY(controller.coversLoaded());
        QVERIFY(!controller.offersCovers());
        QVERIFY(!controller.content().drawsCovers());
        QImage card;
        QVERIFY(card.loadFromData(png, "PNG"));
        QCOMPARE(card.size(), QSize(1080, 1350));
        // The same picture as a recap that never had covers.
        RecapCardContent plain = controller.content();
        plain.recap.covers.clear();
        // Reading the PNG back can give another pixel format than the renderer used, and QImage
        // treats images of different formats as unequal, so the formats are matched first.
        QCOMPARE(card, renderRecapImage(plain, *l10n).convertToFormat(card.format()));
    }

    // The limit is one full hour: 59 minutes do not count, 60 do.
    void hoursNeedAWholeHour_data()
    {
        QTest::addColumn<std::chrono::milliseconds>("hours");
        QTest::addColumn<bool>("offered");
        QTest::newRow("none") << std::chrono::milliseconds(0) << false;
        QTest::newRow("59 minutes") << std::chrono::milliseconds(59min) << false;
        QTest::newRow("one hour") << std::chrono::milliseconds(1h) << true;
    }
    void hoursNeedAWholeHour()
    {
        QFETCH(std::chrono::milliseconds, hours);
        QFETCH(bool, offered);
        CoverFiles files;
        PhotoThumbnails photos(files.loader());
        StatsRecap recap = recapWithCovers({});
        // Replaces the 75 hours that the helper sets.
        recap.hours = hours;
        RecapCardController controller(photos, recap);
        QCOMPARE(controller.offersHours(), offered);
        QCOMPARE(controller.content().drawsHours(), offered);
        // The switch can hide hours that are offered; where they are not offered, nothing was
        // drawn before it either.
        controller.setShowHours(false);
        QVERIFY(!controller.content().drawsHours());
        QCOMPARE(controller.fileName(), QStringLiteral("mosalo-2025.png"));
    }

private:
    std::unique_ptr<ScreenFixture> screen_;
};

MOSALO_TEST(RecapCardTest)

namespace {

// Renders cards from ready content, so no files are loaded. The cover variants use five copies of
// one plain picture.
void recapScenes(ScreenshotScene &scene)
{
    // The language is a parameter of its own, so a card can be drawn in another language than the
    // variant's.
    const auto writeCard = [&scene](const QString &locale, bool covers, const QString &shot) {
        const auto l10n = lookupAppLocalizations<StatsTexts>(locale);
        QImage coverImage(256, 256, QImage::Format_RGB32);
        coverImage.fill(QColor(0x7A, 0x4E, 0xC8));
        RecapCardContent content {
            .recap = recapWithCovers({}), .covers = {}, .showCovers = true, .showHours = true
        };
        if (covers) {
            for (int i = 0; i < 5; ++i)
                content.covers.append(coverImage);
        }
        QLabel label;
        label.setPixmap(QPixmap::fromImage(renderRecapImage(content, *l10n)));
        // The label has the card's own size, so the picture is saved without scaling.
        label.resize(1080, 1350);
        scene.save(&label, shot);
    };
    writeCard(scene.variant().language, false, QStringLiteral("recap_card"));
    writeCard(scene.variant().language, true, QStringLiteral("recap_card_covers"));
    // These cards have a fixed language, so one variant is enough for them. Ukrainian is worth a
    // picture because its words use the other font.
    if (scene.variant().name == QLatin1String("light")) {
        writeCard(QStringLiteral("uk"), false, QStringLiteral("recap_card_uk"));
        writeCard(QStringLiteral("uk"), true, QStringLiteral("recap_card_covers_uk"));
    }
}

} // namespace

MOSALO_SCREENSHOT_SCENE(RecapCard, recapScenes)
#include "recap_card_test.moc"
