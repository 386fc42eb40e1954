/*
 * Runs LegendScanCubit through whole scans against a scripted service that holds a scan back until
 * the test answers it. photoPicked leads to cropping, read encodes the picture and sends it, and
 * the answer leads to checking or to a failure, from where add, retry, cropAgain or leave goes on.
 * Encoding and answers arrive through coroutines and the event loop, so the tests wait for a call
 * or a state before they look at it. The script is shared between Scene and the service, which
 * lets a test read calls and reports while the cubit owns the service.
 */
#include "pages/legend_scan/legend_scan_cubit.h"

#include "../projects/project_colors/project_colors_account.h"
#include "legend_test_rows.h"
#include "services/kit_symbols.h"
#include "services/legend_scan/legend_scan_api.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/test_registry.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <stdexcept>
#include <variant>

using namespace mosalo;
using test::awaitTask;
using test::bagsOf;
using test::colorsKit;

namespace {

const QString kKit = QStringLiteral("k1");

using Reply = std::variant<LegendScanAnswer, LegendScanFailure>;

// The service as the test scripts it: every scan waits until the test answers it.
class ScriptedLegendApi final : public LegendScanApi {
public:
    struct Call {
        QByteArray jpeg;
        QString projectId;
        LegendScanSource source;
    };
    struct Report {
        QString scanId;
        LegendOutcomeResult result;
        QList<LegendOutcomeRow> rows;
    };

    // calls and pending grow together, so the promise at a position answers the call at that
    // position.
    struct Script {
        QList<Call> calls;
        QList<Report> reports;
        QList<std::shared_ptr<QPromise<Reply>>> pending;
    };

    // The base class gets a null pointer and a fixed token. Neither override below uses them.
    explicit ScriptedLegendApi(std::shared_ptr<Script> script)
        : LegendScanApi(nullptr,
            []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("token"); })
        , script_(std::move(script))
    {
    }

    QCoro::Task<LegendScanAnswer> scan(
        QByteArray jpeg, QString projectId, LegendScanSource source) override
    {
        // The promise is shared because the script must be able to answer it long after this line,
        // and a QPromise cannot be copied into the list.
        auto promise = std::make_shared<QPromise<Reply>>();
        promise->start();
        QFuture<Reply> future = promise->future();
        // Both lists are filled before the coroutine waits, so a test that sees the new call can
        // answer it at once.
        script_->calls.append({ jpeg, projectId, source });
        script_->pending.append(promise);
        // Only the future is read afterwards: the client may be gone by then.
        const Reply reply = co_await future;
        if (const auto *failure = std::get_if<LegendScanFailure>(&reply))
            throw LegendScanException(*failure);
        co_return std::get<LegendScanAnswer>(reply);
    }

    QCoro::Task<> reportOutcome(
        QString scanId, LegendOutcomeResult result, QList<LegendOutcomeRow> rows) override
    {
        // The report is stored without waiting for anything, which is why tests can compare it
        // right after leave().
        script_->reports.append({ scanId, result, rows });
        co_return;
    }

private:
    std::shared_ptr<Script> script_;
};

// Symbols kept in memory, or refused like a full disk.
class MemorySymbolsStore final : public KitSymbolsStore {
public:
    // A kit that nothing was stored for gives an empty set of symbols.
    QCoro::Task<KitSymbols> read(QString kitId) override { co_return stored.value(kitId); }
    QCoro::Task<> put(QString kitId, KitSymbols symbols) override
    {
        // Counted before the refusal, so puts tells how often a save was tried, not how often it
        // worked.
        ++puts;
        if (refuse)
            throw std::runtime_error("disk full");
        // The new symbols are laid over those already stored. Colours that are not in this call
        // keep theirs.
        for (const auto &[id, symbol] : symbols.entries())
            stored[kitId].set(id, symbol);
        co_return;
    }
    QCoro::Task<> remove(QString, QStringList) override { co_return; }

    QHash<QString, KitSymbols> stored;
    int puts = 0;
    bool refuse = false;
};

// Without a letter the row has no symbol at all, which is different from a symbol that holds
// nothing.
LegendRow row(const QString &code,
    std::optional<LegendRowMark> mark = std::nullopt,
    QStringList candidates = {},
    std::optional<QString> letter = std::nullopt)
{
    return test::legendRow(code,
        mark,
        std::move(candidates),
        letter ? std::optional(test::legendSymbol(letter)) : std::nullopt);
}

LegendScanAnswer answer(QList<LegendRow> rows,
    LegendScanStatus status = LegendScanStatus::ok,
    std::optional<QString> scanId = QStringLiteral("scan-1"))
{
    return LegendScanAnswer { std::move(scanId), status, std::move(rows) };
}

// 310 ready with a symbol, XY1 unknown with a symbol, 550 already in the kit with an outline,
// 666 to check with the candidates 666 and 699.
LegendScanAnswer fourRows()
{
    // Built by hand because row() can only make letters, and this one needs an outline and no
    // letter.
    LegendRow inKit = row(QStringLiteral("550"));
    inKit.symbol = LegendSymbol {
        std::nullopt, QStringLiteral("M 0 0 L 100 0 L 100 100 Z"), std::nullopt, std::nullopt
    };
    return answer({ row("310", {}, {}, QStringLiteral("A")),
        row("XY1", LegendRowMark::unknown, {}, QStringLiteral("B")),
        inKit,
        row("666", LegendRowMark::check, { "666", "699" }) });
}

// The fill colour tells pictures apart, so a test can see which of two reads a state belongs to.
QImage picture(QColor fill = Qt::white)
{
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

QStringList kitColorIds(const Project &kit)
{
    QStringList ids;
    for (const BagsRequiredRecord &record : kit->bagsRequired)
        ids << record.colorId;
    return ids;
}

// One account with the kit k1 (colour 550), its colours controller, a scripted service, an
// encoder that counts and the symbols store, and the scan over them.
class Scene {
public:
    explicit Scene(bool symbols = true)
    {
        // The account has to be open before its controller is asked for. A QVERIFY would only
        // return from the constructor and let the test run on with half a scene, hence qFatal.
        if (!account.start({ colorsKit(
                kKit, [](ProjectFields &fields) { fields.bagsRequired = { bagsOf("550") }; }) }))
            qFatal("The account did not open");
        colors = account.controllerOf(kKit);
        // The cubit gets a plain pointer to the scene's own store, which therefore has to outlive
        // it. A null pointer is how symbols are switched off.
        cubit = std::make_unique<LegendScanCubit>(LegendScanServices { colors,
                                                      account.customColors(),
                                                      account.colors(),
                                                      account.services().analytics,
                                                      symbols ? &store : nullptr },
            LegendScanEntry::colorsButton,
            std::make_unique<ScriptedLegendApi>(script),
            [this](QImage image) -> QCoro::Task<QByteArray> {
                // Counted on entry, so encodings that fail are included. The encoding itself is
                // the real one, which lets tests look at JPEG bytes and at its errors.
                ++encodes;
                co_return co_await encodeLegendPicture(std::move(image));
            });
    }

    ~Scene()
    {
        // Every scan still waiting ends, so that no read outlives the test.
        for (const auto &promise : script->pending) {
            // Promises the test has answered are skipped. The others must end, or their scans
            // would wait for ever.
            if (!promise->future().isFinished())
                reply(promise, LegendScanFailure::offline);
        }
        // The cubit goes before the event loop runs, so the offline answers just given find no
        // cubit to change. The controller is closed last.
        cubit.reset();
        QCoreApplication::processEvents();
        if (colors)
            colors->close();
    }

    // Answers the scan of that position (in the order they were sent).
    void reply(int call, const Reply &reply) { Scene::reply(script->pending.at(call), reply); }
    static void reply(const std::shared_ptr<QPromise<Reply>> &promise, const Reply &reply)
    {
        // The result must be in place before finish(), since finishing is what lets the waiting
        // scan go on and read it.
        promise->addResult(reply);
        promise->finish();
    }

    // Reads a picture of a picked photo and answers with `reply`; true once the state is the
    // step that follows.
    bool readAndReply(const Reply &reply)
    {
        // The position is taken before the read, so this also works in a scene that has already
        // sent scans.
        const int call = script->calls.size();
        cubit->photoPicked(QStringLiteral("/photos/legend.jpg"), LegendScanSource::file);
        cubit->read(picture());
        if (!QTest::qWaitFor([&] { return script->calls.size() == call + 1; }))
            return false;
        // The parameter hides the method of the same name, so the call needs this->.
        this->reply(call, reply);
        return QTest::qWaitFor(
            [&] { return !std::holds_alternative<LegendScanReading>(cubit->state()); });
    }

    // Points into the cubit's current state and is null in the other steps. It is good only until
    // the state changes, so ask for it again after each action.
    [[nodiscard]] const LegendScanChecking *checking() const
    {
        return std::get_if<LegendScanChecking>(&cubit->state());
    }
    [[nodiscard]] std::optional<LegendScanProblem> problem() const
    {
        const auto *failed = std::get_if<LegendScanFailed>(&cubit->state());
        return failed ? std::optional(failed->problem) : std::nullopt;
    }
    [[nodiscard]] QStringList events(const char *name) const
    {
        return account.events(QString::fromLatin1(name));
    }
    [[nodiscard]] QStringList scanEvents() const
    {
        // The events are grouped by name in the order of this list, not by the time they were
        // logged.
        QStringList all;
        for (const char *name : { "legend_scan_started",
                 "legend_scan_result",
                 "legend_scan_failed",
                 "legend_scan_row_fixed",
                 "legend_scan_applied",
                 "legend_scan_closed",
                 "legend_scan_undone" })
            all << events(name);
        return all;
    }

    // Members are destroyed from the last to the first, so the cubit goes before the store, the
    // script and the account it works with. Keep it last.
    test::ProjectColorsAccount account;
    std::shared_ptr<ProjectColorsController> colors;
    std::shared_ptr<ScriptedLegendApi::Script> script
        = std::make_shared<ScriptedLegendApi::Script>();
    MemorySymbolsStore store;
    int encodes = 0;
    std::unique_ptr<LegendScanCubit> cubit;
};

} // namespace

Q_DECLARE_METATYPE(Reply)
Q_DECLARE_METATYPE(std::optional<LegendScanProblem>)

// One scan from the photo to the colours added: the steps, stale answers, retries, the add
// with its undo, leaving, and what is logged and reported on the way.
class LegendScanCubitTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsAndChecks()
    {
        Scene scene;
        QCOMPARE(stepOf(scene.cubit->state()), QStringLiteral("tips"));
        scene.cubit->photoPicked(QStringLiteral("/photos/legend.jpg"), LegendScanSource::drop);
        QCOMPARE(scene.cubit->state(),
            LegendScanState(LegendScanCropping { QStringLiteral("/photos/legend.jpg") }));

        scene.cubit->read(picture(Qt::yellow));
        // The reading step is there as soon as read() returns, while the service is called only
        // once the picture is encoded. That is why the next line waits.
        QCOMPARE(scene.cubit->state(), LegendScanState(LegendScanReading { picture(Qt::yellow) }));
        QTRY_COMPARE(scene.script->calls.size(), 1);
        const auto &call = scene.script->calls.first();
        QVERIFY(call.jpeg.startsWith("\xFF\xD8"));
        QCOMPARE(call.projectId, kKit);
        // read() takes no source: the one given to photoPicked is remembered until the scan is
        // sent.
        QCOMPARE(call.source, LegendScanSource::drop);

        scene.reply(0, fourRows());
        QTRY_VERIFY(scene.checking());
        const LegendReview &review = scene.checking()->review;
        QVERIFY(!scene.checking()->adding);
        QCOMPARE(scene.checking()->image, picture(Qt::yellow));
        QCOMPARE(review.rows().size(), 4);
        QCOMPARE(review.rowAt(0)->match->colorId, QStringLiteral("310"));
        QVERIFY(review.rowAt(2)->inKit);
        QCOMPARE(scene.events("legend_scan_started"),
            QStringList { "legend_scan_started(source=drop,entry=colors_button)" });
        const QStringList result = scene.events("legend_scan_result");
        QCOMPARE(result.size(), 1);
        // The time in ms differs from run to run, so only the text before it is compared. 310 is
        // ready, 666 is to check, XY1 is unknown and 550 is in the kit, which makes the four rows.
        QVERIFY2(
            result.first().startsWith(QStringLiteral(
                "legend_scan_result(status=ok,rows=4,ready=1,to_check=1,unknown=1,in_kit=1,ms=")),
            qPrintable(result.first()));
    }

    void endsOfARead_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<std::optional<LegendScanProblem>>("problem");
        QTest::addColumn<QStringList>("events");

        // Ends before the time, as the events are compared by how they start.
        const QString result = QStringLiteral("legend_scan_result(status=%1,rows=0,ready=0,"
                                              "to_check=0,unknown=0,in_kit=0");
        // An answer that is ok but has no rows ends as a failure, yet its result is logged with
        // the status the service gave.
        QTest::newRow("ok with no rows")
            << Reply(answer({})) << std::optional(LegendScanProblem::nothingFound)
            << QStringList { result.arg("ok"), "legend_scan_failed(reason=nothing_found)" };
        QTest::newRow("too small")
            << Reply(answer({}, LegendScanStatus::tooSmall))
            << std::optional(LegendScanProblem::tooSmall)
            << QStringList { result.arg("too_small"), "legend_scan_failed(reason=too_small)" };
        // The status outweighs the rows: one row here is even ready, and the scan still ends with
        // nothing found.
        QTest::newRow("nothing found")
            << Reply(answer({ row("310") }, LegendScanStatus::nothingFound))
            << std::optional(LegendScanProblem::nothingFound)
            << QStringList { "legend_scan_result(status=nothing_found,rows=1,ready=1,to_check=0,"
                             "unknown=0,in_kit=0",
                   "legend_scan_failed(reason=nothing_found)" };
        // When the service fails there is no answer to count, so only the failure is logged and no
        // result.
        QTest::newRow("offline") << Reply(LegendScanFailure::offline)
                                 << std::optional(LegendScanProblem::offline)
                                 << QStringList { "legend_scan_failed(reason=offline)" };
        QTest::newRow("server") << Reply(LegendScanFailure::server)
                                << std::optional(LegendScanProblem::server)
                                << QStringList { "legend_scan_failed(reason=server)" };
        QTest::newRow("limit") << Reply(LegendScanFailure::limit)
                               << std::optional(LegendScanProblem::limit)
                               << QStringList { "legend_scan_failed(reason=limit)" };
        QTest::newRow("bad image")
            << Reply(LegendScanFailure::badImage) << std::optional(LegendScanProblem::badImage)
            << QStringList { "legend_scan_failed(reason=bad_image)" };
    }
    void endsOfARead()
    {
        QFETCH(Reply, reply);
        QFETCH(std::optional<LegendScanProblem>, problem);
        QFETCH(QStringList, events);

        Scene scene;
        QVERIFY(scene.readAndReply(reply));
        QCOMPARE(scene.problem(), problem);
        // The failed step keeps the picture that was read.
        QCOMPARE(std::get<LegendScanFailed>(scene.cubit->state()).image, picture());
        QStringList seen = scene.events("legend_scan_result") + scene.events("legend_scan_failed");
        // The number is compared first, so the loop cannot reach past the end of the expected
        // list.
        QCOMPARE(seen.size(), events.size());
        for (int i = 0; i < seen.size(); ++i)
            QVERIFY2(seen.at(i).startsWith(events.at(i)), qPrintable(seen.at(i)));
    }

    void aLateAnswerIsDropped_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::newRow("answer") << Reply(fourRows());
        QTest::newRow("failure") << Reply(LegendScanFailure::server);
    }
    void aLateAnswerIsDropped()
    {
        QFETCH(Reply, reply);

        Scene scene;
        scene.cubit->photoPicked(QStringLiteral("/photos/legend.jpg"), LegendScanSource::paste);
        scene.cubit->read(picture());
        QTRY_COMPARE(scene.script->calls.size(), 1);
        // Going back to the tips while the scan still waits makes the answer below a late one.
        scene.cubit->retake();
        scene.reply(0, reply);
        // Nothing should change, so there is no state to wait for. The pause gives a late answer
        // time to do harm if it were used.
        QTest::qWait(20);
        QCOMPARE(scene.cubit->state(), LegendScanState(LegendScanTips {}));
        QCOMPARE(scene.scanEvents(),
            QStringList { "legend_scan_started(source=paste,entry=colors_button)" });
    }

    void anEncodingOverlappedByAnotherReadIsDropped()
    {
        Scene scene;
        scene.cubit->photoPicked(QStringLiteral("/photos/legend.jpg"), LegendScanSource::file);
        scene.cubit->read(picture(Qt::red));
        // A new crop is read, usually before the first encoding is done. On a busy machine the
        // first may have been sent already; either way the answer to the last read is the one
        // shown.
        scene.cubit->cropAgain();
        scene.cubit->read(picture(Qt::blue));
        QTRY_VERIFY(!scene.script->calls.isEmpty());
        QTest::qWait(20);
        QVERIFY(scene.script->calls.size() <= 2);
        // Both pictures go to the encoder, even if the first is overtaken before it can be sent.
        QCOMPARE(scene.encodes, 2);
        // The last call is the blue picture's, whether one or two were sent. If the red one was
        // sent too, it is left waiting and the scene ends it.
        scene.reply(static_cast<int>(scene.script->calls.size()) - 1, fourRows());
        QTRY_VERIFY(scene.checking());
        QCOMPARE(scene.checking()->image, picture(Qt::blue));
    }

    void retryResendsTheKeptBytes()
    {
        Scene scene;
        QVERIFY(scene.readAndReply(LegendScanFailure::offline));
        // The picture was encoded once for the first try, and this number must not grow with the
        // retry.
        QCOMPARE(scene.encodes, 1);

        scene.cubit->retry();
        QVERIFY(std::holds_alternative<LegendScanReading>(scene.cubit->state()));
        // A second retry sees the reading step and does nothing.
        scene.cubit->retry();
        QTRY_COMPARE(scene.script->calls.size(), 2);
        // Leaves time for a third call to turn up if the second retry had started one.
        QTest::qWait(20);
        QCOMPARE(scene.script->calls.size(), 2);
        QCOMPARE(scene.encodes, 1);
        QCOMPARE(scene.script->calls.at(1).jpeg, scene.script->calls.at(0).jpeg);
        scene.reply(1, LegendScanFailure::limit);
        QTRY_COMPARE(scene.problem(), std::optional(LegendScanProblem::limit));

        // Cropping again and reading encodes anew.
        scene.cubit->cropAgain();
        scene.cubit->read(picture(Qt::green));
        QTRY_COMPARE(scene.script->calls.size(), 3);
        QCOMPARE(scene.encodes, 2);
        // The new picture is green and the first was white, so equal bytes would mean the kept
        // ones had been sent again.
        QVERIFY(scene.script->calls.at(2).jpeg != scene.script->calls.at(0).jpeg);
    }

    void aPictureThatCannotBeEncoded()
    {
        test::LogCapture log;
        Scene scene;
        scene.cubit->photoPicked(QStringLiteral("/photos/legend.txt"), LegendScanSource::drop);
        // A null picture goes through the real encoder, which throws. The cubit must turn that
        // into the bad image problem instead of passing it on.
        scene.cubit->read(QImage());
        QTRY_COMPARE(scene.problem(), std::optional(LegendScanProblem::badImage));
        QCOMPARE(scene.script->calls.size(), 0);
        QCOMPARE(log.count(test::LogCapture::Level::warning,
                     "Legend picture could not be encoded: PhotoEncodingException: Unreadable "
                     "picture"),
            1);
        // Nothing was kept: a retry encodes again and fails again.
        scene.cubit->retry();
        QTRY_COMPARE(scene.problem(), std::optional(LegendScanProblem::badImage));
        // The first try and the retry. Kept bytes would have left this at 1, as they do after a
        // service failure.
        QCOMPARE(scene.encodes, 2);
    }

    void addsColoursSymbolsAndUndoes()
    {
        Scene scene;
        QVERIFY(scene.readAndReply(fourRows()));
        scene.cubit->settleWithNewColor(
            1, { QStringLiteral(" xy1 "), QStringLiteral("Mint"), QColor(0x20, 0xC0, 0x90) });
        // 699 is one of the row's two candidates, so this is logged as picked and not as typed.
        scene.cubit->settle(3, QStringLiteral("699"));
        QCOMPARE(scene.events("legend_scan_row_fixed"),
            QStringList({ "legend_scan_row_fixed(mark=unknown,how=custom)",
                "legend_scan_row_fixed(mark=check,how=picked)" }));

        // The task is kept without being awaited, so that the steps below meet an add that is
        // still running.
        auto adding = scene.cubit->add();
        QVERIFY(scene.checking()->adding);
        // The review is fixed while adding, and a second add gives nothing.
        scene.cubit->toggle(0);
        QVERIFY(scene.checking()->review.rowAt(0)->ticked);
        QVERIFY(!awaitTask(scene.cubit->add()));
        const auto added = awaitTask(std::move(adding));
        QVERIFY(added);
        // 310, the new colour and 699 are added; 550 is in the kit already. The three symbols
        // belong to other rows: those of 310, the new colour and 550, as the row settled to 699
        // has none.
        QCOMPARE(added->count, 3);
        QCOMPARE(added->symbolsSaved, 3);
        // After an add that worked the flag stays on, so the review remains fixed. Only an add
        // that gave nothing turns it off again.
        QVERIFY(scene.checking()->adding);

        const QList<ColorCodeItem> custom = scene.account.customColors().customColors();
        QCOMPARE(custom.size(), 1);
        // The outer spaces are gone in the saved colour, while the outcome below still reports the
        // code as it was typed.
        QCOMPARE(custom.first().colorCode, QStringLiteral("xy1"));
        QCOMPARE(custom.first().colorName, QStringLiteral("Mint"));
        QCOMPARE(custom.first().color, QColor(0x20, 0xC0, 0x90));
        // The id is made while adding, so it has to be read back before the kit and the symbols
        // can be compared with it.
        const QString customId = custom.first().colorId;
        QTRY_COMPARE(
            kitColorIds(scene.account.kit(kKit)), QStringList({ "310", "550", "699", customId }));

        // The symbols are stored by colour id, and their numbers come from the place in the
        // legend: rows 0, 1 and 2 give 1, 2 and 3.
        const KitSymbols symbols = scene.store.stored.value(kKit);
        QCOMPARE(symbols.colorIds(), QStringList({ "310", customId, "550" }));
        QCOMPARE(symbols.find("310")->toString(), QStringLiteral("KitSymbol(1, A)"));
        QCOMPARE(symbols.find(customId)->toString(), QStringLiteral("KitSymbol(2, B)"));
        QCOMPARE(symbols.find("550")->toString(), QStringLiteral("KitSymbol(3, drawing)"));

        QCOMPARE(scene.script->reports.size(), 1);
        QCOMPARE(scene.script->reports.first().scanId, QStringLiteral("scan-1"));
        QCOMPARE(scene.script->reports.first().result, LegendOutcomeResult::added);
        // Row 0 was accepted as it was read and is not listed. The others say how each was
        // settled, or that the kit has the colour.
        QCOMPARE(test::outcomeTexts(scene.script->reports.first().rows),
            QStringList({ "LegendOutcomeRow(1,  xy1 , custom)",
                "LegendOutcomeRow(2, null, inKit)",
                "LegendOutcomeRow(3, 699, picked)" }));
        QCOMPARE(scene.events("legend_scan_applied"),
            QStringList { "legend_scan_applied(added=3,fixed=2,left_out=0,unticked=0)" });

        // Leaving after the add ends nothing more.
        scene.cubit->leave();
        QCOMPARE(scene.events("legend_scan_closed"), QStringList());
        QCOMPARE(scene.script->reports.size(), 1);

        // The undo takes the kit's colours off only: the custom colour and symbols stay.
        awaitTask(added->undo());
        // The kit's new content can arrive after the undo has returned, so this waits for it.
        QTRY_COMPARE(kitColorIds(scene.account.kit(kKit)), QStringList { "550" });
        QCOMPARE(scene.account.customColors().customColors().size(), 1);
        QCOMPARE(scene.store.stored.value(kKit).size(), 3);
        QCOMPARE(scene.events("legend_scan_undone"), QStringList { "legend_scan_undone()" });
    }

    void closingWhileAddingLetsTheAddFinish()
    {
        Scene scene;
        QVERIFY(scene.readAndReply(fourRows()));
        auto adding = scene.cubit->add();
        QVERIFY(scene.cubit->isAdding());

        // The view goes while the colours are being added.
        scene.cubit->leave();
        scene.cubit->close();
        // Closing is put off while the add runs. The cubit closes by itself once the add is done,
        // as checked further down.
        QVERIFY(!scene.cubit->isClosed());

        const auto added = awaitTask(std::move(adding));
        QVERIFY(added);
        // Nobody settled XY1 and 666, so only 310 is new. The symbols of 310 and 550 are saved;
        // the one read for XY1 has no colour to belong to and is left out.
        QCOMPARE(added->count, 1);
        QCOMPARE(added->symbolsSaved, 2);
        QCOMPARE(scene.store.stored.value(kKit).colorIds(), QStringList({ "310", "550" }));
        QCOMPARE(scene.script->reports.size(), 1);
        QCOMPARE(scene.script->reports.first().result, LegendOutcomeResult::added);
        // leave() was called during the add, and the scan must count as added only, with no second
        // ending.
        QCOMPARE(scene.events("legend_scan_closed"), QStringList());
        QVERIFY(scene.cubit->isClosed());

        // The undo has to work on a closed cubit, because the person may use it after the view has
        // gone.
        awaitTask(added->undo());
        QTRY_COMPARE(kitColorIds(scene.account.kit(kKit)), QStringList { "550" });
    }

    void addingNothingNew()
    {
        Scene scene;
        // One row in the kit with a symbol, one that will be unticked and one left open: nothing
        // remains to be added.
        QVERIFY(scene.readAndReply(answer({ row("550", {}, {}, QStringLiteral("C")),
            row("310"),
            row("?", LegendRowMark::check) })));
        scene.cubit->toggle(1);
        QSignalSpy changed(scene.cubit.get(), &LegendScanCubit::stateChanged);
        QVERIFY(!awaitTask(scene.cubit->add()));
        // The adding flag goes on and off again, one signal each.
        QCOMPARE(changed.size(), 2);
        QVERIFY(!scene.checking()->adding);
        // The row in the kit has a symbol, but it is not saved when no colour is added.
        QCOMPARE(scene.store.puts, 0);
        QCOMPARE(scene.script->reports.size(), 0);
        QCOMPARE(scene.events("legend_scan_applied"), QStringList());

        // The scan goes on: leaving it now reports "closed" with the rows.
        scene.cubit->leave();
        QCOMPARE(
            scene.events("legend_scan_closed"), QStringList { "legend_scan_closed(step=check)" });
        QCOMPARE(scene.script->reports.size(), 1);
        QCOMPARE(scene.script->reports.first().result, LegendOutcomeResult::closed);
        // This outcome has all three rows, since none of them was simply accepted. Each gives its
        // own reason for adding nothing.
        QCOMPARE(test::outcomeTexts(scene.script->reports.first().rows),
            QStringList({ "LegendOutcomeRow(0, null, inKit)",
                "LegendOutcomeRow(1, null, unticked)",
                "LegendOutcomeRow(2, null, leftOut)" }));
    }

    void leaving_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("reports");

        // The reply is only a filler here: the test sees the step "reading" and never answers the
        // scan.
        QTest::newRow("reading") << Reply() << "reading" << 0;
        QTest::newRow("failed") << Reply(LegendScanFailure::offline) << "failed" << 0;
        // A report needs rows to tell about, so only the check step sends one. Leaving the other
        // two steps is just logged.
        QTest::newRow("check") << Reply(fourRows()) << "check" << 1;
    }
    void leaving()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, step);
        QFETCH(int, reports);

        Scene scene;
        if (step == QLatin1String("reading")) {
            scene.cubit->photoPicked(QStringLiteral("/photos/legend.jpg"), LegendScanSource::file);
            scene.cubit->read(picture());
        } else {
            QVERIFY(scene.readAndReply(reply));
        }
        scene.cubit->leave();
        // The second call must do nothing. The single event and the report count below would show
        // it.
        scene.cubit->leave();
        QCOMPARE(scene.events("legend_scan_closed"),
            QStringList { QStringLiteral("legend_scan_closed(step=%1)").arg(step) });
        QCOMPARE(scene.script->reports.size(), reports);
        if (reports)
            QCOMPARE(scene.script->reports.first().result, LegendOutcomeResult::closed);
    }

    void withoutTheSymbolsStore()
    {
        Scene scene(false);
        QVERIFY(!scene.cubit->symbolsEnabled());
        QVERIFY(scene.readAndReply(fourRows()));
        // The symbols are taken off the rows as they come in, so the review has nothing to show or
        // choose, not merely nothing to save.
        for (const LegendReviewRow &row : scene.checking()->review.rows())
            QVERIFY(!row.row.symbol && !row.symbol());
        const auto added = awaitTask(scene.cubit->add());
        QVERIFY(added);
        QCOMPARE(added->count, 1);
        QCOMPARE(added->symbolsSaved, 0);
        QCOMPARE(scene.store.puts, 0);
    }

    void aFailedSymbolSaveKeepsTheColours()
    {
        test::LogCapture log;
        Scene scene;
        // Saving symbols now throws. The colours must still be added, with no symbols counted as
        // saved and the cause in a warning.
        scene.store.refuse = true;
        QVERIFY(scene.readAndReply(fourRows()));
        const auto added = awaitTask(scene.cubit->add());
        QVERIFY(added);
        QCOMPARE(added->count, 1);
        QCOMPARE(added->symbolsSaved, 0);
        QTRY_COMPARE(kitColorIds(scene.account.kit(kKit)), QStringList({ "310", "550" }));
        QCOMPARE(log.count(test::LogCapture::Level::warning,
                     "The symbols of kit k1 were not saved: disk full"),
            1);
    }

    void thousandsOfRows()
    {
        QList<LegendRow> rows;
        // Odd positions have the code 310, even ones a code of their own such as 100002, and every
        // third is marked for a check. Position 1 is a plain 310, position 3 a 310 to check.
        for (int i = 0; i < 5000; ++i)
            rows << row(QString::number(i % 2 ? 310 : 100000 + i),
                i % 3 ? std::nullopt : std::optional(LegendRowMark::check));
        Scene scene;
        QVERIFY(scene.readAndReply(answer(rows)));
        QVERIFY(scene.checking());
        QCOMPARE(scene.checking()->review.rows().size(), 5000);
        const auto added = awaitTask(scene.cubit->add());
        QVERIFY(added);
        // More than a thousand rows are matched to 310, yet the colour is added once. The rows to
        // check and the codes nobody has add nothing.
        QCOMPARE(added->count, 1);
        QTRY_COMPARE(kitColorIds(scene.account.kit(kKit)), QStringList({ "310", "550" }));
    }
};

MOSALO_TEST(LegendScanCubitTest)
#include "legend_scan_cubit_test.moc"
