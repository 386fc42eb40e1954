// The sort types' names and picker texts, and the date order the sorted lists share.
#include "l10n/texts/projects_texts.h"
#include "pages/projects/project_sort_type.h"
#include "support/test_registry.h"

#include <QTest>

using namespace mosalo;
namespace Sort = ProjectSortTypeExtension;

// Lets the enum and the optional date be cells of QTest's data tables, which hold their values by
// meta-type.
Q_DECLARE_METATYPE(mosalo::ProjectSortType)
Q_DECLARE_METATYPE(std::optional<QDateTime>)

class ProjectSortTypeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void namesAndPickerTexts_data()
    {
        QTest::addColumn<ProjectSortType>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("category");
        // Adds one row whose tag is also the expected stored name, so a failure report names the
        // sort type at fault. The texts go through fromUtf8 because the two name sorts have arrows
        // in their titles.
        const auto row = [](ProjectSortType type,
                             const char *name,
                             const char *title,
                             const char *subtitle,
                             const char *category) {
            QTest::newRow(name) << type << QString::fromUtf8(name) << QString::fromUtf8(title)
                                << QString::fromUtf8(subtitle) << QString::fromUtf8(category);
        };
        row(ProjectSortType::activeFirst,
            "activeFirst",
            "Active First",
            "Started and On Hold projects first",
            "By Status");
        row(ProjectSortType::defaultOrder,
            "defaultOrder",
            "Default Order",
            "Ordered first, Completed last",
            "By Status");
        row(ProjectSortType::completedFirst,
            "completedFirst",
            "Completed First",
            "Completed projects first",
            "By Status");
        row(ProjectSortType::recentlyStarted,
            "recentlyStarted",
            "Recently Started",
            "Most recently started at top",
            "By Date");
        row(ProjectSortType::recentlyOrdered,
            "recentlyOrdered",
            "Recently Ordered",
            "Most recently ordered at top",
            "By Date");
        row(ProjectSortType::recentlyFinished,
            "recentlyFinished",
            "Recently Finished",
            "Most recently finished at top",
            "By Date");
        // The arrow is part of the expected title, so a plain "A-Z" would not match.
        row(ProjectSortType::nameAZ, "nameAZ", "Name (A → Z)", "Alphabetical order", "By Name");
        row(ProjectSortType::nameZA,
            "nameZA",
            "Name (Z → A)",
            "Reverse alphabetical order",
            "By Name");
        row(ProjectSortType::highestRating,
            "highestRating",
            "Highest Rating",
            "Best rated projects first",
            "By Other");
        row(ProjectSortType::mostTimeSpent,
            "mostTimeSpent",
            "Most Time Spent",
            "Projects with most hours logged",
            "By Other");
    }

    // Checks one sort type per row, from its stored name through its English texts to its section
    // title.
    void namesAndPickerTexts()
    {
        QFETCH(ProjectSortType, type);
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(QString, category);
        // The name has to survive a round trip: nameAZ gives "nameAZ", its text form is
        // "ProjectSortType.nameAZ", and reading "nameAZ" back gives nameAZ again. Renaming one
        // would make a sort stored under the old name unreadable.
        QCOMPARE(Sort::name(type), name);
        QCOMPARE(Sort::textForm(type), "ProjectSortType." + name);
        QCOMPARE(Sort::fromStorageString(name), type);
        const auto english = lookupAppLocalizations<ProjectsTexts>("en");
        QCOMPARE(Sort::localizedTitle(type, *english), title);
        QCOMPARE(Sort::localizedSubtitle(type, *english), subtitle);
        QCOMPARE(Sort::localizedCategory(type, *english), category);
        // The section titles of the sorted lists are the English titles in every language.
        if (!Sort::usesSections(type))
            QCOMPARE(Sort::sectionTitle(type), title);
        // German is only checked for being present, so its wording can change without touching
        // this table.
        const auto german = lookupAppLocalizations<ProjectsTexts>("de");
        QVERIFY(!Sort::localizedTitle(type, *german).isEmpty());
    }

    void datesNewestFirstMissingLast_data()
    {
        QTest::addColumn<std::optional<QDateTime>>("a");
        QTest::addColumn<std::optional<QDateTime>>("b");
        QTest::addColumn<int>("order");
        // The two dates lie one second apart, so a comparison by calendar day alone would call
        // them equal and fail the rows below.
        const QDateTime early(QDate(2024, 1, 1), QTime(0, 0));
        const QDateTime late = early.addSecs(1);
        // The expected order is that of a sort comparison: -1 puts a before b, 1 puts it after, 0
        // leaves them level. A missing date goes last on whichever side it stands, hence 1 when a
        // is missing and -1 when b is.
        QTest::newRow("both missing")
            << std::optional<QDateTime>() << std::optional<QDateTime>() << 0;
        QTest::newRow("first missing") << std::optional<QDateTime>() << std::optional(early) << 1;
        QTest::newRow("second missing") << std::optional(early) << std::optional<QDateTime>() << -1;
        QTest::newRow("later first") << std::optional(late) << std::optional(early) << -1;
        QTest::newRow("earlier second") << std::optional(early) << std::optional(late) << 1;
        // toUTC keeps the instant and changes only how it is expressed, so the result must be 0
        // even where the clock readings differ.
        QTest::newRow("same instant, other zone")
            << std::optional(early) << std::optional(early.toUTC()) << 0;
    }

    void datesNewestFirstMissingLast()
    {
        QFETCH(std::optional<QDateTime>, a);
        QFETCH(std::optional<QDateTime>, b);
        QFETCH(int, order);
        // Compares the exact number and not just its sign, so the function has to return -1, 0 or
        // 1.
        QCOMPARE(Sort::compareDatesDescending(a, b), order);
    }
};

MOSALO_TEST(ProjectSortTypeTest)
#include "project_sort_type_test.moc"
