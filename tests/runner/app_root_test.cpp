// What the program takes from its command line.
#include "app_root.h"
#include "support/metatypes.h"
#include "support/test_registry.h"

#include <QTest>

using namespace mosalo;

class AppRootTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void linkArgumentIsTheFirstAddressAfterTheProgram_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<std::optional<QString>>("expected");
        // A row's value must have exactly the type its column was declared with, so the empty case
        // is a typed optional instead of a bare std::nullopt.
        const std::optional<QString> none;
        QTest::newRow("no arguments") << QStringList { "mosalo" } << none;
        QTest::newRow("app link") << QStringList { "mosalo", "mosalo://projects" }
                                  << std::optional<QString>("mosalo://projects");
        QTest::newRow("after an option")
            << QStringList { "mosalo", "--verbose", "https://mosalo.app/stats", "x://y" }
            << std::optional<QString>("https://mosalo.app/stats");
        QTest::newRow("a file path") << QStringList { "mosalo", "/home/ann/kit.png" } << none;
        // A letter and a colon look like the start of an address, yet a drive path must not count
        // as a link.
        QTest::newRow("a drive letter") << QStringList { "mosalo", "C:\\kits" } << none;
        // Here the address stands in the program's own place, which is left out of the search.
        QTest::newRow("the program's own name")
            << QStringList { "https://mosalo.app/mosalo" } << none;
    }

    void linkArgumentIsTheFirstAddressAfterTheProgram()
    {
        QFETCH(QStringList, arguments);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(linkArgument(arguments), expected);
    }
};

MOSALO_TEST(AppRootTest)
#include "app_root_test.moc"
