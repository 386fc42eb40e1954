/*
 * Checks how colour tables are parsed, loaded and looked up. The parser tests pass a text straight
 * to processColorsFileString and compare the items and the warnings it logs. The loading tests
 * build a service, await loaded() and only then read catalogues and ids, from the shipped tables
 * or from files written to a temporary directory. A LogCapture is created ahead of the call whose
 * log lines it has to catch.
 */
#include "services/color_codes_service.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/test_registry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace mosalo;
using test::LogCapture;

using Items = QList<ColorCodeItem>;
// Makes the list known to the meta-type system, through which addColumn and QFETCH store and fetch
// a column's values.
Q_DECLARE_METATYPE(Items)

namespace {
// Id, code and name are plain texts, so an expected item has all three and only its colour can be
// absent.
ColorCodeItem item(
    const QString &id, const QString &code, const QString &name, std::optional<QColor> color)
{
    return ColorCodeItem { id, code, name, color };
}

QStringList namesOf(const QList<ColorsCatalogue> &catalogues)
{
    // Keeps the catalogue order, so comparing the names checks the order as well.
    QStringList names;
    for (const auto &catalogue : catalogues)
        names << catalogue.name;
    return names;
}
} // namespace

class ColorCodesServiceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each test function and data row gets an empty directory, which is deleted with its files
    // when cleanup drops the object.
    void init() { dir_ = std::make_unique<QTemporaryDir>(); }
    void cleanup() { dir_.reset(); }

    void shipsTheTablesAsResources()
    {
        for (const auto &source : shippedColorCatalogues()) {
            // Opened without the Text flag, so the carriage return stays in the line and the
            // comparison covers the CRLF line end.
            QFile file(source.path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(source.path));
            QCOMPARE(file.readLine(), QByteArray("colorId;colorCode;colorName;color\r\n"));
        }
    }

    // The first line is skipped whatever it says, which is why some rows make do with "h" as their
    // header. The name and the colour lose their outer blanks, while the id and the code keep
    // theirs.
    void readsRowsOfThreeAndOfFourCells_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<Items>("expected");
        QTest::newRow("four cells: id, code, trimmed name, trimmed colour")
            << "colorId;colorCode;colorName;color\r\n"
               "\"DD8266\";\"8266\";\"  Hunter Green \"; #314737 \r\n"
            << Items { item("DD8266", "8266", "Hunter Green", QColor(0x31, 0x47, 0x37)) };
        QTest::newRow("three cells: the id is the code too")
            << "id;name;color\r\n"
               "\"01\"; White Tin ;#e3e3e6\r\n"
            << Items { item("01", "01", "White Tin", QColor(0xE3, 0xE3, 0xE6)) };
        // A doubled quote inside quotes stands for one, and a separator inside quotes does not
        // split the cell, so "a ""b"";c" is read as a "b";c.
        QTest::newRow("id and code keep their blanks and quotes inside")
            << "h\r\n"
               "\" 5\";\"a \"\"b\"\";c\";\"Name; with separator\";#000000\r\n"
            << Items { item(" 5", "a \"b\";c", "Name; with separator", QColor(0, 0, 0)) };
        QTest::newRow("N/A is a colour without swatch")
            << "h\r\n\"X1\";\"X1\";\"Unknown\"; N/A \r\n"
            << Items { item("X1", "X1", "Unknown", std::nullopt) };
        // The table ends without a line break after B, and its blank line gives neither an item
        // nor a warning.
        QTest::newRow("last row without line end, LF line ends, blank lines")
            << "h\n\"A\";\"Red\";#FF0000\n\n\"B\";\"Blue\";#0000FF"
            << Items { item("A", "A", "Red", QColor(255, 0, 0)),
                   item("B", "B", "Blue", QColor(0, 0, 255)) };
        QTest::newRow("header only") << "colorId;colorCode;colorName;color\r\n" << Items {};
    }
    void readsRowsOfThreeAndOfFourCells()
    {
        QFETCH(QString, table);
        QFETCH(Items, expected);
        LogCapture log;
        QCOMPARE(ColorCodesService::processColorsFileString(table, "Test"), expected);
        // Covers N/A and the table with only a header too: both are regular input and log nothing.
        QCOMPARE(log.lines(LogCapture::Level::warning), QStringList());
    }

    void skipsMalformedRowsWithAWarning()
    {
        LogCapture log;
        const QString table = "colorId;colorCode;colorName;color\r\n"
                              "\"A\";\"A\";\"Red\";#FF0000\r\n"
                              "\"B\";\"Blue\"\r\n"
                              "\"C\";\"C\";\"Green\";#00FF00;\"extra\"\r\n"
                              "\"D\"x;\"D\";\"Bad quote\";#000000\r\n"
                              "E\"E;\"E\";\"Stray quote\";#000000\r\n"
                              ";\"F\";\"No id\";#000000\r\n"
                              "\"G\";\"G\";\"Gray\";#808080\r\n"
                              "\"H\";\"H\";\"Never closed;#000000\r\n"
                              "\"I\";\"I\";\"Lost\";#000000\r\n";
        const auto items = ColorCodesService::processColorsFileString(table, "DMC");
        QCOMPARE(items,
            (Items { item("A", "A", "Red", QColor(255, 0, 0)),
                item("G", "G", "Gray", QColor(0x80, 0x80, 0x80)) }));
        QCOMPARE(log.lines(LogCapture::Level::warning),
            (QStringList {
                "Skipped a malformed row of a colour catalogue: DMC, line 3",
                "Skipped a malformed row of a colour catalogue: DMC, line 4",
                "Skipped a malformed row of a colour catalogue: DMC, line 5",
                "Skipped a malformed row of a colour catalogue: DMC, line 6",
                "Skipped a malformed row of a colour catalogue: DMC, line 7",
                "Skipped a malformed row of a colour catalogue: DMC, line 9",
            }));
    }

    // A swatch needs a hash and exactly six hexadecimal digits. Qt's own colour parser would
    // accept #FFF and #FF000000, and its base 16 number parsing would accept the prefix in 0x00FF,
    // so these forms have to be refused explicitly.
    void keepsAColourWhoseSwatchCannotBeRead_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::newRow("not hexadecimal") << "#XYZXYZ";
        QTest::newRow("too short") << "#FFF";
        QTest::newRow("with alpha") << "#FF000000";
        QTest::newRow("no hash") << "0000FF";
        QTest::newRow("0x prefix") << "#0x00FF";
        QTest::newRow("empty") << "";
    }
    void keepsAColourWhoseSwatchCannotBeRead()
    {
        QFETCH(QString, cell);
        LogCapture log;
        const auto items = ColorCodesService::processColorsFileString(
            "h\r\n\"K\";\"Kiwi\";" + cell + "\r\n", "Fairy Dust");
        QCOMPARE(items, Items { item("K", "K", "Kiwi", std::nullopt) });
        QCOMPARE(log.count(LogCapture::Level::warning, "Fairy Dust, line 2"), 1);
    }

    void warnsAboutAnEmptyTable()
    {
        LogCapture log;
        // A text without even a header line warns, unlike a table that holds just the header.
        QVERIFY(ColorCodesService::processColorsFileString({}, "DMC").isEmpty());
        QCOMPARE(log.count(LogCapture::Level::warning, "DMC"), 1);
    }

    void loadsTheFourShippedCatalogues()
    {
        LogCapture log;
        ColorCodesService service;
        test::awaitTask(service.loaded());
        QVERIFY(service.isLoaded());
        const auto &catalogues = service.colorCatalogues();
        QCOMPARE(namesOf(catalogues),
            (QStringList { "Aurora Borealis", "Fairy Dust", "DMC", "Diamond Dotz" }));
        QCOMPARE(catalogues.at(0).colors.size(), 489);
        QCOMPARE(catalogues.at(1).colors.size(), 489);
        QCOMPARE(catalogues.at(2).colors.size(), 489);
        QCOMPARE(catalogues.at(3).colors.size(), 461);
        for (const auto &catalogue : catalogues) {
            // Stricter than the parser, which also takes rows without a swatch: each shipped
            // colour must have one and a name. A failure prints the id concerned.
            for (const auto &color : catalogue.colors)
                QVERIFY2(color.color && color.colorName && !color.colorName->isEmpty(),
                    qPrintable(color.colorId));
        }
        // Ids are texts, so the leading zero of 01 has to survive.
        QCOMPARE(catalogues.at(2).colors.front(),
            item("01", "01", "White Tin", QColor(0xE3, 0xE3, 0xE6)));
        QCOMPARE(service.colorById("310"), item("310", "310", "Black", QColor(0, 0, 0)));
        QCOMPARE(service.colorById("ABBLANC")->colorCode, std::optional<QString>("ABBLANC"));
        // This id differs from its code, so the lookup has to go by DD8266 and not by 8266.
        QCOMPARE(service.colorById("DD8266"),
            item("DD8266", "8266", "Hunter Green", QColor(0x31, 0x47, 0x37)));
        // An unknown id gives an empty result rather than a default colour.
        QCOMPARE(service.colorById("custom_1"), std::nullopt);
        QCOMPARE(log.lines(LogCapture::Level::warning), QStringList());
        QCOMPARE(log.lines(LogCapture::Level::error), QStringList());

        test::awaitTask(service.loaded()); // a second wait completes at once
    }

    void anUnreadableTableStaysEmptyAndLaterCataloguesWinAnId()
    {
        const QString first = dir_->filePath("first.csv");
        const QString second = dir_->filePath("second.csv");
        writeFile(first, "h\r\n\"1\";\"First one\";#000001\r\n\"2\";\"Two\";#000002\r\n");
        writeFile(second, "h\r\n\"1\";\"Second one\";#0000FF\r\n");
        LogCapture log;
        // The missing file sits between two readable ones, to show that loading goes on after it
        // and that its catalogue keeps its place in the list, without colours.
        ColorCodesService service({ { "First", first },
            { "Missing", dir_->filePath("missing.csv") },
            { "Second", second } });
        test::awaitTask(service.loaded());
        const auto &catalogues = service.colorCatalogues();
        QCOMPARE(namesOf(catalogues), (QStringList { "First", "Missing", "Second" }));
        QCOMPARE(catalogues.at(0).colors.size(), 2);
        QVERIFY(catalogues.at(1).colors.isEmpty());
        // Id 1 is in both files and comes from Second, the later one. Id 2 is only in First, so it
        // is still found there.
        QCOMPARE(service.colorById("1")->colorName, std::optional<QString>("Second one"));
        QCOMPARE(service.colorById("2")->colorName, std::optional<QString>("Two"));
        // The catalogue name has to follow the same precedence as the colour, or the two lookups
        // would disagree about id 1.
        QCOMPARE(service.catalogueNameByColorId("1"), std::optional<QString>("Second"));
        QCOMPARE(service.catalogueNameByColorId("2"), std::optional<QString>("First"));
        QCOMPARE(service.catalogueNameByColorId("3"), std::nullopt);
        QCOMPARE(log.count(LogCapture::Level::error, "missing.csv"), 1);
    }

private:
    static void writeFile(const QString &path, const QByteArray &content)
    {
        // Written without the Text flag, so the bytes reach the disk unchanged. The file is closed
        // when the helper returns, before a service reads it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }

    std::unique_ptr<QTemporaryDir> dir_;
};

MOSALO_TEST(ColorCodesServiceTest)
#include "color_codes_service_test.moc"
