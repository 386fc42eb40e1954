/*
 * Runs one table of flag sets, languages and scan histories through the switch functions and
 * compares the resulting offer: menu, mark, ways and empty state. The same rows also check whether
 * the symbols store is handed on or withheld. Each row builds its own flags fixture, which must
 * report ready before the flags are read. A separate test passes null flags.
 */
#include "pages/legend_scan/legend_scan_switches.h"

#include "l10n/texts/legend_scan_texts.h"
#include "services/feature_flags.h"
#include "services/kit_symbols.h"
#include "support/feature_flags_fixture.h"
#include "support/metatypes.h"
#include "support/test_registry.h"

#include <QTest>

using namespace mosalo;

namespace {

// Stands in where only the store's address matters: reads give an empty set and writes are
// dropped.
class NoSymbolsStore final : public KitSymbolsStore {
public:
    QCoro::Task<KitSymbols> read(QString) override { co_return KitSymbols(); }
    QCoro::Task<> put(QString, KitSymbols) override { co_return; }
    QCoro::Task<> remove(QString, QStringList) override { co_return; }
};

} // namespace

// Which ways into the scan the colour screens offer, and when symbols take part.
class LegendScanSwitchesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void offers_data()
    {
        // Names and types here must match the QFETCH calls below, and the values of each row
        // follow this column order.
        QTest::addColumn<QStringList>("flagsOn");
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("scannedBefore");
        QTest::addColumn<bool>("menu");
        QTest::addColumn<std::optional<QString>>("mark");
        QTest::addColumn<bool>("symbols");

        const QStringList both { FeatureFlags::legendScan, FeatureFlags::legendSymbols };
        QTest::newRow("scan off") << QStringList() << "en" << false << false
                                  << std::optional<QString>() << false;
        // The two flags are independent: symbols alone enable the store, yet give no menu and no
        // mark.
        QTest::newRow("only symbols") << QStringList { FeatureFlags::legendSymbols } << "en"
                                      << false << false << std::optional<QString>() << true;
        QTest::newRow("scan on, new") << QStringList { FeatureFlags::legendScan } << "en" << false
                                      << true << std::optional<QString>("New") << false;
        QTest::newRow("both, German")
            << both << "de" << false << true << std::optional<QString>("Neu") << true;
        // An earlier scan removes only the mark; the menu and symbols stay as in the row above.
        QTest::newRow("scanned before")
            << both << "en" << true << true << std::optional<QString>() << true;
    }
    void offers()
    {
        QFETCH(QStringList, flagsOn);
        QFETCH(QString, language);
        QFETCH(bool, scannedBefore);
        QFETCH(bool, menu);
        QFETCH(std::optional<QString>, mark);
        QFETCH(bool, symbols);

        test::FeatureFlagsFixture features(flagsOn);
        // Runs the event loop until the fixture is ready, so the offer is not computed from flags
        // still loading.
        QTRY_VERIFY(features.isReady());
        const auto texts = lookupAppLocalizations<LegendScanTexts>(language);
        const AddColorsOffer offer = addColorsOffer(&features.flags(), *texts, scannedBefore);
        QCOMPARE(offer.hasMenu(), menu);
        QCOMPARE(offer.mark, mark);
        // List comparison is ordered, so scanning must come before picking by hand.
        const QList<AddColorsWay> ways = menu
            ? QList<AddColorsWay> { AddColorsWay::scanLegend, AddColorsWay::pickByHand }
            : QList<AddColorsWay> {};
        QCOMPARE(offer.menuWays(), ways);
        // A kit without colours shows the scan's empty state only while the scan is on.
        QCOMPARE(offer.showsEmptyKit(0), menu);
        // With three colours the kit is not empty, whatever the flags say.
        QVERIFY(!offer.showsEmptyKit(3));

        NoSymbolsStore store;
        QCOMPARE(legendSymbolsEnabled(&features.flags()), symbols);
        // Compares pointers: the very store passed in comes back, or null when symbols are off.
        QCOMPARE(legendSymbolsStore(&features.flags(), &store), symbols ? &store : nullptr);
    }

    void withoutFlags()
    {
        NoSymbolsStore store;
        QVERIFY(!legendScanEnabled(nullptr));
        QVERIFY(!legendSymbolsStore(nullptr, &store));
        // Null flags count as everything off, so the result equals a default-constructed offer.
        QCOMPARE(
            addColorsOffer(nullptr, *lookupAppLocalizations<LegendScanTexts>(QStringLiteral("en"))),
            AddColorsOffer());
    }
};

MOSALO_TEST(LegendScanSwitchesTest)
#include "legend_scan_switches_test.moc"
