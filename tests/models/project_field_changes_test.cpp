#include "models/project_field_changes.h"
#include "support/test_registry.h"

#include <QTest>

using namespace mosalo;

namespace {

Project kitNamed(const QString &name)
{
    Project kit = Project::createEmptyProject(ProjectStatusTypes::started);
    kit.edit().documentID = QStringLiteral("kit");
    kit.edit().projectName = name;
    kit.edit().obtainedFrom = QStringLiteral("Shop");
    kit.edit().rating = 2;
    kit.edit().tags = { QStringLiteral("t1") };
    kit.edit().dateStarted = QDateTime(QDate(2025, 3, 1), QTime(10, 0));
    return kit;
}

} // namespace

class ProjectFieldChangesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Only the fields that differ between `before` and `after` are taken; every other field of
    // the kit stays as it is, also one that `before` shows differently.
    void takesOnlyTheChangedFields()
    {
        const Project before = kitNamed(QStringLiteral("Opened"));
        Project after = before;
        after.edit().rating = 4.5;
        after.edit().tags = { QStringLiteral("t1"), QStringLiteral("t2") };
        after.edit().notes.reset();

        Project kit = kitNamed(QStringLiteral("Renamed elsewhere"));
        kit.edit().documentID = QStringLiteral("stored");
        kit.edit().obtainedFrom = QStringLiteral("Other shop");
        kit.edit().notes = QStringLiteral("Stored notes");
        kit.edit().progressImages = { ProgressImageRecord {
            QStringLiteral("p1"), QStringLiteral("Day 1"), std::nullopt } };

        const Project merged = withChangedFields(kit, before, after);
        QCOMPARE(merged->documentID, std::optional(QStringLiteral("stored")));
        QCOMPARE(merged->projectName, std::optional(QStringLiteral("Renamed elsewhere")));
        QCOMPARE(merged->obtainedFrom, std::optional(QStringLiteral("Other shop")));
        QCOMPARE(merged->rating, 4.5);
        QCOMPARE(merged->tags, (QStringList { "t1", "t2" }));
        // `before` and `after` agree on the notes (none): the stored notes stay.
        QCOMPARE(merged->notes, std::optional(QStringLiteral("Stored notes")));
        QCOMPARE(merged->progressImages.size(), 1);
    }

    // A date built again for the same instant is no change; another instant is.
    void aDateAtTheSameInstantIsNoChange()
    {
        const Project before = kitNamed(QStringLiteral("Opened"));
        Project after = before;
        after.edit().dateStarted
            = QDateTime::fromMSecsSinceEpoch(before->dateStarted->toMSecsSinceEpoch());
        Project kit = before;
        kit.edit().dateStarted = QDateTime(QDate(2025, 4, 1), QTime(8, 0));
        QCOMPARE(withChangedFields(kit, before, after)->dateStarted, kit->dateStarted);

        after.edit().dateStarted = before->dateStarted->addDays(1);
        QCOMPARE(withChangedFields(kit, before, after)->dateStarted, after->dateStarted);
    }
};

MOSALO_TEST(ProjectFieldChangesTest)
#include "project_field_changes_test.moc"
