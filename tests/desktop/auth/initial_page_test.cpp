/*
 * Drives the real InitialPage with a FakeSessionGate that serves both as its state source and as
 * its session, then checks which screen a state brings up and which session calls the buttons
 * make. A test sets a state on the gate and then calls makePage(), because init() leaves the page
 * unmade; later setState() calls reach the page already on show. Screens are told apart by object
 * name, and the account's window is replaced by a plain widget named after the user id. The scene
 * at the end saves pictures of the loading and error screens.
 */
#include "desktop/auth/fake_session_gate.h"
#include "desktop/initial/initial_page.h"
#include "support/screen_fixture.h"
#include "support/screenshots.h"
#include "support/test_registry.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace mosalo;

// Lets the data table hold InitialState values, which addColumn() and QFETCH handle through their
// meta type.
Q_DECLARE_METATYPE(InitialState)

namespace {
// What the account's window stands in for: a widget named after the user.
std::unique_ptr<QWidget> accountWidget(const InitialInitializationComplete &state, int &made)
{
    // The count tells a kept window from a rebuilt one, even when both would carry the same name.
    ++made;
    auto widget = std::make_unique<QWidget>();
    widget->setObjectName(QStringLiteral("account:") + state.userId);
    return widget;
}
} // namespace

class InitialPageTest : public QObject {
    Q_OBJECT
private:
    // Members are destroyed in reverse order, so the page goes before the gate it was given, as in
    // cleanup().
    std::unique_ptr<test::ScreenFixture> screen_;
    std::unique_ptr<test::FakeSessionGate> gate_;
    std::unique_ptr<InitialPage> page_;
    int accountsMade_ = 0;

    // Call this after setting the first state: the page then starts on that state instead of the
    // gate's default loading state.
    void makePage()
    {
        page_ = std::make_unique<InitialPage>(
            *gate_, *gate_, [this](const InitialInitializationComplete &s) {
                // The lambda reads accountsMade_ through this, so the count includes windows made
                // long after makePage() has returned.
                return accountWidget(s, accountsMade_);
            });
        page_->resize(900, 700);
        // A child of a hidden window is never visible, so the isVisible() check on the screen
        // depends on this call.
        page_->show();
    }
    // Reads a line edit or a label by object name. A missing name or another kind of widget gives
    // an empty string, so a comparison with real text fails instead of crashing.
    [[nodiscard]] QString labelText(const char *name) const
    {
        // The search covers the current screen's descendants, so a replaced screen that still
        // awaits deletion cannot answer.
        auto *widget = page_->screen()->findChild<QWidget *>(QString::fromLatin1(name));
        if (auto *field = qobject_cast<QLineEdit *>(widget))
            return field->text();
        auto *label = qobject_cast<QLabel *>(widget);
        return label ? label->text() : QString();
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row, so no state or
    // recorded call carries over.
    void init()
    {
        screen_ = std::make_unique<test::ScreenFixture>();
        gate_ = std::make_unique<test::FakeSessionGate>();
        accountsMade_ = 0;
    }
    void cleanup()
    {
        // The page goes first because it works on the gate, and the fixture goes last because it
        // was made first.
        page_.reset();
        gate_.reset();
        screen_.reset();
    }

    // A row holds a state, the expected screen's object name, and a widget to read with its
    // expected text. An empty label skips the text check.
    void showsOneScreenPerState_data()
    {
        QTest::addColumn<InitialState>("state");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        QTest::newRow("loading") << InitialState(InitialLoading {})
                                 << QStringLiteral("loadingScreen") << QStringLiteral("loadingText")
                                 << QStringLiteral("Loading...");
        QTest::newRow("deleting the account")
            << InitialState(InitialLoading { LoadingType::accountDeletion })
            << QStringLiteral("loadingScreen") << QStringLiteral("loadingText")
            << QStringLiteral("Deleting your account.\nPlease wait...");
        QTest::newRow("migration")
            << InitialState(InitialLoading { LoadingType::migrationRunning })
            << QStringLiteral("loadingScreen") << QStringLiteral("loadingText")
            << QStringLiteral("Database Migration.\nPlease Wait...");
        QTest::newRow("error") << InitialState(InitialError { QStringLiteral("Disk full") })
                               << QStringLiteral("errorScreen") << QStringLiteral("errorDetails")
                               << QStringLiteral("Error details: Disk full");
        QTest::newRow("sign-in") << InitialState(
            InitialSignInRequired { QStringLiteral("ann@example.com") })
                                 << QStringLiteral("desktopSignInPage")
                                 << QStringLiteral("emailField")
                                 << QStringLiteral("ann@example.com");
        QTest::newRow("access") << InitialState(InitialDesktopAccessRequired {
            QStringLiteral("ann@example.com"), DesktopAccess::requested })
                                << QStringLiteral("desktopAccessPage")
                                << QStringLiteral("gateTitle")
                                << QStringLiteral("Desktop early access");
        // The name comes from accountWidget(): user u1 gives account:u1. That widget has no
        // children, so there is no label to read.
        QTest::newRow("complete") << InitialState(
            InitialInitializationComplete { QStringLiteral("u1") })
                                  << QStringLiteral("account:u1") << QString() << QString();
    }
    void showsOneScreenPerState()
    {
        QFETCH(InitialState, state);
        QFETCH(QString, screen);
        QFETCH(QString, label);
        QFETCH(QString, text);
        // Starting from another error makes each row a change on a living page. In the error row
        // the screen name stays errorScreen, so the details must go from "before" to "Disk full"
        // for the row to pass.
        gate_->setState(InitialError { QStringLiteral("before") });
        makePage();
        QCOMPARE(page_->screen()->objectName(), QStringLiteral("errorScreen"));
        gate_->setState(state);
        QVERIFY(page_->screen());
        QCOMPARE(page_->screen()->objectName(), screen);
        // A widget added to a window already on show stays hidden until it is shown, which a check
        // of the name alone would miss.
        QVERIFY(page_->screen()->isVisible());
        if (!label.isEmpty())
            QCOMPARE(labelText(label.toLatin1().constData()), text);
    }

    void replacesTheScreenOnlyWhenTheStateChanges()
    {
        gate_->setState(InitialInitializationComplete { QStringLiteral("u1") });
        makePage();
        // QPointer turns null when the widget is deleted, so the old screen can be watched without
        // a dangling pointer.
        QPointer<QWidget> first = page_->screen();
        QCOMPARE(accountsMade_, 1);
        // The same account again keeps its window; another account gets a new one.
        gate_->setState(InitialInitializationComplete { QStringLiteral("u1") });
        QCOMPARE(page_->screen(), first.data());
        gate_->setState(InitialInitializationComplete { QStringLiteral("u2") });
        QCOMPARE(accountsMade_, 2);
        QCOMPARE(page_->screen()->objectName(), QStringLiteral("account:u2"));
        // The old screen may be deleted later from the event loop, so the check is repeated while
        // events run.
        QTRY_VERIFY(first.isNull());

        // A new access answer builds the access page again with it.
        gate_->setState(
            InitialDesktopAccessRequired { QStringLiteral("a@b.c"), DesktopAccess::none });
        QPointer<QWidget> access = page_->screen();
        // isVisibleTo() asks whether the button itself is hidden inside the page, whatever the
        // page's own visibility.
        QVERIFY(access->findChild<QPushButton *>(QStringLiteral("requestAccessButton"))
                    ->isVisibleTo(access));
        gate_->setState(
            InitialDesktopAccessRequired { QStringLiteral("a@b.c"), DesktopAccess::requested });
        QVERIFY(page_->screen() != access.data());
        QVERIFY(!page_->screen()
                     ->findChild<QPushButton *>(QStringLiteral("requestAccessButton"))
                     ->isVisibleTo(page_->screen()));
        QTRY_VERIFY(access.isNull());
    }

    // Signing out from the access page changes the state inside the button's click; the page
    // that owns the button must outlive the click.
    void aScreenMayChangeTheStateFromItsOwnButton()
    {
        // With no access answer at all the page must still offer the logout button.
        gate_->setState(InitialDesktopAccessRequired { QStringLiteral("a@b.c"), std::nullopt });
        makePage();
        QPointer<QWidget> access = page_->screen();
        auto *logout = access->findChild<QPushButton *>(QStringLiteral("logoutButton"));
        // The handler runs directly inside the clicked signal, so the state has changed before
        // mouseClick() returns and the next check needs no wait.
        connect(logout, &QPushButton::clicked, gate_.get(), [this] {
            gate_->setState(InitialLoading {});
        });
        QTest::mouseClick(logout, Qt::LeftButton);
        QCOMPARE(page_->screen()->objectName(), QStringLiteral("loadingScreen"));
        QTRY_VERIFY(access.isNull());
        QCOMPARE(gate_->calls, QList<QStringList>({ { QStringLiteral("logout") } }));
    }

    void retryIsAlwaysEnabledAndCallsTheSession()
    {
        gate_->setState(InitialError { QStringLiteral("offline") });
        makePage();
        QCOMPARE(labelText("errorHeading"),
            QStringLiteral("There was an error initializing the application."));
        QCOMPARE(labelText("errorNote"),
            QStringLiteral("Please note that network connection is required to initialize it. "
                           "After initialization the app can work offline."));
        auto *retry = page_->screen()->findChild<QPushButton *>(QStringLiteral("retryButton"));
        QVERIFY(retry->isEnabled());
        QCOMPARE(retry->text(), QStringLiteral("Retry"));
        // The fake's retry() leaves the state alone, so the button survives the first click. The
        // second click must be recorded too, which fails if the button is disabled after one use.
        QTest::mouseClick(retry, Qt::LeftButton);
        QTest::mouseClick(retry, Qt::LeftButton);
        QCOMPARE(gate_->calls,
            QList<QStringList>({ { QStringLiteral("retry") }, { QStringLiteral("retry") } }));
    }

    void followsTheLanguage()
    {
        gate_->setState(InitialError { QStringLiteral("offline") });
        makePage();
        screen_->setLanguage(QStringLiteral("de"));
        // The label is looked up again at each attempt, so the check holds whether the screen is
        // retranslated or rebuilt. The message "offline" comes from the state and stays as it is.
        QTRY_COMPARE(labelText("errorDetails"), QStringLiteral("Fehlerdetails: offline"));
    }
};

MOSALO_TEST(InitialPageTest)

MOSALO_SCREENSHOT_SCENE(InitialPage, [](test::ScreenshotScene &scene) {
    test::FakeSessionGate gate(InitialLoading {});
    // The account factory is left empty because this scene never sets the complete state.
    InitialPage page(gate, gate, {});
    page.resize(900, 640);
    page.show();
    scene.save(&page, QStringLiteral("initial_loading"));
    gate.setState(InitialError { QStringLiteral("The account's database could not be opened.") });
    scene.save(&page, QStringLiteral("initial_error"));
})

#include "initial_page_test.moc"
