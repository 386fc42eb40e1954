/*
 * Checks syncNoticesBetween, which compares two SyncStatus values and returns the notices that the
 * second one adds, and then draws three notice texts for screenshots. A data row gives the status
 * before, the status after and the expected notices as strings. The test function turns the
 * returned notices into the same kind of strings and compares the two lists whole, so order and
 * count matter as much as kind. The screenshot part leaves the comparison out and hands localized
 * texts straight to a snack-bar host.
 */
#include "desktop/shell/sync_notices.h"

#include "l10n/app_localizations.h"
#include "support/screen_fixture.h"
#include "support/screenshots.h"
#include "support/test_registry.h"
#include "widgets/snack_bar.h"

#include <QTest>

using namespace mosalo;

namespace {

// The id alone varies, as it is the one field of a refused upload that described() prints.
RefusedUpload refused(const QString &id)
{
    return { QStringLiteral("projects"), id, QStringLiteral("too large") };
}

// "uploadFailed", "rowsLeftOut 3", "changeTooLarge k1", … in order.
QStringList described(const std::vector<SyncNotice> &notices)
{
    QStringList lines;
    for (const SyncNotice &notice : notices) {
        // A kind without a case here would add no line, so a row expecting it would fail on the
        // length of the list.
        switch (notice.kind) {
        case SyncNotice::Kind::uploadFailed:
            lines.append(QStringLiteral("uploadFailed"));
            break;
        case SyncNotice::Kind::downloadFailed:
            lines.append(QStringLiteral("downloadFailed"));
            break;
        case SyncNotice::Kind::rowsLeftOut:
            lines.append(QStringLiteral("rowsLeftOut %1").arg(notice.rowsLeftOut));
            break;
        case SyncNotice::Kind::changeTooLarge:
            lines.append(QStringLiteral("changeTooLarge ") + notice.refused.id);
            break;
        }
    }
    return lines;
}

} // namespace

// Lets addColumn and QFETCH carry a SyncStatus. The macro specializes a template in the global
// namespace, so it stands outside the others and spells out mosalo.
Q_DECLARE_METATYPE(mosalo::SyncStatus)

class SyncNoticesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tellsWhatIsNewInTheStatus_data()
    {
        QTest::addColumn<SyncStatus>("before");
        QTest::addColumn<SyncStatus>("after");
        QTest::addColumn<QStringList>("notices");

        const SyncStatus quiet;
        SyncStatus uploadFailing;
        uploadFailing.uploadError = QStringLiteral("sync/upload responded 503: later");
        // The error text changes but an error was already there, so the row from uploadFailing to
        // this status expects no notice.
        SyncStatus stillFailing = uploadFailing;
        stillFailing.uploadError = QStringLiteral("sync/upload failed: connection refused");
        // Keeps the upload error of its source: seen from uploadFailing the download alone is new,
        // seen from quiet both are.
        SyncStatus bothFailing = uploadFailing;
        bothFailing.downloadError = QStringLiteral("the stream ended");
        SyncStatus oneLeftOut;
        oneLeftOut.setAsideRows = 1;
        SyncStatus threeLeftOut;
        threeLeftOut.setAsideRows = 3;
        SyncStatus oneRefused;
        oneRefused.refusedUploadCount = 1;
        oneRefused.refusedUploads = { refused("a") };
        SyncStatus threeRefused;
        // From oneRefused the count rises from 1 to 3, so the last two entries are told and "a" is
        // not repeated.
        threeRefused.refusedUploadCount = 3;
        threeRefused.refusedUploads = { refused("a"), refused("b"), refused("c") };
        // Only the latest refused changes are kept: those are told.
        SyncStatus manyRefused;
        manyRefused.refusedUploadCount = 40;
        manyRefused.refusedUploads = { refused("38"), refused("39") };

        QTest::newRow("nothing new") << quiet << quiet << QStringList {};
        QTest::newRow("the upload fails")
            << quiet << uploadFailing << QStringList { "uploadFailed" };
        QTest::newRow("the upload fails again, told once")
            << uploadFailing << stillFailing << QStringList {};
        QTest::newRow("the download fails too")
            << uploadFailing << bothFailing << QStringList { "downloadFailed" };
        QTest::newRow("both fail at once")
            << quiet << bothFailing << QStringList { "uploadFailed", "downloadFailed" };
        QTest::newRow("the upload works again") << uploadFailing << quiet << QStringList {};
        QTest::newRow("rows left out") << quiet << threeLeftOut << QStringList { "rowsLeftOut 3" };
        // The notice carries the new total, 3, not the difference of 2.
        QTest::newRow("more rows left out")
            << oneLeftOut << threeLeftOut << QStringList { "rowsLeftOut 3" };
        QTest::newRow("fewer rows left out") << threeLeftOut << oneLeftOut << QStringList {};
        QTest::newRow("changes refused since")
            << oneRefused << threeRefused << QStringList { "changeTooLarge b", "changeTooLarge c" };
        QTest::newRow("more refused than kept")
            << quiet << manyRefused << QStringList { "changeTooLarge 38", "changeTooLarge 39" };
    }

    void tellsWhatIsNewInTheStatus()
    {
        QFETCH(SyncStatus, before);
        QFETCH(SyncStatus, after);
        QFETCH(QStringList, notices);
        QCOMPARE(described(syncNoticesBetween(before, after)), notices);
    }
};

MOSALO_TEST(SyncNoticesTest)

namespace {

// The longest notices as the window shows them.
void showSyncNoticeScenes(test::ScreenshotScene &scene)
{
    QWidget *window = scene.screen().window();
    // The window owns the host, so without the delete at the end it would stay there after the
    // last picture.
    auto *host = new SnackBarHost(window);
    const AppLocalizations &l10n = AppLocalizations::of(window);
    const std::pair<QString, QString> shown[] = {
        { QStringLiteral("upload_failed"), l10n.syncUploadFailed() },
        { QStringLiteral("kit_too_large"), l10n.syncProjectTooLarge("Harbour Lights at Dusk") },
        { QStringLiteral("rows_left_out"), l10n.syncRowsLeftOut(3) },
    };
    for (const auto &[name, text] : shown) {
        host->showMessage({ text, SyncNotices::kDuration });
        scene.save(window, QStringLiteral("sync_notice_") + name);
    }
    delete host;
}

} // namespace

MOSALO_SCREENSHOT_SCENE(SyncNotices, showSyncNoticeScenes)
#include "sync_notices_test.moc"
