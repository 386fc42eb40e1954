/*
 * Checks the sign-in page in its modes: login, sign-up, password reset, and the question about the
 * phone app that comes before sign-up. The tests fill the fields and press buttons or keys as a
 * user would, and a fake session gate records what the page asks for. The gate can also hold a
 * request or make it fail, which shows the busy state and the error texts. Moving to sign-up
 * already leaves a call in the gate, so tests that compare later calls clear the list first.
 * Screenshots of the page follow at the end.
 */
#include "desktop/auth/desktop_sign_in_page.h"
#include "desktop/auth/fake_session_gate.h"
#include "desktop/widgets/desktop_gate.h"
#include "platform/auth/auth_exception.h"
#include "support/screen_fixture.h"
#include "support/screenshots.h"
#include "support/test_registry.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <memory>

using namespace mosalo;

// Lets the mode travel through the QVariant based data columns; it must stand at global scope.
Q_DECLARE_METATYPE(DesktopAuthMode)

namespace {

// Brings a fresh page to `mode` the way a user gets there.
void goTo(DesktopSignInPage &page, DesktopAuthMode mode)
{
    auto click = [&page](const char *name) {
        auto *button = page.findChild<QPushButton *>(QString::fromLatin1(name));
        // On a missing button this returns from the lambda alone: the failure is recorded and the
        // click below never gets a null pointer.
        QVERIFY2(button, name);
        QTest::mouseClick(button, Qt::LeftButton);
    };
    if (mode == DesktopAuthMode::resetPassword)
        click("forgotPasswordLink");
    // Sign-up has no direct way in. The link opens the phone question, and only the answer "no"
    // leads on, which the gate records as a call.
    if (mode == DesktopAuthMode::signUp || mode == DesktopAuthMode::phoneQuestion)
        click("signUpLink");
    if (mode == DesktopAuthMode::signUp)
        click("phoneNoButton");
}

} // namespace

class DesktopSignInPageTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::ScreenFixture> screen_;
    std::unique_ptr<test::FakeSessionGate> gate_;
    std::unique_ptr<DesktopSignInPage> page_;

    // Without `prefill` the page opens with no e-mail handed to it.
    void makePage(std::optional<QString> prefill = {})
    {
        page_ = std::make_unique<DesktopSignInPage>(*gate_, std::move(prefill));
        page_->resize(900, 760);
        page_->show();
    }
    template <class T>
    T *child(const char *name) const
    {
        return page_->findChild<T *>(QString::fromLatin1(name));
    }
    void type(const char *field, const QString &text)
    {
        auto *edit = child<QLineEdit>(field);
        QVERIFY(edit);
        // A field may hold a prefilled or earlier text, and keyClicks() would add to it.
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    // A click on a disabled button does nothing, so this can also be used to try a second send
    // while the page is busy.
    void send() { QTest::mouseClick(child<QPushButton>("primaryButton"), Qt::LeftButton); }
    // Gives an empty text when the label is missing or hidden, so one comparison covers both the
    // wording and whether it is shown.
    [[nodiscard]] QString shownText(const char *name) const
    {
        auto *label = child<QLabel>(name);
        return label && label->isVisibleTo(page_.get()) ? label->text() : QString();
    }
    [[nodiscard]] QString noticeText(const char *name) const
    {
        auto *notice = child<DesktopGateNotice>(name);
        return notice && notice->isVisibleTo(page_.get()) ? notice->text() : QString();
    }

private Q_SLOTS:
    void init()
    {
        screen_ = std::make_unique<test::ScreenFixture>();
        gate_ = std::make_unique<test::FakeSessionGate>();
    }
    void cleanup()
    {
        // The page goes before the gate it was given a reference to, and the screen fixture last.
        page_.reset();
        gate_.reset();
        screen_.reset();
    }

    void validatesBeforeSending_data()
    {
        QTest::addColumn<DesktopAuthMode>("mode");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("emailError");
        QTest::addColumn<QString>("passwordError");
        // An empty sentCall means that validation must stop the send before anything reaches the
        // gate.
        QTest::addColumn<QString>("sentCall");
        const QString noEmail = QStringLiteral("Email can't be empty");
        const QString noPassword = QStringLiteral("Password can't be empty");
        // Both fields are checked in one go: an empty e-mail does not keep the password's error
        // from showing.
        QTest::newRow("login, both empty") << DesktopAuthMode::login << QString() << QString()
                                           << noEmail << noPassword << QString();
        // Blanks alone count as an empty e-mail, and the password beside them is accepted without
        // an error.
        QTest::newRow("login, e-mail of blanks")
            << DesktopAuthMode::login << QStringLiteral("   ") << QStringLiteral("secret1")
            << noEmail << QString() << QString();
        QTest::newRow("sign-up, no password") << DesktopAuthMode::signUp << QStringLiteral("a@b.c")
                                              << QString() << QString() << noPassword << QString();
        // Blanks alone count as no password either, although blanks around other characters are
        // kept when a password is sent.
        QTest::newRow("login, password of blanks")
            << DesktopAuthMode::login << QStringLiteral("a@b.c") << QStringLiteral("   ")
            << QString() << noPassword << QString();
        QTest::newRow("sign-up, password of blanks")
            << DesktopAuthMode::signUp << QStringLiteral("a@b.c") << QStringLiteral("     ")
            << QString() << noPassword << QString();
        QTest::newRow("reset, empty password is no error")
            << DesktopAuthMode::resetPassword << QString() << QString() << noEmail << QString()
            << QString();
        QTest::newRow("reset sends the e-mail alone")
            << DesktopAuthMode::resetPassword << QStringLiteral("a@b.c") << QString() << QString()
            << QString() << QStringLiteral("sendResetPasswordEmail");
    }
    void validatesBeforeSending()
    {
        QFETCH(DesktopAuthMode, mode);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, emailError);
        QFETCH(QString, passwordError);
        QFETCH(QString, sentCall);
        makePage();
        goTo(*page_, mode);
        // Drops the answer to the phone question that goTo() leaves behind on the way to sign-up;
        // it would otherwise look like a sent request.
        gate_->calls.clear();
        type("emailField", email);
        // The password field is hidden while resetting, so there is nothing to type into.
        if (mode != DesktopAuthMode::resetPassword)
            type("passwordField", password);
        send();
        QCOMPARE(shownText("emailError"), emailError);
        QCOMPARE(shownText("passwordError"), passwordError);
        // The field carries its error as a property next to the label's text, and the two must
        // agree.
        QCOMPARE(child<QLineEdit>("emailField")->property("error").toBool(), !emailError.isEmpty());
        QCOMPARE(gate_->calls.isEmpty(), sentCall.isEmpty());
        if (!sentCall.isEmpty())
            QCOMPARE(gate_->calls.constFirst().constFirst(), sentCall);
        // Typing does not clear a field error; only the next send or a change of mode does.
        QTest::keyClicks(child<QLineEdit>("emailField"), QStringLiteral("x"));
        QCOMPARE(shownText("emailError"), emailError);
    }

    // A password set elsewhere may begin or end with a blank: it must reach the service as
    // typed, while the e-mail loses its surrounding blanks.
    void sendsPasswordAsTypedAndEmailTrimmed_data()
    {
        QTest::addColumn<DesktopAuthMode>("mode");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("password");
        QTest::newRow("login") << DesktopAuthMode::login << QStringLiteral("login")
                               << QStringLiteral(" pass word ");
        QTest::newRow("sign-up") << DesktopAuthMode::signUp << QStringLiteral("createAccount")
                                 << QStringLiteral("\tsecret ");
    }
    void sendsPasswordAsTypedAndEmailTrimmed()
    {
        QFETCH(DesktopAuthMode, mode);
        QFETCH(QString, call);
        QFETCH(QString, password);
        makePage();
        goTo(*page_, mode);
        gate_->calls.clear();
        type("emailField", QStringLiteral("  ann@example.com \t"));
        // setText() takes a tab as it stands, whereas a pressed Tab key would move the focus to
        // another widget.
        child<QLineEdit>("passwordField")->setText(password);
        // Return in the password field sends the form just as the button does.
        QTest::keyClick(child<QLineEdit>("passwordField"), Qt::Key_Return);
        const QStringList expected { call, QStringLiteral("ann@example.com"), password };
        // value(0) gives an empty list while no call has been recorded, so the repeated comparison
        // can wait without reading past the end.
        QTRY_COMPARE(gate_->calls.value(0), expected);
        QCOMPARE(gate_->calls.size(), 1);
        // Waits for the request to finish, so that cleanup() does not take the page away in the
        // middle of it.
        QTRY_VERIFY(!page_->isBusy());
    }

    void readsErrorCodesAsTexts_data()
    {
        QTest::addColumn<DesktopAuthMode>("mode");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        const QString invalid = QStringLiteral("Your email address and/or password could not be "
                                               "validated. Please check them and try again.");
        // A sentence that must not appear for the known codes: if it were shown, the page would
        // have passed the service's message on instead of its own text.
        const QString some = QStringLiteral("Some sentence.");
        // The same code reads differently by mode. At login it gets the text of a wrong password,
        // which leaves open which of the two was wrong; at reset only the e-mail can be at fault,
        // so the text says so.
        QTest::newRow("user-not-found at login")
            << DesktopAuthMode::login << QStringLiteral("user-not-found") << some << invalid;
        QTest::newRow("user-not-found at reset")
            << DesktopAuthMode::resetPassword << QStringLiteral("user-not-found") << some
            << QStringLiteral("Your email could not be found. Please check it and try again.");
        QTest::newRow("wrong-password")
            << DesktopAuthMode::login << QStringLiteral("wrong-password") << some << invalid;
        QTest::newRow("invalid-credential")
            << DesktopAuthMode::login << QStringLiteral("invalid-credential") << some << invalid;
        QTest::newRow("invalid-login-credentials")
            << DesktopAuthMode::login << QStringLiteral("invalid-login-credentials") << some
            << invalid;
        QTest::newRow("email-already-in-use")
            << DesktopAuthMode::signUp << QStringLiteral("email-already-in-use") << some
            << QStringLiteral("This email address is already in use.");
        QTest::newRow("invalid-email")
            << DesktopAuthMode::login << QStringLiteral("invalid-email") << some
            << QStringLiteral("Please enter a valid email address");
        QTest::newRow("weak-password")
            << DesktopAuthMode::signUp << QStringLiteral("weak-password") << some
            << QStringLiteral("Password must be at least 6 characters");
        // A code without a text of its own falls back to the message that came with it.
        QTest::newRow("another code shows the sentence")
            << DesktopAuthMode::login << QStringLiteral("too-many-requests")
            << QStringLiteral("Too many attempts. Try again later.")
            << QStringLiteral("Too many attempts. Try again later.");
    }
    void readsErrorCodesAsTexts()
    {
        QFETCH(DesktopAuthMode, mode);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(QString, shown);
        makePage();
        goTo(*page_, mode);
        type("emailField", QStringLiteral("ann@example.com"));
        if (mode != DesktopAuthMode::resetPassword)
            type("passwordField", QStringLiteral("secret1"));
        // Set before the send, because it applies to the next call. The lambda holds copies of
        // code and message, so it does not depend on when the gate runs it.
        gate_->failNextCall([=] { throw AuthException(code, message); });
        send();
        QTRY_COMPARE(noticeText("errorNotice"), shown);
        QCOMPARE(noticeText("infoNotice"), QString());
        // Checked without waiting: once the notice is visible, the page must already be usable
        // again.
        QVERIFY(!page_->isBusy());
        QVERIFY(child<QLineEdit>("emailField")->isEnabled());
    }

    void showsTheResetNoticeAndPrefillsTheEmail()
    {
        makePage(QStringLiteral("ann@example.com"));
        QCOMPARE(child<QLineEdit>("emailField")->text(), QStringLiteral("ann@example.com"));
        // With the e-mail filled in, the password is the next thing to type, so the focus starts
        // there.
        QCOMPARE(page_->focusWidget(), child<QLineEdit>("passwordField"));
        goTo(*page_, DesktopAuthMode::resetPassword);
        QVERIFY(!child<QLineEdit>("passwordField")->isVisibleTo(page_.get()));
        // The e-mail is the one field left in this mode, so Return sends from here. The prefilled
        // address has survived the change of mode and goes out in the request.
        QTest::keyClick(child<QLineEdit>("emailField"), Qt::Key_Return);
        QTRY_COMPARE(noticeText("infoNotice"),
            QStringLiteral(
                "Instructions for resetting your password have been sent to your email."));
        // Success leaves the page in reset mode; the notice alone tells the user that the mail was
        // sent.
        QCOMPARE(page_->mode(), DesktopAuthMode::resetPassword);
        QCOMPARE(gate_->calls,
            QList<QStringList>({ { QStringLiteral("sendResetPasswordEmail"),
                QStringLiteral("ann@example.com") } }));
    }

    void phoneQuestionLeadsToLoginOrSignUp_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<DesktopAuthMode>("mode");
        QTest::addColumn<QString>("title");
        QTest::newRow("uses the phone app") << QStringLiteral("phoneYesButton")
                                            << DesktopAuthMode::login << QStringLiteral("Login");
        QTest::newRow("new to Mosalo") << QStringLiteral("phoneNoButton") << DesktopAuthMode::signUp
                                       << QStringLiteral("Sign Up");
    }
    void phoneQuestionLeadsToLoginOrSignUp()
    {
        QFETCH(QString, answer);
        QFETCH(DesktopAuthMode, mode);
        QFETCH(QString, title);
        makePage();
        goTo(*page_, DesktopAuthMode::phoneQuestion);
        QCOMPARE(page_->mode(), DesktopAuthMode::phoneQuestion);
        auto *button = page_->findChild<QPushButton *>(answer);
        QVERIFY(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(page_->mode(), mode);
        // Exactly one call: opening the question records nothing, answering it does.
        QCOMPARE(gate_->calls,
            QList<QStringList>({ { QStringLiteral("phoneQuestionAnswered"),
                answer == QLatin1String("phoneYesButton") ? QStringLiteral("yes")
                                                          : QStringLiteral("no") } }));
        // The main button carries the name of the mode, so it shows that the answer led to the
        // right form.
        QCOMPARE(child<QPushButton>("primaryButton")->text(), title);
        QVERIFY(child<QPushButton>("primaryButton")->isVisible());
    }

    void escapeReturnsToLoginOnlyWhileIdle()
    {
        makePage();
        auto *email = child<QLineEdit>("emailField");
        // In login mode Escape has nowhere to go back to and must change nothing.
        QTest::keyClick(email, Qt::Key_Escape);
        QCOMPARE(page_->mode(), DesktopAuthMode::login);

        goTo(*page_, DesktopAuthMode::signUp);
        QCOMPARE(gate_->calls.value(0),
            QStringList({ QStringLiteral("phoneQuestionAnswered"), QStringLiteral("no") }));
        gate_->calls.clear();
        QCOMPARE(page_->mode(), DesktopAuthMode::signUp);
        type("emailField", QStringLiteral("ann@example.com"));
        type("passwordField", QStringLiteral("secret1"));
        // Must be set before the send; the request then stays open until release(), and the busy
        // page can be examined.
        gate_->holdCalls = true;
        gate_->failNextCall(
            [] { throw AuthException(QStringLiteral("email-already-in-use"), QString()); });
        send();
        QVERIFY(page_->isBusy());
        QVERIFY(!email->isEnabled());
        auto *primary = child<DesktopGateButton>("primaryButton");
        QVERIFY(!primary->isEnabled());
        QVERIFY(primary->spinner()->isVisible());
        // The spinner takes the place of the label, which has to come back once the request ends.
        QCOMPARE(primary->text(), QString());
        send(); // a second send while busy sends nothing
        // Sent to the page itself, since the fields are disabled by now. Leaving the mode here
        // would let the running request end on another form.
        QTest::keyClick(page_.get(), Qt::Key_Escape);
        QCOMPARE(page_->mode(), DesktopAuthMode::signUp);

        gate_->release();
        QTRY_VERIFY(!page_->isBusy());
        // The second send() found the button disabled and added no call.
        QCOMPARE(gate_->calls.size(), 1);
        QCOMPARE(primary->text(), QStringLiteral("Sign Up"));
        QVERIFY(!primary->spinner()->isVisible());
        QCOMPARE(
            noticeText("errorNotice"), QStringLiteral("This email address is already in use."));

        // Now that the page is idle the same key works. It returns to login and takes the notice
        // along, but keeps what was typed, so the user can log in with the same e-mail and
        // password.
        QTest::keyClick(child<QLineEdit>("passwordField"), Qt::Key_Escape);
        QCOMPARE(page_->mode(), DesktopAuthMode::login);
        QCOMPARE(noticeText("errorNotice"), QString());
        QCOMPARE(email->text(), QStringLiteral("ann@example.com"));
        QCOMPARE(child<QLineEdit>("passwordField")->text(), QStringLiteral("secret1"));
    }

    // The page may go while a request runs (the session moved on); the request's end must then
    // touch nothing of it.
    void survivesBeingClosedWhileARequestRuns()
    {
        makePage();
        type("emailField", QStringLiteral("ann@example.com"));
        type("passwordField", QStringLiteral("secret1"));
        gate_->holdCalls = true;
        // A failure is the harder ending, since its text would normally be put into a notice that
        // no longer exists.
        gate_->failNextCall([] { throw AuthException(QStringLiteral("wrong-password"), {}); });
        send();
        // The order is the point of the test: the page is destroyed while the call is held, and
        // only then does release() let the call end.
        page_.reset();
        gate_->release();
        QCOMPARE(gate_->calls.size(), 1);
    }

    // The program's logo, 52 high, stands centred above the program's name.
    void showsTheLogoAboveTheTitle()
    {
        makePage();
        auto *logo = child<QWidget>("gateLogo");
        QVERIFY(logo);
        QVERIFY(logo->isVisible());
        QCOMPARE(logo->height(), 52);
        QVERIFY(logo->width() > 0);
        auto *title = child<QLabel>("gateAppTitle");
        // Both boxes are brought into the page's coordinates; positions within different parents
        // could not be compared.
        const QRect logoBox(logo->mapTo(page_.get(), QPoint(0, 0)), logo->size());
        const QRect titleBox(title->mapTo(page_.get(), QPoint(0, 0)), title->size());
        // bottom() is the last row inside the box, so a smaller value than the title's top means
        // that the two share no row.
        QVERIFY(logoBox.bottom() < titleBox.top());
        // One pixel of difference is allowed, as the centre of an even width is rounded to a whole
        // pixel.
        QVERIFY(qAbs(logoBox.center().x() - titleBox.center().x()) <= 1);
        // The picture itself is drawn, not an empty box.
        const QImage drawn = logo->grab().toImage();
        // Measured on the picture, not the widget: on a scaled screen grab() gives more pixels
        // than the widget's 52 units of height.
        const QColor middle = drawn.pixelColor(drawn.width() / 2, drawn.height() / 2);
        QCOMPARE(middle.alpha(), 255);
        QVERIFY(middle.red() > middle.green());
    }
};

MOSALO_TEST(DesktopSignInPageTest)

MOSALO_SCREENSHOT_SCENE(DesktopSignInPage, [](test::ScreenshotScene &scene) {
    // One gate serves every page here; the calls it records are not looked at.
    test::FakeSessionGate gate;
    {
        // The inner block ends this page before the next one is shown.
        DesktopSignInPage page(gate, QStringLiteral("ann@example.com"));
        page.resize(900, 700);
        page.show();
        scene.save(&page, QStringLiteral("desktop_sign_in"));
    }
    // The size becomes part of the name, such as desktop_sign_in_1024x640, so the two pictures do
    // not replace each other.
    for (const QSize size : { QSize(1024, 640), QSize(1200, 800) }) {
        DesktopSignInPage page(gate, std::nullopt);
        page.resize(size);
        page.show();
        scene.save(
            &page, QStringLiteral("desktop_sign_in_%1x%2").arg(size.width()).arg(size.height()));
    }
    DesktopSignInPage page(gate, std::nullopt);
    page.resize(900, 760);
    page.show();
    goTo(page, DesktopAuthMode::signUp);
    // Sending with both fields empty brings up both field errors at once and starts no request, so
    // the picture can be taken straight away.
    QTest::mouseClick(
        page.findChild<QPushButton *>(QStringLiteral("primaryButton")), Qt::LeftButton);
    scene.save(&page, QStringLiteral("desktop_sign_up_field_errors"));
})

#include "desktop_sign_in_page_test.moc"
