// Changing the account's default currency: the older-kits question, the kits re-labelled in the
// transaction that stores the new default, the event, and the failures that leave everything
// as it was.
#include "pages/settings/default_currency_change.h"

#include "pages/shell/shell_test_support.h"
#include "platform/sync/sqlite_sync_database.h"
#include "repos/account_preferences.h"
#include "services/default_currency.h"
#include "services/mosa_shared_preferences.h"
#include "support/account_database_fixture.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/screen_fixture.h"
#include "support/screenshots.h"
#include "support/temp_preferences.h"
#include "support/test_registry.h"
#include "utils/json.h"
#include "widgets/navigator.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <map>
#include <memory>

using namespace mosalo;

namespace {

// The "u1" part has to match the user id that init() gives to AccountPreferences, or
// storedDefault() would look for a row that is never written.
const QString kRowId = QStringLiteral("u1:preferences");

Currency currency(const char *code)
{
    return Currency::fromCode(QString::fromLatin1(code));
}

// How the test ends the older-kits question.
enum class Answer { keep, follow, cancel, clickOutside, escape };

} // namespace

// QFETCH and addColumn carry an Answer through QVariant, which needs this registration. The macro
// specialises a Qt template, so it stands outside the unnamed namespace.
Q_DECLARE_METATYPE(Answer)

class DefaultCurrencyChangeTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::ScreenFixture> screen_;
    std::unique_ptr<test::TempPreferences> preferences_;
    std::unique_ptr<test::RecordedAnalytics> analytics_;
    std::unique_ptr<test::AccountDatabaseFixture> account_;
    std::shared_ptr<SqliteSyncDatabase> database_;
    std::unique_ptr<AccountPreferences> accountPreferences_;
    // Owned by the window of screen_ as a child widget, so cleanup() does not delete it. The
    // pointer is valid between init() and the reset of screen_.
    QWidget *context_ = nullptr;

    // Adds a row with just the columns that decide whether a kit is an older one. An empty
    // optional is stored as SQL NULL, which is not the same as an amount of 0 or an empty currency
    // text.
    void insertKit(const QString &id,
        std::optional<double> cost,
        std::optional<double> shippingCost,
        std::optional<QString> ownCurrency,
        bool wishlist = false)
    {
        // A default-made Json is null. Both branches give a Json, so the same lambda serves
        // numbers whether they are present or not.
        const auto orNull = [](const auto &value) { return value ? Json(*value) : Json(); };
        test::awaitTask(database_->execute(
            QStringLiteral("INSERT INTO projects (id, projectName, status, cost, shippingCost, "
                           "currency, isWishList) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            { id.toStdString(),
                "Kit " + id.toStdString(),
                "started",
                orNull(cost),
                orNull(shippingCost),
                ownCurrency ? Json(ownCurrency->toStdString()) : Json(),
                wishlist ? 1 : 0 }));
    }

    // The currency column of every kit by id, as JSON text ("\"USD\"", "null").
    std::map<QString, QString> kitCurrencies()
    {
        // dump() keeps the quotes of a text value, so a missing currency reads as null while a
        // currency text that happened to be "null" would read as "\"null\"".
        std::map<QString, QString> currencies;
        const SqlRows rows = test::awaitTask(
            database_->getAll(QStringLiteral("SELECT id, currency FROM projects ORDER BY id")));
        for (const SqlRow &row : rows)
            currencies[QString::fromStdString(row["id"].get<std::string>())]
                = QString::fromStdString(row["currency"].dump());
        return currencies;
    }

    // The raw JSON text of the account's stored preferences, or nullopt if there is no row. That
    // separates "nothing was ever stored" from "USD was stored", which the tests of unchanged data
    // rely on.
    std::optional<QString> storedDefault()
    {
        const auto row = test::awaitTask(
            database_->getOptional(QStringLiteral("SELECT data FROM configuration WHERE id = ?"),
                { kRowId.toStdString() }));
        if (!row)
            return std::nullopt;
        return QString::fromStdString((*row)["data"].get<std::string>());
    }

    // Looks at the upload queue without completing the batch, so entries stay in it and a later
    // call returns the earlier ones again. Tests therefore note the size first and look at what
    // came after it. No batch at all counts as an empty queue.
    std::vector<CrudEntry> queued()
    {
        const auto batch = test::awaitTask(database_->getCrudBatch(1000));
        return batch ? batch->crud : std::vector<CrudEntry> {};
    }

    // The three older kits (one a wishlist item), a kit priced in its own currency and a kit
    // without amounts.
    void seedCollection()
    {
        insertKit(QStringLiteral("a-priced"), 10.0, std::nullopt, std::nullopt);
        // A shipping cost alone is enough to make a kit an older one, even with no price.
        insertKit(QStringLiteral("b-shipping"), std::nullopt, 4.5, std::nullopt);
        insertKit(QStringLiteral("c-wish"), 22.0, std::nullopt, std::nullopt, true);
        insertKit(QStringLiteral("d-own"), 5.0, std::nullopt, QStringLiteral("GBP"));
        insertKit(QStringLiteral("e-plain"), std::nullopt, std::nullopt, std::nullopt);
    }

    // The kits are counted asynchronously before the dialog opens, so the dialog has to be polled
    // for. On a timeout the failure is recorded and null is returned.
    QWidget *waitForQuestion()
    {
        QWidget *dialog = nullptr;
        // When QTRY_VERIFY fails it leaves with a bare return, which would not compile in a
        // function that returns a pointer. The void lambda takes that return instead.
        [&] {
            QTRY_VERIFY((dialog = screen_->window()->findChild<QWidget *>(
                             QStringLiteral("olderKitsDialog")))
                != nullptr);
        }();
        return dialog;
    }

    // Reads a label as it is and a choice button as "title / note", so one comparison covers both
    // of its lines. A name that is not found gives an empty string, and the comparison then fails
    // with a readable message.
    QString textOf(QWidget *dialog, const char *name)
    {
        const QString objectName = QString::fromLatin1(name);
        if (auto *label = dialog->findChild<QLabel *>(objectName))
            return label->text();
        auto *choice = dialog->findChild<OlderKitsChoiceButton *>(objectName);
        return choice ? choice->title() + QStringLiteral(" / ") + choice->note() : QString();
    }

    void answer(QWidget *dialog, Answer how)
    {
        switch (how) {
        case Answer::keep:
            QTest::mouseClick(
                dialog->findChild<QWidget *>(QStringLiteral("olderKitsKeep")), Qt::LeftButton);
            break;
        case Answer::follow:
            QTest::mouseClick(
                dialog->findChild<QWidget *>(QStringLiteral("olderKitsFollow")), Qt::LeftButton);
            break;
        case Answer::cancel:
            QTest::mouseClick(
                dialog->findChild<QWidget *>(QStringLiteral("olderKitsCancel")), Qt::LeftButton);
            break;
        // The click goes to the route that carries the dialog, 5 pixels in from its top left
        // corner, so that it lands beside the dialog and not on it.
        case Answer::clickOutside:
            QTest::mouseClick(screen_->navigator().topRoute(), Qt::LeftButton, {}, QPoint(5, 5));
            break;
        case Answer::escape:
            QTest::keyClick(screen_->navigator().topRoute(), Qt::Key_Escape);
            break;
        }
    }

    // Hands back the running task without waiting for it. A test has to answer the dialog in
    // between, since waiting first would block on a question nobody can click.
    QCoro::Task<bool> change(const char *code)
    {
        return changeDefaultCurrency(
            context_, accountPreferences_.get(), *analytics_->manager, currency(code));
    }

private Q_SLOTS:
    void init()
    {
        screen_ = std::make_unique<test::ScreenFixture>();
        preferences_ = std::make_unique<test::TempPreferences>();
        analytics_ = std::make_unique<test::RecordedAnalytics>();
        account_ = std::make_unique<test::AccountDatabaseFixture>();
        database_ = account_->database();
        // Set before AccountPreferences is built. With no configuration row stored yet, this is
        // where the old default of every test comes from, seen as "from=usd" in the events.
        preferences_->preferences().set(kSelectedCurrency, QStringLiteral("USD"));
        accountPreferences_ = std::make_unique<AccountPreferences>(
            database_, preferences_->preferences(), QStringLiteral("u1"), [] {
                return std::optional<QString>();
            });
        context_ = new QWidget(screen_->window());
        context_->show();
    }
    void cleanup()
    {
        // Taken down against the order of init(): first the object that works on the database and
        // the preferences, then this test's own share of the database, then the fixture that
        // supplied it. The screen goes last because it owns context_.
        accountPreferences_->close();
        accountPreferences_.reset();
        database_.reset();
        account_.reset();
        analytics_.reset();
        preferences_.reset();
        screen_.reset();
    }

    // The full path of the "keep" answer. Of the five seeded kits, three have an amount and no
    // currency, so the question counts 3. Keeping them means writing the old default, USD, into
    // their rows while the account moves on to EUR.
    void keepRelabelsExactlyTheOlderKitsInTheTransactionOfTheNewDefault()
    {
        seedCollection();
        // Seeding goes through the same database as the change, so its writes may already be
        // queued. This size marks where the entries of the change begin.
        const size_t queuedBefore = queued().size();
        auto running = change("EUR");
        QWidget *dialog = waitForQuestion();
        QVERIFY(dialog);
        QCOMPARE(screen_->navigator().topRoute()->name(), kOlderKitsRouteName);
        QCOMPARE(textOf(dialog, "olderKitsTitle"),
            QStringLiteral("3 kits have prices without a currency of their own"));
        QCOMPARE(textOf(dialog, "olderKitsText"),
            QStringLiteral("Until now they were shown in US Dollar. You are changing the default "
                           "to Euro."));
        answer(dialog, Answer::keep);
        QVERIFY(test::awaitTask(std::move(running)));

        // d-own keeps the currency it had, and e-plain stays null because it has no amount that a
        // currency could belong to.
        const std::map<QString, QString> expected { { "a-priced", "\"USD\"" },
            { "b-shipping", "\"USD\"" },
            { "c-wish", "\"USD\"" },
            { "d-own", "\"GBP\"" },
            { "e-plain", "null" } };
        QCOMPARE(kitCurrencies(), expected);
        QCOMPARE(storedDefault(), QStringLiteral("{\"currency\":\"EUR\"}"));
        // The new default has to show in three places: the stored row, the live AccountPreferences
        // object and the device preference.
        QCOMPARE(accountPreferences_->defaultCurrency().code, QStringLiteral("EUR"));
        QCOMPARE(preferences_->preferences().get(kSelectedCurrency), QStringLiteral("EUR"));

        // The three kits and the configuration row, in one transaction and nothing else.
        const std::vector<CrudEntry> all = queued();
        // Entries come in the order they were written, so skipping the first queuedBefore leaves
        // those of this change: 3 kits + 1 configuration row = 4.
        const std::vector<CrudEntry> written(all.begin() + qsizetype(queuedBefore), all.end());
        QCOMPARE(written.size(), size_t(4));
        QStringList kits;
        for (const CrudEntry &entry : written) {
            // One shared transaction id means that the re-labelling and the new default are kept
            // or lost together.
            QCOMPARE(entry.transactionId, written.front().transactionId);
            if (entry.table == QStringLiteral("projects")) {
                kits << entry.id;
                QVERIFY(entry.opData);
                // The kits are given the old currency, not the new one. EUR here would turn a
                // price of 10 dollars into 10 euros.
                QCOMPARE(QString::fromStdString((*entry.opData)["currency"].get<std::string>()),
                    QStringLiteral("USD"));
            } else {
                QCOMPARE(entry.table, QStringLiteral("configuration"));
                QCOMPARE(entry.id, kRowId);
            }
        }
        // The order in which the kits are updated is not part of the rule, so the ids are sorted
        // before they are compared.
        kits.sort();
        QCOMPARE(kits, (QStringList { "a-priced", "b-shipping", "c-wish" }));
        // Two empty ids would also compare equal in the loop above, so a real id has to be present
        // for that check to mean anything.
        QVERIFY(written.front().transactionId.has_value());
        // Comparing the whole list also proves that no second event was recorded.
        QCOMPARE(analytics_->sink->calls,
            QStringList { "currency_changed(currency=eur,from=usd,older_kits=kept,count=3)" });
    }

    // Both rows end with the new default stored and no kit touched. The event tells them apart:
    // "followed" with the 3 kits asked about, or "none" with 0 when there was nothing to ask.
    void followOrNoQuestionLeavesTheKitsAlone_data()
    {
        QTest::addColumn<bool>("withOlderKits");
        QTest::addColumn<QString>("event");
        QTest::newRow("follow")
            << true << "currency_changed(currency=eur,from=usd,older_kits=followed,count=3)";
        QTest::newRow("no older kits: no question")
            << false << "currency_changed(currency=eur,from=usd,older_kits=none,count=0)";
    }
    void followOrNoQuestionLeavesTheKitsAlone()
    {
        QFETCH(bool, withOlderKits);
        QFETCH(QString, event);
        // Without older kits there is still one priced kit, but it has its own currency. This
        // shows that a price alone does not bring up the question.
        if (withOlderKits)
            seedCollection();
        else
            insertKit(QStringLiteral("d-own"), 5.0, std::nullopt, QStringLiteral("GBP"));
        const auto before = kitCurrencies();
        auto running = change("EUR");
        // Waiting for a dialog in the other row would run into the timeout and fail the test, so
        // only the row with older kits looks for one.
        if (withOlderKits)
            answer(waitForQuestion(), Answer::follow);
        QVERIFY(test::awaitTask(std::move(running)));
        QCOMPARE(screen_->navigator().overlayCount(), 0);
        // The recorded screen views show whether the question was ever open, which the overlay
        // count cannot tell once everything is closed.
        QCOMPARE(screen_->screenViews().contains(kOlderKitsRouteName), withOlderKits);
        QCOMPARE(kitCurrencies(), before);
        QCOMPARE(storedDefault(), QStringLiteral("{\"currency\":\"EUR\"}"));
        QCOMPARE(analytics_->sink->calls, QStringList { event });
    }

    // One kit switches the title, the text and both choices to the singular. Cancelling at the end
    // lets the task finish before cleanup() takes its objects away.
    void aSingleOlderKitIsNamedInTheSingular()
    {
        insertKit(QStringLiteral("a-priced"), 10.0, std::nullopt, std::nullopt);
        auto running = change("EUR");
        QWidget *dialog = waitForQuestion();
        QVERIFY(dialog);
        QCOMPARE(textOf(dialog, "olderKitsTitle"),
            QStringLiteral("1 kit has a price without a currency of its own"));
        QCOMPARE(textOf(dialog, "olderKitsText"),
            QStringLiteral("Until now it was shown in US Dollar. You are changing the default to "
                           "Euro."));
        QCOMPARE(textOf(dialog, "olderKitsKeep"),
            QStringLiteral("Keep it in US Dollar / Only new kits start in Euro."));
        QCOMPARE(textOf(dialog, "olderKitsFollow"),
            QStringLiteral("Show it in Euro / The numbers stay as typed. Only the sign changes."));
        answer(dialog, Answer::cancel);
        QVERIFY(!test::awaitTask(std::move(running)));
    }

    // Three ways to leave the question without choosing. All of them have to act as a cancel, not
    // as a silent "follow".
    void aQuestionNotAnsweredChangesNothing_data()
    {
        QTest::addColumn<Answer>("how");
        QTest::newRow("cancel") << Answer::cancel;
        QTest::newRow("click outside") << Answer::clickOutside;
        QTest::newRow("escape") << Answer::escape;
    }
    void aQuestionNotAnsweredChangesNothing()
    {
        QFETCH(Answer, how);
        seedCollection();
        const auto before = kitCurrencies();
        const size_t queuedBefore = queued().size();
        auto running = change("EUR");
        answer(waitForQuestion(), how);
        QVERIFY(!test::awaitTask(std::move(running)));
        QCOMPARE(screen_->navigator().overlayCount(), 0);
        QCOMPARE(kitCurrencies(), before);
        // No row at all, rather than a row that repeats USD: the account is left as if the change
        // had not been tried.
        QCOMPARE(storedDefault(), std::nullopt);
        QCOMPARE(queued().size(), queuedBefore);
        QCOMPARE(accountPreferences_->defaultCurrency().code, QStringLiteral("USD"));
        QCOMPARE(preferences_->preferences().get(kSelectedCurrency), QStringLiteral("USD"));
        QVERIFY(analytics_->sink->calls.isEmpty());
    }

    // Two reasons to stop before any question: the chosen currency is already the default, or
    // there are no account preferences to store it in. The seeded older kits would otherwise bring
    // up the dialog, and nobody answers it here.
    void nothingToChangeGivesFalseAtOnce()
    {
        seedCollection();
        QVERIFY(!test::awaitTask(change("USD")));
        QVERIFY(!test::awaitTask(
            changeDefaultCurrency(context_, nullptr, *analytics_->manager, currency("EUR"))));
        QCOMPARE(screen_->navigator().overlayCount(), 0);
        QCOMPARE(storedDefault(), std::nullopt);
        QVERIFY(analytics_->sink->calls.isEmpty());
    }

    // A count or a write that fails is told to the user; nothing is stored, re-labelled or
    // recorded, so the user can simply try again.
    void aFailedCountOrWriteIsShownAndChangesNothing_data()
    {
        // "asks" tells whether the failure comes after the question. A broken count stops the
        // change before it, while a refused write is met after the user has answered.
        QTest::addColumn<QString>("breakage");
        QTest::addColumn<bool>("asks");
        // The kits are counted through this view, so without it the count query itself fails.
        QTest::newRow("count") << "DROP VIEW projects" << false;
        // The trigger refuses just the configuration row. Counting and re-labelling still work, so
        // the failure falls in the middle of the transaction.
        QTest::newRow("write")
            << "CREATE TRIGGER refuse_preferences BEFORE INSERT ON ps_data__configuration "
               "BEGIN SELECT RAISE(ABORT, 'the disk is full'); END"
            << true;
        // A failure is a failure, whatever its message says.
        QTest::newRow("write refused without a message")
            << "CREATE TRIGGER refuse_preferences BEFORE INSERT ON ps_data__configuration "
               "BEGIN SELECT RAISE(ABORT, ''); END"
            << true;
    }
    void aFailedCountOrWriteIsShownAndChangesNothing()
    {
        QFETCH(QString, breakage);
        QFETCH(bool, asks);
        seedCollection();
        const auto before = kitCurrencies();
        // Breaks the database after the kits were seeded and read, because both of those steps
        // need the projects view as well.
        test::awaitTask(database_->execute(breakage));
        // Starts here so that the single expected error line comes from the change and not from
        // the set-up.
        test::LogCapture log;

        auto running = change("EUR");
        if (asks)
            answer(waitForQuestion(), Answer::keep);
        QVERIFY(!test::awaitTask(std::move(running)));

        auto *message = screen_->window()->findChild<QWidget *>(QStringLiteral("messageDialog"));
        QVERIFY(message);
        QCOMPARE(message->findChild<QLabel *>(QStringLiteral("messageDialogTitle"))->text(),
            QStringLiteral("Default currency"));
        // Only the fixed beginning is compared, since the rest depends on the database error and
        // may be empty of any message.
        QVERIFY(message->findChild<QLabel *>(QStringLiteral("messageDialogText"))
                    ->text()
                    .startsWith(QStringLiteral("Error details: ")));
        QCOMPARE(log.lines(test::LogCapture::Level::error).size(), 1);
        QCOMPARE(accountPreferences_->defaultCurrency().code, QStringLiteral("USD"));
        QCOMPARE(preferences_->preferences().get(kSelectedCurrency), QStringLiteral("USD"));
        QVERIFY(analytics_->sink->calls.isEmpty());
        // In the "count" row the projects view is gone, so kitCurrencies() could not run there.
        if (asks) {
            // The re-labelling ran before the refused row and went back with it.
            QCOMPARE(kitCurrencies(), before);
            QCOMPARE(storedDefault(), std::nullopt);
        }
    }
};

MOSALO_TEST(DefaultCurrencyChangeTest)

MOSALO_SCREENSHOT_SCENE(OlderKitsDialog, [](test::ScreenshotScene &scene) {
    // The task stays open while the picture is taken, because it ends when the question is closed.
    // A count of 3 shows the plural wording, and the pop closes the dialog without an answer.
    auto asking = askAboutOlderKits(scene.screen().window(), 3, currency("USD"), currency("EUR"));
    scene.save(scene.screen().window(), QStringLiteral("older_kits_dialog"));
    scene.screen().navigator().pop();
})
#include "default_currency_change_test.moc"
