/*
 * Checks the value that describes how far a desktop update has got: its text form, its equality
 * together with its hash, and the version it offers once a restart is due. The first two checks
 * run from tables, where a _data slot fills the rows and the slot of the same name fetches one row
 * per run. States are built through static factory functions, so the rows also show which fields
 * go with which kind.
 */
#include "desktop/update/desktop_update_state.h"
#include "support/test_registry.h"

#include <QTest>

using namespace mosalo;

// Makes the state a meta type, the form in which QTest stores table cells and QFETCH reads them
// back.
Q_DECLARE_METATYPE(mosalo::DesktopUpdateState)

class DesktopUpdateStateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void textForms_data()
    {
        QTest::addColumn<DesktopUpdateState>("state");
        QTest::addColumn<QString>("text");
        using S = DesktopUpdateState;
        QTest::newRow("unavailable") << S::unavailable() << "DesktopUpdateState.unavailable()";
        QTest::newRow("upToDate") << S::upToDate() << "DesktopUpdateState.upToDate()";
        QTest::newRow("checking") << S::checking() << "DesktopUpdateState.checking()";
        QTest::newRow("downloading") << S::downloading(
            "2.0.0", 55) << "DesktopUpdateState.downloading(version: 2.0.0, percent: 55)";
        QTest::newRow("readyToRestart")
            << S::readyToRestart("2.0.0") << "DesktopUpdateState.readyToRestart(version: 2.0.0)";
        QTest::newRow("failed") << S::failed("restart")
                                << "DesktopUpdateState.failed(stage: restart)";
    }
    void textForms()
    {
        QFETCH(DesktopUpdateState, state);
        QFETCH(QString, text);
        QCOMPARE(state.toString(), text);
    }

    void equalWhenKindAndFieldsAreEqual_data()
    {
        QTest::addColumn<DesktopUpdateState>("left");
        QTest::addColumn<DesktopUpdateState>("right");
        QTest::addColumn<bool>("equal");
        using S = DesktopUpdateState;
        QTest::newRow("same kind, no fields") << S::upToDate() << S::upToDate() << true;
        QTest::newRow("other kind") << S::upToDate() << S::checking() << false;
        QTest::newRow("same progress")
            << S::downloading("2.0.0", 10) << S::downloading("2.0.0", 10) << true;
        QTest::newRow("other percent")
            << S::downloading("2.0.0", 10) << S::downloading("2.0.0", 55) << false;
        QTest::newRow("other version")
            << S::readyToRestart("2.0.0") << S::readyToRestart("2.0.1") << false;
        QTest::newRow("other stage") << S::failed("check") << S::failed("download") << false;
        // Both sides hold 2.0.0 and the percent is 0, so a comparison that left out the kind could
        // take them for equal.
        QTest::newRow("same version, other kind")
            << S::downloading("2.0.0", 0) << S::readyToRestart("2.0.0") << false;
    }
    void equalWhenKindAndFieldsAreEqual()
    {
        QFETCH(DesktopUpdateState, left);
        QFETCH(DesktopUpdateState, right);
        QFETCH(bool, equal);
        QCOMPARE(left == right, equal);
        // Equal states must hash alike or a hash lookup would miss them; unequal ones may collide,
        // so nothing is asked of them.
        if (equal)
            QCOMPARE(qHash(left), qHash(right));
    }

    void readyVersionOnlyWhenReady()
    {
        QCOMPARE(DesktopUpdateState::readyToRestart("2.0.0").readyVersion(), QString("2.0.0"));
        // A download knows its version too, but even at 99 percent it must not offer it for a
        // restart.
        QCOMPARE(DesktopUpdateState::downloading("2.0.0", 99).readyVersion(), std::nullopt);
    }
};

MOSALO_TEST(DesktopUpdateStateTest)
#include "desktop_update_state_test.moc"
