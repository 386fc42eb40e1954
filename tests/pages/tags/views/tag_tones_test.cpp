/*
 * Pins the exact tones of ten tag colours for light and dark, and their English and German names.
 * The tones are written out as literals, so a changed shade in the table fails here even though
 * views that ask TagTones for their colours would simply follow it. Tones are looked up first by
 * brightness and then by theme, and both ways must agree. The names are read twice on one screen,
 * before and after the language changes.
 */
#include "pages/tags/views/tag_tones.h"

#include "l10n/texts/tags_texts.h"
#include "styles/app_theme.h"
#include "support/screen_fixture.h"
#include "support/test_registry.h"

#include <QTest>

#include <memory>

using namespace mosalo;

// The colour table behind every tag view, and the colours' names.
class TagTonesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tonesFollowTheTable_data()
    {
        QTest::addColumn<TagColor>("color");
        QTest::addColumn<QColor>("lightBackground");
        QTest::addColumn<QColor>("lightForeground");
        QTest::addColumn<QColor>("lightMark");
        QTest::addColumn<QColor>("darkBackground");
        QTest::addColumn<QColor>("darkMark");
        // Lets the table be written as plain 0xRRGGBB numbers. QColor::fromRgb ignores the alpha
        // bits, so these values come out opaque although their top byte is zero. There is no
        // argument for the dark text colour because it is expected to equal the light background.
        const auto row = [](const char *name,
                             TagColor color,
                             QRgb lightBackground,
                             QRgb lightForeground,
                             QRgb lightMark,
                             QRgb darkBackground,
                             QRgb darkMark) {
            QTest::newRow(name) << color << QColor::fromRgb(lightBackground)
                                << QColor::fromRgb(lightForeground) << QColor::fromRgb(lightMark)
                                << QColor::fromRgb(darkBackground) << QColor::fromRgb(darkMark);
        };
        row("gray", TagColor::gray, 0xE7E7E7, 0x5B5E5E, 0x5B5E5E, 0x3A3B3B, 0xA9ACAC);
        // Yellow and orange are the two rows whose light mark differs from their light foreground;
        // in the other eight the same number stands in both places, so a swap of the two would
        // show only here.
        row("yellow", TagColor::yellow, 0xFFF3C0, 0x8A5A10, 0xA9721F, 0x48371E, 0xE0B45A);
        row("orange", TagColor::orange, 0xFFECCF, 0xA34B0C, 0xB15614, 0x4A2F1B, 0xE8935A);
        row("red", TagColor::red, 0xFBE3DE, 0xB12704, 0xB12704, 0x4A2116, 0xEF7A5F);
        row("pink", TagColor::pink, 0xFAE6F9, 0xBC2D58, 0xBC2D58, 0x4D232F, 0xEE7FA6);
        row("purple", TagColor::purple, 0xE9E4FC, 0x8844CD, 0x8844CD, 0x3E2953, 0xB592F0);
        row("blue", TagColor::blue, 0xD4EDFF, 0x0A499E, 0x0A499E, 0x182B44, 0x6FA8F5);
        row("marineBlue", TagColor::marineBlue, 0xDBF6F8, 0x056070, 0x056070, 0x173237, 0x4FC3CF);
        row("limeGreen", TagColor::limeGreen, 0xE1F4D2, 0x37522B, 0x37522B, 0x2C3A24, 0x9CCB7A);
        row("green", TagColor::green, 0xD9F1E9, 0x097809, 0x097809, 0x183918, 0x5FC96A);
    }

    void tonesFollowTheTable()
    {
        QFETCH(TagColor, color);
        QFETCH(QColor, lightBackground);
        QFETCH(QColor, lightForeground);
        QFETCH(QColor, lightMark);
        QFETCH(QColor, darkBackground);
        QFETCH(QColor, darkMark);
        const TagTones light = TagTones::of(Brightness::light, color);
        QCOMPARE(light, (TagTones { lightBackground, lightForeground, lightMark }));
        // In the dark table the light fill becomes the text colour.
        const TagTones dark = TagTones::of(Brightness::dark, color);
        // For red this expects the background 0x4A2116, the text 0xFBE3DE, taken over from the
        // light background, and the mark 0xEF7A5F. A change to a light background therefore
        // changes the dark text too.
        QCOMPARE(dark, (TagTones { darkBackground, lightBackground, darkMark }));
        for (const TagTones &tones : { light, dark })
            for (const QColor &tone : { tones.background, tones.foreground, tones.mark })
                QCOMPARE(tone.alpha(), 255);
        // A theme answers with its brightness, the desktop themes too.
        QCOMPARE(TagTones::of(appThemeLight(), color), light);
        // The desktop theme is derived from the dark one and must keep its brightness, or the
        // lookup would fall back to light tones.
        QCOMPARE(TagTones::of(desktopThemeFrom(appThemeDark()), color), dark);
    }

    void colourNamesFollowTheLanguage_data()
    {
        QTest::addColumn<TagColor>("color");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("german");
        QTest::newRow("gray") << TagColor::gray << QStringLiteral("Gray") << QStringLiteral("Grau");
        QTest::newRow("yellow") << TagColor::yellow << QStringLiteral("Yellow")
                                << QStringLiteral("Gelb");
        // Orange is spelled alike in both languages, so this row cannot show that the switch took
        // place; the other nine can.
        QTest::newRow("orange") << TagColor::orange << QStringLiteral("Orange")
                                << QStringLiteral("Orange");
        QTest::newRow("red") << TagColor::red << QStringLiteral("Red") << QStringLiteral("Rot");
        QTest::newRow("pink") << TagColor::pink << QStringLiteral("Pink") << QStringLiteral("Rosa");
        QTest::newRow("purple") << TagColor::purple << QStringLiteral("Purple")
                                << QStringLiteral("Lila");
        QTest::newRow("blue") << TagColor::blue << QStringLiteral("Blue") << QStringLiteral("Blau");
        QTest::newRow("marineBlue") << TagColor::marineBlue << QStringLiteral("Marine blue")
                                    << QStringLiteral("Marineblau");
        QTest::newRow("limeGreen")
            << TagColor::limeGreen << QStringLiteral("Lime green") << QStringLiteral("Hellgrün");
        QTest::newRow("green") << TagColor::green << QStringLiteral("Green")
                               << QStringLiteral("Grün");
    }

    void colourNamesFollowTheLanguage()
    {
        QFETCH(TagColor, color);
        QFETCH(QString, english);
        QFETCH(QString, german);
        // Made anew for each row: the row before ended in German, yet this one expects English
        // first.
        test::ScreenFixture screen;
        QCOMPARE(tagColorName(TagsTexts::of(), color), english);
        screen.setLanguage(QStringLiteral("de"));
        // The texts are fetched again after the switch instead of being kept from the first check,
        // so the name comes from the language set by then.
        QCOMPARE(tagColorName(TagsTexts::of(), color), german);
    }
};

MOSALO_TEST(TagTonesTest)

#include "tag_tones_test.moc"
