/*
 * Checks that the unavailable tags repository turns down new and changed tags, lets deleting and
 * reordering finish without effect, and stays empty.
 */
#include "repos/tags/unavailable_tags_repository.h"

#include "support/await_task.h"
#include "support/test_registry.h"

#include <QSignalSpy>
#include <QTest>

using namespace mosalo;

class UnavailableTagsRepositoryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void staysEmptyWhateverIsAsked()
    {
        UnavailableTagsRepository repository;
        QSignalSpy published(&repository.tagsStream(), &ReplayingValueBase::changed);
        QVERIFY(!test::awaitTask(repository.createTag(QStringLiteral("Winter"), TagColor::red)));
        const Tag tag { QStringLiteral("t1"), QStringLiteral("Winter"), TagColor::red, {}, 1 };
        QVERIFY(!test::awaitTask(repository.updateTag(tag)));
        test::awaitTask(repository.deleteTag(QStringLiteral("t1")));
        test::awaitTask(repository.reorderTags({ QStringLiteral("t1") }));
        QVERIFY(repository.currentTags().isEmpty());
        QVERIFY(!repository.tagByLabel(QStringLiteral("Winter")));
        // The spy was connected before the first call, so zero means that none of the calls above
        // announced a list.
        QCOMPARE(published.count(), 0);
        repository.close();
        // A repeated close has to be accepted.
        repository.close();
        QVERIFY(repository.isClosed());
    }
};

MOSALO_TEST(UnavailableTagsRepositoryTest)
#include "unavailable_tags_repository_test.moc"
