/*
 * Checks the page shown to a signed-in user who may not use the desktop program yet: its text and
 * buttons for each access answer, its state while a request runs, and what it passes on. A fake
 * session gate takes the page's calls, records them, and can hold them back or make the next one
 * fail. The tests set the gate up first, then click, then compare the page and the recorded calls.
 * A screenshot scene at the end shows the same three answers.
 */
#include "desktop/auth/desktop_access_page.h"
#include "desktop/auth/fake_session_gate.h"
#include "desktop/widgets/desktop_gate.h"
#include "support/screen_fixture.h"
#include "support/screenshots.h"
#include "support/test_registry.h"

#include <QTest>

#include <memory>
#include <optional>

using namespace mosalo;

using OptionalAccess = std::optional<DesktopAccess>;
// Needed for the data column: addColumn() and QFETCH pass values through QVariant. The macro has
// to stand outside any namespace.
Q_DECLARE_METATYPE(OptionalAccess)

class DesktopAccessPageTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::ScreenFixture> screen_;
    std::unique_ptr<test::FakeSessionGate> gate_;
    std::unique_ptr<DesktopAccessPage> page_;

    // An empty `access` means that no answer could be had, which is different from the answer
    // DesktopAccess::none.
    void makePage(OptionalAccess access)
    {
        page_ = std::make_unique<DesktopAccessPage>(
            *gate_, QStringLiteral("ann@example.com"), access);
        page_->resize(900, 700);
        page_->show();
    }
    template <class T>
    T *child(const char *name) const
    {
        // Finds a widget by its object name, so the names used in these tests must match those the
        // page sets.
        return page_->findChild<T *>(QString::fromLatin1(name));
    }
    void click(const char *name) { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }
    [[nodiscard]] QString failureText() const
    {
        auto *notice = child<DesktopGateNotice>("accessFailureNotice");
        // isVisibleTo() asks whether the notice itself is hidden, whatever the state of the page's
        // window. An empty result therefore means that no failure is shown.
        return notice->isVisibleTo(page_.get()) ? notice->text() : QString();
    }

private Q_SLOTS:
    void init()
    {
        screen_ = std::make_unique<test::ScreenFixture>();
        gate_ = std::make_unique<test::FakeSessionGate>();
    }
    void cleanup()
    {
        // The page was given a reference to the gate, so it has to go first; the fixture made
        // before both goes last.
        page_.reset();
        gate_.reset();
        screen_.reset();
    }

    void showsOneLookPerAnswer_data()
    {
        QTest::addColumn<OptionalAccess>("access");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<bool>("canRequest");
        QTest::newRow("none") << OptionalAccess(DesktopAccess::none)
                              << QStringLiteral("Mosalo for desktop is opening gradually. "
                                                "ann@example.com doesn't have access yet. Request "
                                                "access and we'll let you in as soon as we can.")
                              << true;
        QTest::newRow("requested")
            << OptionalAccess(DesktopAccess::requested)
            << QStringLiteral(
                   "Request received. We'll email ann@example.com when your access is ready.")
            << false;
        QTest::newRow("not reachable") << OptionalAccess()
                                       << QStringLiteral("We couldn't check your access. Check "
                                                         "your internet connection and try again.")
                                       << false;
    }
    void showsOneLookPerAnswer()
    {
        QFETCH(OptionalAccess, access);
        QFETCH(QString, subtitle);
        QFETCH(bool, canRequest);
        makePage(access);
        QCOMPARE(child<QLabel>("gateTitle")->text(), QStringLiteral("Desktop early access"));
        QCOMPARE(child<QLabel>("gateSubtitle")->text(), subtitle);
        QCOMPARE(child<QPushButton>("requestAccessButton")->isVisibleTo(page_.get()), canRequest);
        // Where a request is possible the keyboard starts on it, otherwise on checking again.
        // focusWidget() tells this even while the window is not the active one.
        QCOMPARE(page_->focusWidget(),
            child<QPushButton>(canRequest ? "requestAccessButton" : "checkAgainButton"));
        QCOMPARE(failureText(), QString());
    }

    void showsTheRequestFailureAndKeepsTheButton()
    {
        makePage(DesktopAccess::none);
        // Keeps the request unfinished until release(), which gives the checks below a busy page
        // to look at.
        gate_->holdCalls = true;
        gate_->failNextCall([] { throw DesktopAccessException(QStringLiteral("Answered 500")); });
        click("requestAccessButton");
        QVERIFY(page_->isBusy());
        for (const char *name : { "requestAccessButton", "checkAgainButton", "logoutButton" })
            QVERIFY2(!child<QPushButton>(name)->isEnabled(), name);
        // A disabled button ignores the click. The single recorded call below proves that no
        // second request went out.
        click("requestAccessButton");
        gate_->release();
        QTRY_VERIFY(!page_->isBusy());
        QCOMPARE(gate_->calls, QList<QStringList>({ { QStringLiteral("requestDesktopAccess") } }));
        QCOMPARE(failureText(),
            QStringLiteral(
                "The request didn't go through. Check your internet connection and try again."));
        for (const char *name : { "requestAccessButton", "checkAgainButton", "logoutButton" })
            QVERIFY2(child<QPushButton>(name)->isEnabled(), name);
        QVERIFY(child<QPushButton>("requestAccessButton")->isVisibleTo(page_.get()));

        // Another failure than the access service's is not shown, but the page is usable again.
        gate_->holdCalls = false;
        gate_->failNextCall([] { throw std::runtime_error("not JSON"); });
        click("requestAccessButton");
        QTRY_VERIFY(!page_->isBusy());
        // Empty also means that the notice left by the first failure was taken away by the new
        // request.
        QCOMPARE(failureText(), QString());
    }

    void checkAgainAndLogoutGoToTheSession_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("call");
        QTest::newRow("check again")
            << QStringLiteral("checkAgainButton") << QStringLiteral("checkDesktopAccessAgain");
        QTest::newRow("logout") << QStringLiteral("logoutButton") << QStringLiteral("logout");
    }
    void checkAgainAndLogoutGoToTheSession()
    {
        QFETCH(QString, button);
        QFETCH(QString, call);
        makePage(DesktopAccess::requested);
        // The button's name comes from the data row as a QString, so this goes past click(), which
        // takes a plain C string.
        QTest::mouseClick(page_->findChild<QPushButton *>(button), Qt::LeftButton);
        // One call with its name alone: neither button passes an argument to the session.
        QCOMPARE(gate_->calls, QList<QStringList>({ { call } }));
    }
};

MOSALO_TEST(DesktopAccessPageTest)

namespace {
void showAccessLooks(test::ScreenshotScene &scene)
{
    test::FakeSessionGate gate;
    const std::pair<OptionalAccess, QString> looks[] = {
        { DesktopAccess::requested, QStringLiteral("desktop_access_requested") },
        { std::nullopt, QStringLiteral("desktop_access_unreachable") },
        { DesktopAccess::none, QStringLiteral("desktop_access_none") },
    };
    // Each page is destroyed before the next is built, so the scene shows one at a time; the gate
    // is shared because nothing here sends a request.
    for (const auto &[access, shot] : looks) {
        DesktopAccessPage page(gate, QStringLiteral("ann@example.com"), access);
        page.resize(900, 640);
        page.show();
        scene.save(&page, shot);
    }
}
} // namespace

MOSALO_SCREENSHOT_SCENE(DesktopAccessPage, showAccessLooks)

#include "desktop_access_page_test.moc"
