// The account pages the settings open in page sheets: changing the password (its rules, the
// sign-in service's answers from the stand-in, and what each failure shows) and deleting the
// account (the counts, the two confirmations, and the deletion through the session against the
// stand-in's account endpoint or one that fails).
#include "desktop/settings/account_pages.h"
#include "desktop/settings/change_password_page.h"
#include "desktop/settings/delete_account_page.h"
#include "l10n/texts/desktop_settings_texts.h"
#include "pages/initial/initial_cubit.h"
#include "pages/projects/published_projects_repository.h"
#include "pages/settings/account_page.h"
#include "platform/auth/auth_exception.h"
#include "repos/drills_stock_repository.h"
#include "repos/user_repository.h"
#include "services/analytics_collector.h"
#include "services/analytics_manager.h"
#include "services/color_codes_service.h"
#include "services/desktop_access_service.h"
#include "services/mosa_shared_preferences.h"
#include "support/auth_failure.h"
#include "support/auth_server_fixture.h"
#include "support/await_task.h"
#include "support/fake_sync_database.h"
#include "support/log_capture.h"
#include "support/recording_analytics_sink.h"
#include "support/recording_http_server.h"
#include "support/screen_fixture.h"
#include "support/screenshots.h"
#include "support/temp_preferences.h"
#include "support/test_registry.h"
#include "sync/sync_database_service.h"
#include "widgets/navigator.h"
#include "widgets/snack_bar.h"

#include <QCoro/QCoroSignal>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace mosalo;
using namespace std::chrono_literals;

namespace {

const QString kEmail = QStringLiteral("ann@example.org");
const QString kPassword = QStringLiteral("diamonds-42");

// A sign-in client whose re-authentication and password update fail as the test says, and
// that counts what reaches it. A held request waits until the test releases it.
class ScriptedAuthClient final : public AuthClient {
    Q_OBJECT
public:
    // Read from the public field on each call, so a test turns the account into a guest by
    // assigning `user` before it builds the Account.
    [[nodiscard]] std::optional<AuthUser> currentUser() const override { return user; }
    QCoro::Task<std::optional<IdTokenResult>> idTokenResult(bool) override
    {
        // The expiry lies in the year 2096, so the token cannot run out during a test.
        co_return IdTokenResult { QStringLiteral("token"),
            QDateTime::fromMSecsSinceEpoch(4'000'000'000'000, Qt::UTC) };
    }
    // The order matters: the password is recorded first, then the call waits, then the failure is
    // looked up. A held request is therefore already counted, and a failure set while it waits
    // still takes effect after the release.
    QCoro::Task<> reauthenticateWithPassword(QString, QString password) override
    {
        passwords << password;
        // The flag is read once, on entry. Clearing it later does not wake a request that is
        // already waiting; that takes released().
        if (hold)
            co_await qCoro(this, &ScriptedAuthClient::released);
        if (reauthFailure)
            throw *reauthFailure;
    }
    QCoro::Task<> updatePassword(QString newPassword) override
    {
        // Recorded before the failure is thrown, so the list holds attempts, not successful
        // changes. This call ignores `hold`.
        newPasswords << newPassword;
        if (updateFailure)
            throw *updateFailure;
        // Nothing is awaited here, so this statement is what makes the function a coroutine that
        // returns a finished task.
        co_return;
    }

    // A registered user with an e-mail. The guest tests replace it with one that has no e-mail and
    // true as the last value.
    std::optional<AuthUser> user = AuthUser { QStringLiteral("ann"), kEmail, false };
    std::optional<AuthException> reauthFailure;
    std::optional<AuthException> updateFailure;
    bool hold = false;
    QStringList passwords;
    QStringList newPasswords;

Q_SIGNALS:
    // Emitted by the tests, never by the client itself. With no request waiting it has no effect,
    // which lets cleanup() emit it unconditionally.
    void released();
};

// A stock repository whose list the test sets; it has no store.
class ListedStockRepository final : public DrillsStockRepository {
public:
    // Hands a complete list to the base class, not additions: publish(2) gives s0 with dmc-310 and
    // s1 with dmc-311, and publish(0) an empty stock.
    void publish(int entries)
    {
        QList<CombinedStockRecord> records;
        for (int i = 0; i < entries; ++i) {
            CombinedStockRecord record;
            record.id = QStringLiteral("s%1").arg(i);
            record.colorId = QStringLiteral("dmc-%1").arg(310 + i);
            record.square = 1.0;
            records << record;
        }
        onNewDrillsStock(records);
    }

protected:
    // The writes finish at once and store nothing, so a test's stock comes from publish().
    QCoro::Task<> writeTotals(QStringList, ComputeTotals) override { co_return; }
    QCoro::Task<> insertDrillsStockAndAssignDocId(CombinedStockRecord) override { co_return; }
    QCoro::Task<> updateBagsLeft(QString, DrillType, double) override { co_return; }
    void stopWatching() override { }
};

// Gives the database service a connector that has no credentials and whose upload finishes without
// reading the database, so no sync server is needed.
class NullConnector final : public SyncBackendConnector {
public:
    QCoro::Task<std::optional<SyncCredentials>> fetchCredentials() override
    {
        co_return std::nullopt;
    }
    QCoro::Task<> uploadData(SyncDatabase &) override { co_return; }
};

Project kitWithPhotos(const QString &id, int photos)
{
    // Wishlist items are made here too, with the same status. What makes a project a wishlist item
    // in these tests is the publishWishlist() call it is passed to.
    Project kit = Project::createEmptyProject(ProjectStatusTypes::started);
    kit.edit().documentID = id;
    for (int i = 0; i < photos; ++i)
        kit.edit().progressImages << ProgressImageRecord {
            QStringLiteral("p%1.jpg").arg(i), QString(), std::nullopt
        };
    // The cover does not count as a progress photo.
    kit.edit().imageUrl = QStringLiteral("cover.jpg");
    return kit;
}

// Relies on the pages' object names: the form field carries the plain name, for example
// "newPassword", and its line edit the same name with "Edit" added. An unknown name gives null.
QLineEdit *editOf(const QWidget *page, const QString &field)
{
    return page->findChild<QLineEdit *>(field + QStringLiteral("Edit"));
}

// Gives an empty string when the field shows no error. The field must exist on the page; a guest's
// delete page, for one, has no password field to ask.
QString errorOf(const QWidget *page, const QString &field)
{
    return page->findChild<AccountFormField *>(field)->error();
}

// The order is current, new, confirmation. The expected lists in the tests are written in that
// order.
QStringList changePasswordErrors(const QWidget *page)
{
    return { errorOf(page, QStringLiteral("currentPassword")),
        errorOf(page, QStringLiteral("newPassword")),
        errorOf(page, QStringLiteral("confirmNewPassword")) };
}

// Replaces the field's text with key events, as a user would. setText() would not do, since it
// does not emit textEdited and skips the line edit's key handling.
void type(QWidget *page, const QString &field, const QString &text)
{
    QLineEdit *edit = editOf(page, field);
    // With everything selected, the first key replaces the old text. An empty text has no first
    // key, so Backspace removes the selection instead. For "LÖSCHEN" the L goes through keyClick
    // and the Ö, above 0x80, through sendKeyEvent.
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        for (const QChar ch : text) {
            // QTest::keyClicks takes ASCII only; other letters go as the text of a key event.
            if (ch.unicode() < 0x80)
                QTest::keyClick(edit, ch.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(ch), {});
        }
}

// Each field is replaced, not appended to, so a filled page can be filled again. The confirmation
// comes last, when the new password it is compared with is complete.
void fillChangePassword(
    QWidget *page, const QString &current, const QString &fresh, const QString &confirmation)
{
    type(page, QStringLiteral("currentPassword"), current);
    type(page, QStringLiteral("newPassword"), fresh);
    type(page, QStringLiteral("confirmNewPassword"), confirmation);
}

void clickSave(QWidget *page)
{
    // The click is delivered before this returns, so the page has already checked its rules and,
    // if they hold, started the request. That is why callers can test isBusy() on the next line.
    QTest::mouseClick(
        page->findChild<QPushButton *>(QStringLiteral("savePasswordButton")), Qt::LeftButton);
}

QPushButton *deleteButton(const QWidget *page)
{
    return page->findChild<QPushButton *>(QStringLiteral("deleteAccountButton"));
}

// Everything the account pages stand on: a screen, the account repository over a sign-in
// client, the kits and stock, and the session that deletes the account over a database
// service with fake databases in a temporary folder.
class Account {
public:
    // The services are built in the order they depend on each other: the user repository needs
    // preferences and analytics, and the session needs everything before it. The auth client is
    // taken by reference and must outlive this object.
    Account(AuthClient &auth, const QString &apiHost)
        : preferences_(std::make_unique<test::TempPreferences>())
        , analytics_(
              std::make_unique<AnalyticsManager>(std::make_shared<test::RecordingAnalyticsSink>(),
                  std::make_unique<AnalyticsCollectorClient>(
                      test::quietCollectorSettings(), test::offlineCollectorSources())))
    {
        UserRepositorySettings settings;
        settings.apiHost = apiHost;
        users_ = std::make_unique<UserRepository>(
            auth, preferences_->preferences(), *analytics_, settings);
        // The first callback keeps `this` and asks the folder for its path when called, so an
        // Account must stay at its address. The other two supply the connector without credentials
        // and the fake database in place of real ones.
        database_ = std::make_unique<SyncDatabaseService>([this] { return folder_.path(); },
            [](const QString &) { return std::make_shared<NullConnector>(); },
            [](const QString &path, const SyncSchema &) {
                return std::make_shared<test::FakeSyncDatabase>(path);
            },
            SyncDatabaseTiming { 100ms, 100ms, 10ms });
        access_ = std::make_unique<DesktopAccessService>(auth);
        colors_ = std::make_unique<ColorCodesService>(QList<ColorCatalogueSource> {});
        session_ = std::make_unique<InitialCubit>(*users_,
            *database_,
            preferences_->preferences(),
            *analytics_,
            *access_,
            *colors_,
            BundleVersion {});
        // Keeps each state change as text, in order. The state the session starts in is not
        // recorded, so an empty list means that it has not changed state since construction. The
        // session is also the context object, which ends the connection with it.
        QObject::connect(session_.get(), &StateHolderBase::stateChanged, session_.get(), [this] {
            states << textForm(session_->state());
        });
    }
    // Closing is waited for here because the members are destroyed right after this body, and the
    // temporary folder goes with them.
    ~Account() { test::awaitTask(database_->close()); }

    [[nodiscard]] UserRepository &users() { return *users_; }
    [[nodiscard]] InitialCubit &session() { return *session_; }
    [[nodiscard]] MosaSharedPreferences &preferences() { return preferences_->preferences(); }
    [[nodiscard]] AccountPagesServices services()
    {
        // The page gets this object's own repositories, so what a test publishes through
        // `projects` and `stock` is what the delete page counts.
        return AccountPagesServices { *users_, *session_, projects, stock };
    }
    // A stand-in for the account's database file, to see whether the deletion removed it.
    [[nodiscard]] QString databaseFile(const QString &uid) const
    {
        return database_->databasePath(uid);
    }

    // Public so that the tests can publish to them directly. These members are declared before the
    // private ones and so destroyed after them: the session's state handler can still append to
    // `states` for as long as the session lives.
    test::PublishedProjectsRepository projects;
    ListedStockRepository stock;
    QStringList states;

private:
    // Declared first among the private members, so the folder is removed last of them, after the
    // services that keep files in it.
    QTemporaryDir folder_;
    std::unique_ptr<test::TempPreferences> preferences_;
    std::unique_ptr<AnalyticsManager> analytics_;
    std::unique_ptr<UserRepository> users_;
    std::unique_ptr<SyncDatabaseService> database_;
    std::unique_ptr<DesktopAccessService> access_;
    std::unique_ptr<ColorCodesService> colors_;
    std::unique_ptr<InitialCubit> session_;
};

} // namespace

// Lets QTest carry the type in a data column: addColumn() and QFETCH pass values through Qt's
// metatype system. The macro has to stand outside any namespace, hence its place here.
Q_DECLARE_METATYPE(std::optional<mosalo::AuthException>)

class AccountPagesTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::ScreenFixture> screen_;
    // Owned by the window it is built on, not by the test. It is valid from init() until cleanup()
    // resets the screen.
    SnackBarHost *messages_ = nullptr;

    // Made by the tests, gone after their routes.
    std::unique_ptr<test::AuthServerFixture> standIn_;
    std::unique_ptr<AuthClient> client_;
    std::unique_ptr<ScriptedAuthClient> scripted_;
    std::unique_ptr<Account> account_;

    [[nodiscard]] Navigator &navigator() const { return screen_->navigator(); }

    // Every call makes a new client and destroys the previous one, so a test calls it once, before
    // makeAccount(), and keeps the reference to set failures or a hold.
    ScriptedAuthClient &scripted()
    {
        scripted_ = std::make_unique<ScriptedAuthClient>();
        return *scripted_;
    }
    // Callers check isListening() themselves: QVERIFY leaves a function with a plain return, so it
    // cannot stand in a helper that returns a reference.
    test::AuthServerFixture &startStandIn()
    {
        standIn_ = std::make_unique<test::AuthServerFixture>();
        return *standIn_;
    }
    // A client of the stand-in, signed in to the account kEmail it just signed up.
    AuthClient &signedUpClient(test::AuthServerFixture &standIn)
    {
        // Sign-up is waited for, so the client has its user when this returns. The deletion tests
        // read currentUser()->uid straight after building the Account.
        client_ = standIn.makeClient();
        test::awaitTask(client_->createUserWithEmailAndPassword(kEmail, kPassword));
        return *client_;
    }
    Account &makeAccount(AuthClient &auth, const QString &apiHost)
    {
        account_ = std::make_unique<Account>(auth, apiHost);
        return *account_;
    }

    template <class Page>
    [[nodiscard]] Page *shownPage() const
    {
        // Null when the window has no such page. A popped page stays in the window until the event
        // loop has turned, so tests for its absence poll with QTRY_VERIFY.
        return screen_->window()->findChild<Page *>();
    }

    ChangePasswordPage *openChangePassword(UserRepository &users)
    {
        // The page is looked up without waiting: showing it must create it before the call
        // returns.
        showChangePasswordPage(screen_->window(), users);
        return shownPage<ChangePasswordPage>();
    }

    DeleteAccountPage *openDeleteAccount(Account &account)
    {
        showDeleteAccountPage(screen_->window(), account.services());
        return shownPage<DeleteAccountPage>();
    }

    // What signing in with a new client of the stand-in gives: "signed in" or the failure's code.
    static QString signInResult(
        test::AuthServerFixture &standIn, const QString &email, const QString &password)
    {
        // A separate client keeps this sign-in away from the client under test, whose signed-in
        // user must not change through the check.
        auto client = standIn.makeClient();
        const QString code = test::authFailureCode(
            [&] { test::awaitTask(client->signInWithEmailAndPassword(email, password)); });
        // The helper reports success as the text "no failure". It is renamed here so that
        // comparisons read as what happened to the sign-in.
        return code == QLatin1String("no failure") ? QStringLiteral("signed in") : code;
    }

private Q_SLOTS:
    void init()
    {
        // QTest calls this before every test function and again for every data row, so no row sees
        // the routes or messages of another.
        screen_ = std::make_unique<test::ScreenFixture>();
        messages_ = new SnackBarHost(screen_->window());
    }
    void cleanup()
    {
        // The teardown runs from the pages down to what they use. Pages refer to the account and
        // its services, so they have to go before any of those is reset.
        navigator().popUntilFirst();
        // Routes go at the next turn of the event loop, before what their pages show.
        QTest::qWait(0);
        // A request still held would never finish. It is let go while the client and the account
        // it works on exist, and the next wait gives the resumed code a turn to end.
        if (scripted_)
            Q_EMIT scripted_->released();
        QTest::qWait(0);
        // The account goes before the clients because its services keep references to them, and
        // the screen goes last.
        account_.reset();
        client_.reset();
        scripted_.reset();
        standIn_.reset();
        screen_.reset();
    }

    void pagesOpenInPageSheetsOfTheirSize()
    {
        ScriptedAuthClient &auth = scripted();
        Account &account = makeAccount(auth, QString());
        ChangePasswordPage *change = openChangePassword(account.users());
        QVERIFY(change);
        QCOMPARE(navigator().routeNames().last(), QStringLiteral("Change Password Page"));
        QCOMPARE(change->size(), QSize(480, 340));
        QCOMPARE(change->frame()->title(), QStringLiteral("Change password"));
        navigator().pop();
        // Waits for the first page to be gone before the second one opens, since pop() only starts
        // the removal.
        QTRY_VERIFY(!shownPage<ChangePasswordPage>());

        DeleteAccountPage *remove = openDeleteAccount(account);
        QVERIFY(remove);
        QCOMPARE(navigator().routeNames().last(), QStringLiteral("Delete Account Page"));
        QCOMPARE(remove->size(), QSize(480, 720));
        QCOMPARE(remove->frame()->title(), QStringLiteral("Delete account"));
        // The first recorded view is the screen that was there before, so mid(1) leaves the two
        // pages in the order they were opened.
        QCOMPARE(screen_->screenViews().mid(1),
            QStringList({ "Change Password Page", "Delete Account Page" }));
    }

    // Each rule shows its message under its field, and nothing reaches the sign-in service
    // while one is broken.
    void changePasswordRules_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("fresh");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QStringList>("errors");
        const QString empty = QStringLiteral("Password can't be empty");
        const QString tooShort = QStringLiteral("Password must be at least 6 characters");
        const QString mismatch = QStringLiteral("Passwords do not match");
        // Two empty passwords match, so the confirmation shows nothing here. The new password is
        // reported as too short, not as empty: that message belongs to the current password.
        QTest::newRow("all empty") << ""
                                   << ""
                                   << "" << QStringList { empty, tooShort, "" };
        QTest::newRow("5 characters") << kPassword << "abcde"
                                      << "abcde" << QStringList { "", tooShort, "" };
        // 6 characters pass: only the empty current password stops this one.
        QTest::newRow("6 characters, no current password")
            << ""
            << "abcdef"
            << "abcdef" << QStringList { empty, "", "" };
        QTest::newRow("confirmation one character off")
            << kPassword << "abcdef"
            << "abcdeg" << QStringList { "", "", mismatch };
        // The comparison of the two passwords respects case, unlike the confirm word on the delete
        // page.
        QTest::newRow("confirmation differs in case")
            << kPassword << "abcdef"
            << "ABCDEF" << QStringList { "", "", mismatch };
    }
    void changePasswordRules()
    {
        QFETCH(QString, current);
        QFETCH(QString, fresh);
        QFETCH(QString, confirmation);
        QFETCH(QStringList, errors);
        ScriptedAuthClient &auth = scripted();
        Account &account = makeAccount(auth, QString());
        ChangePasswordPage *page = openChangePassword(account.users());
        fillChangePassword(page, current, fresh, confirmation);
        clickSave(page);
        // The rules are checked within the click, so a page that is not busy now has not started a
        // request.
        QVERIFY(!page->isBusy());
        QCOMPARE(changePasswordErrors(page), errors);
        // Save stays in sight under the errors, without scrolling.
        const QWidget *save = page->findChild<QPushButton *>(QStringLiteral("savePasswordButton"));
        // The button sits inside nested widgets, so its corner is mapped to the page's coordinates
        // before the two rectangles are compared.
        QVERIFY(page->rect().contains(QRect(save->mapTo(page, QPoint()), save->size())));
        // A request sent by mistake could reach the client a little later than the click. The wait
        // gives it time to appear in the lists that must stay empty.
        QTest::qWait(20);
        QVERIFY(auth.passwords.isEmpty());
        QVERIFY(auth.newPasswords.isEmpty());
        // One overlay is the sheet itself: it stayed open and nothing opened above it.
        QCOMPARE(navigator().overlayCount(), 1);
    }

    void fieldsCheckTheirRulesAsTheUserTypes()
    {
        ScriptedAuthClient &auth = scripted();
        Account &account = makeAccount(auth, QString());
        ChangePasswordPage *page = openChangePassword(account.users());
        // Untouched fields show nothing.
        QCOMPARE(changePasswordErrors(page), QStringList({ "", "", "" }));
        // Only the field being typed in reports its rule. The current password is empty too but
        // has not been touched, so it stays without a message.
        type(page, QStringLiteral("newPassword"), QStringLiteral("abcde"));
        QCOMPARE(changePasswordErrors(page),
            QStringList({ "", "Password must be at least 6 characters", "" }));
        // keyClicks adds to the text where type() replaces it: "abcde" becomes "abcdef", six
        // characters, and the length message goes. The confirmation typed next is one letter
        // longer, which brings the mismatch.
        QTest::keyClicks(editOf(page, QStringLiteral("newPassword")), QStringLiteral("f"));
        type(page, QStringLiteral("confirmNewPassword"), QStringLiteral("abcdefg"));
        QCOMPARE(changePasswordErrors(page), QStringList({ "", "", "Passwords do not match" }));
        // The new password edited to equal the confirmation: its message goes.
        QTest::keyClicks(editOf(page, QStringLiteral("newPassword")), QStringLiteral("g"));
        QCOMPARE(changePasswordErrors(page), QStringList({ "", "", "" }));
    }

    void wrongCurrentPasswordShowsUnderItsFieldUntilTheNextSubmit()
    {
        test::AuthServerFixture &standIn = startStandIn();
        QVERIFY(standIn.isListening());
        AuthClient &client = signedUpClient(standIn);
        Account &account = makeAccount(client, standIn.baseUrl());
        ChangePasswordPage *page = openChangePassword(account.users());
        fillChangePassword(page, QStringLiteral("not-my-password"), "abcdef", "abcdef");
        clickSave(page);
        // Checked before the event loop runs, so no answer can have arrived yet. Meanwhile the
        // fields are locked.
        QVERIFY(page->isBusy());
        QVERIFY(!editOf(page, QStringLiteral("currentPassword"))->isEnabled());
        QTRY_VERIFY(!page->isBusy());
        QCOMPARE(changePasswordErrors(page),
            QStringList({ "Incorrect password. Please try again.", "", "" }));
        QVERIFY(editOf(page, QStringLiteral("currentPassword"))->isEnabled());
        QCOMPARE(navigator().overlayCount(), 1);
        // The old password still signs in, so the refused attempt changed nothing at the service.
        QCOMPARE(signInResult(standIn, kEmail, kPassword), QStringLiteral("signed in"));

        // The next submit clears it before it sends.
        type(page, QStringLiteral("currentPassword"), kPassword);
        // Typing does not remove the service's answer here, while on the delete page it does. On
        // this page the message stays until the next submit.
        QCOMPARE(errorOf(page, QStringLiteral("currentPassword")),
            QStringLiteral("Incorrect password. Please try again."));
        clickSave(page);
        // Read straight after the click, before any answer can arrive: the empty list shows that
        // the submit itself cleared the message. The other two fields still hold "abcdef", so the
        // correct password is now enough to succeed.
        QCOMPARE(changePasswordErrors(page), QStringList({ "", "", "" }));
        QTRY_VERIFY(!shownPage<ChangePasswordPage>());
    }

    // The new password is set exactly as typed, blanks included; the sheet closes and the
    // screen below says so.
    void successClosesTheSheetAndSaysSo()
    {
        test::AuthServerFixture &standIn = startStandIn();
        QVERIFY(standIn.isListening());
        AuthClient &client = signedUpClient(standIn);
        Account &account = makeAccount(client, standIn.baseUrl());
        ChangePasswordPage *page = openChangePassword(account.users());
        // The blanks at both ends are the point: the sign-ins at the end of the test must accept
        // this text and refuse its trimmed form.
        const QString fresh = QStringLiteral(" new secret ");
        fillChangePassword(page, kPassword, fresh, fresh);
        // Return in the last field submits like the Save button.
        QTest::keyClick(editOf(page, QStringLiteral("confirmNewPassword")), Qt::Key_Return);
        QVERIFY(page->isBusy());
        // No overlay is left, so the sheet closed by itself, and the message is looked for on the
        // screen beneath it.
        QTRY_COMPARE(navigator().overlayCount(), 0);
        QVERIFY(messages_->isShowingMessage());
        QCOMPARE(messages_->currentText(), QStringLiteral("Password changed"));
        QCOMPARE(signInResult(standIn, kEmail, fresh), QStringLiteral("signed in"));
        QVERIFY(signInResult(standIn, kEmail, fresh.trimmed()) != QStringLiteral("signed in"));
        QVERIFY(signInResult(standIn, kEmail, kPassword) != QStringLiteral("signed in"));
    }

    void serviceFailuresShowUnderTheirField_data()
    {
        // In each row one of the two calls fails. Three codes for a wrong password show a fixed
        // sentence under the current password; other failures show their own message under the new
        // one, whichever call they came from.
        QTest::addColumn<std::optional<AuthException>>("reauthFailure");
        QTest::addColumn<std::optional<AuthException>>("updateFailure");
        QTest::addColumn<QStringList>("errors");
        const QString incorrect = QStringLiteral("Incorrect password. Please try again.");
        const auto failure = [](const char *code, const char *message) {
            return std::optional<AuthException>(
                AuthException(QString::fromLatin1(code), QString::fromLatin1(message)));
        };
        const std::optional<AuthException> none;
        QTest::newRow("wrong-password") << failure("wrong-password", "The password is invalid.")
                                        << none << QStringList { incorrect, "", "" };
        QTest::newRow("invalid-credential") << failure("invalid-credential", "Bad credential")
                                            << none << QStringList { incorrect, "", "" };
        QTest::newRow("invalid-login-credentials") << failure("invalid-login-credentials", "")
                                                   << none << QStringList { incorrect, "", "" };
        QTest::newRow("weak-password with a message")
            << none << failure("weak-password", "Password should be at least 8 characters")
            << QStringList { "", "Password should be at least 8 characters", "" };
        // As the service words them: a failure always carries a readable sentence, so a raw
        // code never shows.
        const AuthException weak = AuthException::fromServiceError(
            QStringLiteral("WEAK_PASSWORD : Password should be at least 6 characters"));
        // The expected text is taken from the exception, so the row checks that the page passes
        // the message on and does not depend on its wording.
        QTest::newRow("weak-password from the service")
            << none << std::optional<AuthException>(weak) << QStringList { "", weak.message(), "" };
        // This failure comes from the re-authentication, yet it shows under the new password,
        // because it does not say that the current one is wrong.
        QTest::newRow("another code with a message")
            << failure("too-many-requests", "Too many attempts. Try again later.") << none
            << QStringList { "", "Too many attempts. Try again later.", "" };
        const AuthException unknown
            = AuthException::fromServiceError(QStringLiteral("QUOTA_EXCEEDED"));
        QTest::newRow("unknown service code") << std::optional<AuthException>(unknown) << none
                                              << QStringList { "", unknown.message(), "" };
    }
    void serviceFailuresShowUnderTheirField()
    {
        QFETCH(std::optional<AuthException>, reauthFailure);
        QFETCH(std::optional<AuthException>, updateFailure);
        QFETCH(QStringList, errors);
        ScriptedAuthClient &auth = scripted();
        auth.reauthFailure = reauthFailure;
        auth.updateFailure = updateFailure;
        Account &account = makeAccount(auth, QString());
        ChangePasswordPage *page = openChangePassword(account.users());
        fillChangePassword(page, kPassword, "abcdef", "abcdef");
        clickSave(page);
        QTRY_VERIFY(!page->isBusy());
        QCOMPARE(changePasswordErrors(page), errors);
        // Exactly one entry: the password reached the client as typed, and the page did not try
        // again after the failure.
        QCOMPARE(auth.passwords, QStringList { kPassword });
        QCOMPARE(navigator().overlayCount(), 1);
        QVERIFY(!messages_->isShowingMessage());
    }

    void failureOutsideTheServiceIsLoggedAndShownAsCouldNotChange()
    {
        ScriptedAuthClient &auth = scripted();
        // A guest has no e-mail account to re-authenticate.
        auth.user = AuthUser { QStringLiteral("g1"), std::nullopt, true };
        Account &account = makeAccount(auth, QString());
        // The capture has to exist before the click, or the error would be logged unseen.
        test::LogCapture log;
        ChangePasswordPage *page = openChangePassword(account.users());
        fillChangePassword(page, kPassword, "abcdef", "abcdef");
        clickSave(page);
        QTRY_VERIFY(!page->isBusy());
        // The user sees a general sentence under the new password, while the detail goes to the
        // log under "Password change failed: ".
        QCOMPARE(changePasswordErrors(page),
            QStringList({ "", "Could not change the password. Please try again.", "" }));
        QCOMPARE(log.count(test::LogCapture::Level::error, "Password change failed: "), 1);
    }

    void pageClosedDuringTheChangeIsLeftAlone()
    {
        ScriptedAuthClient &auth = scripted();
        // Holds the re-authentication so that the page can be closed while its request is under
        // way.
        auth.hold = true;
        Account &account = makeAccount(auth, QString());
        ChangePasswordPage *page = openChangePassword(account.users());
        fillChangePassword(page, kPassword, "abcdef", "abcdef");
        clickSave(page);
        QVERIFY(page->isBusy());
        navigator().pop();
        QTRY_VERIFY(!shownPage<ChangePasswordPage>());
        // The page no longer exists when its request resumes. The change still runs to its end, as
        // the recorded new password shows, but no message may appear for a page the user has left.
        Q_EMIT auth.released();
        QTest::qWait(0);
        QCOMPARE(auth.newPasswords, QStringList { "abcdef" });
        QVERIFY(!messages_->isShowingMessage());
    }

    void deletionCountsUseTheOneAndOtherForms_data()
    {
        QTest::addColumn<QList<int>>("kitPhotos");
        QTest::addColumn<QList<int>>("wishlistPhotos");
        QTest::addColumn<int>("stockEntries");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("one kit, one stock entry")
            << QList<int> { 0 } << QList<int> {} << 1
            << QStringList {
                   "1 project", "0 wishlist items", "1 drill stock entry", "0 progress photos"
               };
        // The photo total adds both lists: 2 + 0 + 1 from the kits and 1 from the wishlist item
        // make 4. A cover counted by mistake would add one for each of the four items.
        QTest::newRow("photos of kits and wishlist items")
            << QList<int> { 2, 0, 1 } << QList<int> { 1 } << 0
            << QStringList {
                   "3 projects", "1 wishlist item", "0 drill stock entries", "4 progress photos"
               };
    }
    void deletionCountsUseTheOneAndOtherForms()
    {
        QFETCH(QList<int>, kitPhotos);
        QFETCH(QList<int>, wishlistPhotos);
        QFETCH(int, stockEntries);
        QFETCH(QStringList, lines);
        ScriptedAuthClient &auth = scripted();
        Account &account = makeAccount(auth, QString());
        QList<Project> kits;
        // The size before the append numbers the kits k0, k1 and so on, which keeps the ids
        // distinct.
        for (int photos : kitPhotos)
            kits << kitWithPhotos(QStringLiteral("k%1").arg(kits.size()), photos);
        QList<Project> wishlist;
        for (int photos : wishlistPhotos)
            wishlist << kitWithPhotos(QStringLiteral("w%1").arg(wishlist.size()), photos);
        account.projects.publishKits(kits);
        account.projects.publishWishlist(wishlist);
        account.stock.publish(stockEntries);

        DeleteAccountPage *page = openDeleteAccount(account);
        // Reads the labels anew on each call, in the order of the expected lines, so the same
        // check can run before and after the later changes.
        const auto shownLines = [page] {
            QStringList shown;
            for (const char *name : { "deleteAccountProjectsCount",
                     "deleteAccountWishlistCount",
                     "deleteAccountStockCount",
                     "deleteAccountPhotosCount" })
                shown << page->findChild<QLabel *>(QString::fromLatin1(name))->text();
            return shown;
        };
        QCOMPARE(shownLines(), lines);
        // The counts are those of the moment the page opened.
        account.projects.publishKits(kits + QList<Project> { kitWithPhotos("later", 3) });
        // With the second row there are now 4 kits, 7 photos and 2 stock entries, while the labels
        // must still say 3, 4 and 0.
        account.stock.publish(stockEntries + 2);
        QCOMPARE(shownLines(), lines);
    }

    void deleteButtonFollowsTheConfirmations_data()
    {
        // Enabling takes two things: the typed text, without outer blanks and in any case, equals
        // the confirm word of the current language, and the password is not empty. Whether the
        // password is right is not known at this point.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("lower case with blanks") << "en"
                                                << " delete "
                                                << "x" << true;
        QTest::newRow("upper case") << "en"
                                    << "DELETE" << kPassword << true;
        QTest::newRow("no password") << "en"
                                     << "DELETE"
                                     << "" << false;
        // A password is never trimmed: blanks are a password.
        QTest::newRow("blank password") << "en"
                                        << "DELETE"
                                        << " " << true;
        QTest::newRow("last letter missing") << "en"
                                             << "DELET" << kPassword << false;
        QTest::newRow("another word") << "en"
                                      << "REMOVE" << kPassword << false;
        QTest::newRow("German word") << "de"
                                     << "LÖSCHEN" << kPassword << true;
        QTest::newRow("German word in lower case") << "de"
                                                   << " löschen" << kPassword << true;
        QTest::newRow("English word in German") << "de"
                                                << "DELETE" << kPassword << false;
    }
    void deleteButtonFollowsTheConfirmations()
    {
        QFETCH(QString, language);
        QFETCH(QString, typed);
        QFETCH(QString, password);
        QFETCH(bool, enabled);
        // Set before the page opens, so the page starts with this language's confirm word.
        // confirmWordFollowsTheLanguage() covers a change while it is open.
        screen_->setLanguage(language);
        ScriptedAuthClient &auth = scripted();
        Account &account = makeAccount(auth, QString());
        DeleteAccountPage *page = openDeleteAccount(account);
        QVERIFY(!deleteButton(page)->isEnabled());
        type(page, QStringLiteral("deleteAccountConfirmation"), typed);
        type(page, QStringLiteral("deleteAccountPassword"), password);
        // Letters become capitals as they are typed.
        QCOMPARE(
            editOf(page, QStringLiteral("deleteAccountConfirmation"))->text(), typed.toUpper());
        // In the row " löschen" the field holds " LÖSCHEN", blank included, and the button is
        // still enabled: the blank is ignored in the comparison, not removed from the field.
        QCOMPARE(deleteButton(page)->isEnabled(), enabled);
        QCOMPARE(page->isDeletionAllowed(), enabled);
    }

    void confirmWordFollowsTheLanguage()
    {
        ScriptedAuthClient &auth = scripted();
        Account &account = makeAccount(auth, QString());
        DeleteAccountPage *page = openDeleteAccount(account);
        type(page, QStringLiteral("deleteAccountConfirmation"), QStringLiteral("DELETE"));
        type(page, QStringLiteral("deleteAccountPassword"), kPassword);
        // Establishes that both confirmations are met in English, so the disabled button at the
        // end can only come from the change of language.
        QVERIFY(deleteButton(page)->isEnabled());
        QCOMPARE(
            page->findChild<QLabel *>(QStringLiteral("deleteAccountConfirmationCaption"))->text(),
            QStringLiteral("Type DELETE to confirm"));
        screen_->setLanguage(QStringLiteral("de"));
        QTRY_COMPARE(
            page->findChild<QLabel *>(QStringLiteral("deleteAccountConfirmationCaption"))->text(),
            QStringLiteral("Gib zur Bestätigung LÖSCHEN ein"));
        // The field still holds "DELETE", which matched before the switch. The button has to
        // follow without another key press.
        QVERIFY(!deleteButton(page)->isEnabled());
    }

    void guestNeedsNoPassword()
    {
        ScriptedAuthClient &auth = scripted();
        // Set before the page opens, because the page leaves out the password field and shows the
        // sign-up box for such a user.
        auth.user = AuthUser { QStringLiteral("g1"), std::nullopt, true };
        Account &account = makeAccount(auth, QString());
        DeleteAccountPage *page = openDeleteAccount(account);
        QVERIFY(!page->findChild<AccountFormField *>(QStringLiteral("deleteAccountPassword")));
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("deleteAccountGuestBox")));
        int signUps = 0;
        // Replaces the opening of the sign-up with a counter, so the click can be checked without
        // leaving the page.
        page->setOpenSignUp([&signUps] { ++signUps; });
        QTest::mouseClick(
            page->findChild<QPushButton *>(QStringLiteral("deleteAccountSignUp")), Qt::LeftButton);
        QCOMPARE(signUps, 1);
        // The confirm word alone is enough here, as there is no password to give.
        type(page, QStringLiteral("deleteAccountConfirmation"), QStringLiteral("delete"));
        QVERIFY(deleteButton(page)->isEnabled());
    }

    void wrongPasswordShowsUnderThePasswordAndDeletesNothing()
    {
        test::AuthServerFixture &standIn = startStandIn();
        QVERIFY(standIn.isListening());
        AuthClient &client = signedUpClient(standIn);
        Account &account = makeAccount(client, standIn.baseUrl());
        DeleteAccountPage *page = openDeleteAccount(account);
        type(page, QStringLiteral("deleteAccountConfirmation"), QStringLiteral("DELETE"));
        type(page, QStringLiteral("deleteAccountPassword"), QStringLiteral("not-my-password"));
        QTest::mouseClick(deleteButton(page), Qt::LeftButton);
        // The progress dialog is on top as soon as the click returns, before the service can have
        // answered.
        QCOMPARE(navigator().routeNames().last(), QStringLiteral("Deleting Account Dialog"));
        QTRY_COMPARE(errorOf(page, QStringLiteral("deleteAccountPassword")),
            QStringLiteral("Incorrect password. Please try again."));
        QCOMPARE(navigator().routeNames().last(), QStringLiteral("Delete Account Page"));
        // The session recorded no state change: the wrong password was refused before the deletion
        // began there.
        QVERIFY(account.states.isEmpty());
        QCOMPARE(signInResult(standIn, kEmail, kPassword), QStringLiteral("signed in"));
        // Typing again clears the error.
        QTest::keyClicks(
            editOf(page, QStringLiteral("deleteAccountPassword")), QStringLiteral("x"));
        QCOMPARE(errorOf(page, QStringLiteral("deleteAccountPassword")), QString());
        QVERIFY(deleteButton(page)->isEnabled());
    }

    void serverFailureKeepsEverythingAndThePage()
    {
        test::AuthServerFixture &standIn = startStandIn();
        QVERIFY(standIn.isListening());
        // The sign-in service works and just the account endpoint fails. The password is therefore
        // accepted, and the failure comes from the deletion request itself.
        test::RecordingHttpServer accountApi(QStringLiteral("/api/account"));
        accountApi.status = 500;
        accountApi.body = R"({"error":"internal"})";
        AuthClient &client = signedUpClient(standIn);
        Account &account = makeAccount(client, accountApi.baseUrl());
        const QString uid = account.users().currentUser()->uid;
        // Gives the preferences a value that can be seen to survive, as the file created below
        // does for the database.
        account.preferences().setSignedInEmail(kEmail);
        QFile database(account.databaseFile(uid));
        QVERIFY(database.open(QIODevice::WriteOnly));
        database.close();
        test::LogCapture log;

        DeleteAccountPage *page = openDeleteAccount(account);
        type(page, QStringLiteral("deleteAccountConfirmation"), QStringLiteral("delete"));
        type(page, QStringLiteral("deleteAccountPassword"), kPassword);
        QTest::mouseClick(deleteButton(page), Qt::LeftButton);
        QTRY_COMPARE(navigator().routeNames().last(), QStringLiteral("Message Dialog"));
        QCOMPARE(
            screen_->window()->findChild<QLabel *>(QStringLiteral("messageDialogTitle"))->text(),
            QStringLiteral("Account deletion failed"));
        // The complete list also shows that the progress dialog is gone and that the message lies
        // over the page, not in its place.
        QCOMPARE(navigator().routeNames(),
            QStringList({ "Home", "Delete Account Page", "Message Dialog" }));
        // A single request: the failed deletion is not repeated without the user asking.
        QCOMPARE(accountApi.requests.size(), 1);
        QCOMPARE(accountApi.requests.first().method, QByteArray("DELETE"));
        QCOMPARE(log.count(test::LogCapture::Level::error, "Account deletion failed: "), 1);
        // Nothing of the account went.
        QVERIFY(account.states.isEmpty());
        QVERIFY(QFile::exists(account.databaseFile(uid)));
        QCOMPARE(account.preferences().signedInEmail(), std::optional<QString>(kEmail));
        QCOMPARE(account.users().currentUser()->uid, uid);
        // The page is ready for another try.
        QVERIFY(deleteButton(page)->isEnabled());
    }

    void deletionGoesThroughTheSession()
    {
        test::AuthServerFixture &standIn = startStandIn();
        QVERIFY(standIn.isListening());
        AuthClient &client = signedUpClient(standIn);
        Account &account = makeAccount(client, standIn.baseUrl());
        const QString uid = account.users().currentUser()->uid;
        account.preferences().setSignedInEmail(kEmail);
        // An empty file at the account's database path is enough, since the test checks whether it
        // exists. It is closed before the deletion starts, so no open handle is in the way.
        QFile database(account.databaseFile(uid));
        QVERIFY(database.open(QIODevice::WriteOnly));
        database.close();

        DeleteAccountPage *page = openDeleteAccount(account);
        type(page, QStringLiteral("deleteAccountConfirmation"), QStringLiteral(" Delete "));
        type(page, QStringLiteral("deleteAccountPassword"), kPassword);
        QTest::mouseClick(deleteButton(page), Qt::LeftButton);
        // The progress dialog covers the window and cannot be closed.
        QCOMPARE(navigator().routeNames().last(), QStringLiteral("Deleting Account Dialog"));
        QTest::keyClick(navigator().topRoute(), Qt::Key_Escape);
        // A point near the top left corner, where a click beside a dialog would close one that
        // allows it.
        QTest::mouseClick(navigator().topRoute(), Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(navigator().routeNames().last(), QStringLiteral("Deleting Account Dialog"));

        // The user going away marks the end of the deletion at the sign-in client. The dialog
        // closes separately, so it is waited for on its own.
        QTRY_VERIFY(!account.users().currentUser());
        QTRY_COMPARE(navigator().routeNames().last(), QStringLiteral("Delete Account Page"));
        // Only the first state is compared: the session has to announce the deletion before
        // anything else. Later states are left open.
        QCOMPARE(account.states.first(), textForm(InitialLoading { LoadingType::accountDeletion }));
        QVERIFY(!QFile::exists(account.databaseFile(uid)));
        QCOMPARE(account.preferences().signedInEmail(), std::nullopt);
        QCOMPARE(signInResult(standIn, kEmail, kPassword), QStringLiteral("user-not-found"));
    }
};

MOSALO_TEST(AccountPagesTest)

namespace {

// Takes the two pages through their empty, error and busy states and saves a picture of each. The
// client and the account are locals that the pages use, so both pages are closed, and the event
// loop turned, before the function returns.
void accountPagesScene(test::ScreenshotScene &scene)
{
    test::ScreenFixture &screen = scene.screen();
    new SnackBarHost(screen.window());
    ScriptedAuthClient auth;
    Account account(auth, QString());
    // With the lines below, the delete page shows 2 projects, 1 wishlist item, 1 stock entry and 3
    // progress photos, so the pictures contain both singular and plural forms.
    QList<Project> kits { kitWithPhotos("k1", 2), kitWithPhotos("k2", 0) };
    account.projects.publishKits(kits);
    account.projects.publishWishlist({ kitWithPhotos("w1", 1) });
    account.stock.publish(1);

    ChangePasswordPage *change = nullptr;
    showChangePasswordPage(screen.window(), account.users());
    change = screen.window()->findChild<ChangePasswordPage *>();
    scene.save(screen.window(), QStringLiteral("change_password_empty"));
    // Breaks a rule in every field at once: no current password, five characters, and a
    // confirmation that differs in its last letter.
    fillChangePassword(change, "", "abcde", "abcdx");
    clickSave(change);
    scene.save(screen.window(), QStringLiteral("change_password_errors"));
    // The request waits in the client, which keeps the page busy for as long as the picture takes.
    auth.hold = true;
    fillChangePassword(change, kPassword, "abcdef", "abcdef");
    clickSave(change);
    scene.save(screen.window(), QStringLiteral("change_password_busy"));
    // Set while the request is held and read after the release. The failure keeps the sheet open,
    // so `change` is still valid when isBusy() is polled; a success would close it.
    auth.reauthFailure = AuthException(QStringLiteral("wrong-password"), QString());
    Q_EMIT auth.released();
    QTRY_VERIFY(!change->isBusy());
    screen.navigator().popUntilFirst();
    QTest::qWait(0);

    showDeleteAccountPage(screen.window(), account.services());
    DeleteAccountPage *remove = screen.window()->findChild<DeleteAccountPage *>();
    scene.save(screen.window(), QStringLiteral("delete_account_empty"));
    // The word comes from the texts of the current language, so the scene works in whichever
    // language it is drawn. Lower case is enough, as the field turns it into capitals.
    type(remove,
        QStringLiteral("deleteAccountConfirmation"),
        DesktopSettingsTexts::of().deleteAccountConfirmWord().toLower());
    type(remove, QStringLiteral("deleteAccountPassword"), QStringLiteral("wrong"));
    // The failure set for the first page still stands, so without the hold this click soon ends in
    // the error to be pictured.
    auth.hold = false;
    QTest::mouseClick(deleteButton(remove), Qt::LeftButton);
    QTRY_VERIFY(!errorOf(remove, QStringLiteral("deleteAccountPassword")).isEmpty());
    scene.save(screen.window(), QStringLiteral("delete_account_errors"));
    // Held again to keep the progress dialog up for the last picture. The release then ends in the
    // same failure, which brings the delete page back to the top.
    auth.hold = true;
    QTest::mouseClick(deleteButton(remove), Qt::LeftButton);
    scene.save(screen.window(), QStringLiteral("delete_account_busy"));
    Q_EMIT auth.released();
    QTRY_COMPARE(screen.navigator().routeNames().last(), QStringLiteral("Delete Account Page"));
    screen.navigator().popUntilFirst();
    QTest::qWait(0);
}

} // namespace

MOSALO_SCREENSHOT_SCENE(AccountPages, accountPagesScene)

#include "account_pages_test.moc"
