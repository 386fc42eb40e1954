/*
 * Checks the names under which the project enums are stored and printed, and the ways back from a
 * name to a value. There are three lookups for a name that does not exist: fromStoredName throws,
 * findByStoredName returns an empty optional, and the builders' fromString logs an error and
 * returns a fallback. Many tests loop over enumValues, so a value added to an enum is covered by
 * them without a change here. The tests that count log lines create a LogCapture before the first
 * lookup.
 */
#include "models/project_enums.h"
#include "support/log_capture.h"
#include "support/test_registry.h"

#include <QTest>

#include <stdexcept>

using namespace mosalo;
using test::LogCapture;

class ProjectEnumsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void storesValuesUnderTheirDeclaredNamesInOrder()
    {
        // Both the spelling and the order are compared. Data that was stored under one of these
        // names could no longer be read by the strict lookup if the name changed.
        QCOMPARE(supportedStoredNames<ProjectStatusTypes>(),
            QStringList({ "wishList",
                "notReceived",
                "receivedNotStarted",
                "started",
                "onHold",
                "completedKept",
                "completedSold",
                "completedGifted",
                "abandoned" }));
        QCOMPARE(supportedStoredNames<DrillType>(),
            QStringList({ "Round",
                "Square",
                "Special",
                "CrystalRound",
                "CrystalSquare",
                "CrystalSpecial" }));
        QCOMPARE(
            supportedStoredNames<FullOrPartialDrillType>(), QStringList({ "Full", "Partial" }));
        QCOMPARE(supportedStoredNames<SizeMeasureUnit>(), QStringList({ "inch", "cm" }));
        QCOMPARE(supportedStoredNames<ColourIssueType>(), QStringList({ "missing", "notEnough" }));
        QCOMPARE(
            supportedStoredNames<ColourIssueResolution>(), QStringList({ "spares", "manual" }));
        QCOMPARE(enumValues<DrillType>().first(), DrillType::Round);
        QCOMPARE(enumValues<DrillType>().last(), DrillType::CrystalSpecial);
        // With the nine names listed above, the last value being 8 fits a numbering that starts at
        // 0 and has no gaps.
        QCOMPARE(static_cast<int>(ProjectStatusTypes::abandoned), 8);
        QCOMPARE(toStoredName(ProjectStatusTypes::wishList), QStringLiteral("wishList"));
        QCOMPARE(toStoredName(DrillType::CrystalRound), QStringLiteral("CrystalRound"));
    }

    void writesTheTextFormWithTheEnumName()
    {
        // The text form puts the enum's type name and a full stop before the stored name, so it
        // cannot be passed to the lookup by stored name as it is.
        QCOMPARE(
            toTextForm(ProjectStatusTypes::started), QStringLiteral("ProjectStatusTypes.started"));
        QCOMPARE(toTextForm(DrillType::CrystalRound), QStringLiteral("DrillType.CrystalRound"));
        QCOMPARE(toTextForm(FullOrPartialDrillType::Partial),
            QStringLiteral("FullOrPartialDrillType.Partial"));
        QCOMPARE(toTextForm(SizeMeasureUnit::cm), QStringLiteral("SizeMeasureUnit.cm"));
        QCOMPARE(
            toTextForm(ColourIssueType::notEnough), QStringLiteral("ColourIssueType.notEnough"));
        QCOMPARE(toTextForm(ColourIssueResolution::spares),
            QStringLiteral("ColourIssueResolution.spares"));
    }

    void strictLookupFindsEveryStoredName()
    {
        // Goes from value to name and back for each value, so two values that shared a name would
        // be noticed: one of them would come back as the other.
        for (const DrillType value : enumValues<DrillType>())
            QCOMPARE(fromStoredName<DrillType>(toStoredName(value)), value);
        for (const ProjectStatusTypes value : enumValues<ProjectStatusTypes>())
            QCOMPARE(fromStoredName<ProjectStatusTypes>(toStoredName(value)), value);
        QCOMPARE(fromStoredName<ColourIssueResolution>("manual"), ColourIssueResolution::manual);
    }

    void strictLookupRejectsOtherNamesNamingTheValueAndTheSupportedNames()
    {
        try {
            (void)fromStoredName<DrillType>("round");
            // Reached only when the lookup accepted the name. Stored names are case-sensitive, so
            // "round" is not "Round".
            QFAIL("a lower-case name must not be accepted");
        } catch (const std::invalid_argument &error) {
            // The message has to name the rejected text in backquotes and list the accepted names
            // in declared order, so that bad stored data can be found from the message alone.
            const QString message = QString::fromUtf8(error.what());
            QVERIFY2(message.contains("`round`"), qPrintable(message));
            QVERIFY2(message.contains("Round, Square, Special, CrystalRound, CrystalSquare, "
                                      "CrystalSpecial"),
                qPrintable(message));
        }
        QVERIFY_THROWS_EXCEPTION(
            std::invalid_argument, (void)fromStoredName<SizeMeasureUnit>("mm"));
        // A null text is treated like any other unknown name and does not yield a default status.
        QVERIFY_THROWS_EXCEPTION(
            std::invalid_argument, (void)fromStoredName<ProjectStatusTypes>(QString()));
        // The same unknown name as above, but this lookup reports it by an empty optional and does
        // not throw.
        QCOMPARE(findByStoredName<SizeMeasureUnit>("mm"), std::nullopt);
    }

    void lenientLookupIsCaseSensitiveAndLogsItsFallback()
    {
        LogCapture capture;
        // The text differs from a valid name only by its case, yet the result is the fallback
        // Square and not Round.
        QCOMPARE(DrillTypeBuilder::fromString("round"), DrillType::Square);
        QCOMPARE(capture.lines(LogCapture::Level::error).size(), 1);
        QVERIFY(capture.lines(LogCapture::Level::error).first().contains("round"));
        // Drops the error recorded above, so that the check for an empty log below speaks only of
        // the lookup that succeeds.
        capture.clear();
        QCOMPARE(DrillTypeBuilder::fromString("Round"), DrillType::Round);
        QVERIFY(capture.allLines().isEmpty());
    }

    void lenientLookupFallsBack_data()
    {
        // Selects the builder in the test body. The builders return different enum types, so the
        // rows hold the results as stored names.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("status") << "status"
                                << "done"
                                << "notReceived";
        QTest::newRow("drill type") << "drill"
                                    << "Hexagon"
                                    << "Square";
        // The fallback here has the name that the text resembles. Only the error line counted in
        // the test body shows that "full" was not accepted as "Full".
        QTest::newRow("coverage") << "coverage"
                                  << "full"
                                  << "Full";
        // An empty text takes the same path as an unknown one, with a log line and the fallback
        // inch.
        QTest::newRow("unit, empty text") << "unit"
                                          << ""
                                          << "inch";
        QTest::newRow("unit, mm") << "unit"
                                  << "mm"
                                  << "inch";
    }
    void lenientLookupFallsBack()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        LogCapture capture;
        QString result;
        // Turning each result into its stored name gives one type to compare. The last branch
        // takes every kind that is not named before it, so a new kind needs a branch of its own.
        if (kind == "status")
            result = toStoredName(ProjectStatusTypeBuilder::fromString(text));
        else if (kind == "drill")
            result = toStoredName(DrillTypeBuilder::fromString(text));
        else if (kind == "coverage")
            result = toStoredName(FullOrPartialDrillTypeBuilder::fromString(text));
        else
            result = toStoredName(SizeMeasureBuilder::fromString(text));
        QCOMPARE(result, expected);
        // Exactly one error line is expected, which tells a fallback from a match.
        QCOMPARE(capture.lines(LogCapture::Level::error).size(), 1);
    }

    void lenientLookupReadsBackEveryRawValueWithoutLogging()
    {
        // One capture spans all four loops, so a fallback in any of them leaves a line for the
        // check at the end.
        LogCapture capture;
        for (const auto value : enumValues<ProjectStatusTypes>()) {
            QCOMPARE(ProjectStatusTypeBuilder::fromString(
                         ProjectStatusTypeBuilder::rawStringValue(value)),
                value);
        }
        for (const auto value : enumValues<DrillType>())
            QCOMPARE(DrillTypeBuilder::fromString(DrillTypeBuilder::rawStringValue(value)), value);
        for (const auto value : enumValues<FullOrPartialDrillType>()) {
            QCOMPARE(FullOrPartialDrillTypeBuilder::fromString(
                         FullOrPartialDrillTypeBuilder::rawStringValue(value)),
                value);
        }
        for (const auto value : enumValues<SizeMeasureUnit>())
            QCOMPARE(
                SizeMeasureBuilder::fromString(SizeMeasureBuilder::rawStringValue(value)), value);
        // A value that is itself the fallback, such as Square, would come back right even if its
        // lookup failed. The empty log rules that out.
        QVERIFY2(capture.allLines().isEmpty(), qPrintable(capture.allLines().join('\n')));
    }

    void rawStringValueIsTheTextFormAfterTheFirstFullStop()
    {
        for (const auto value : enumValues<ProjectStatusTypes>()) {
            // For ProjectStatusTypes.started the full stop is at index 18, and the text from index
            // 19 on is "started".
            const QString text = toTextForm(value);
            QCOMPARE(
                ProjectStatusTypeBuilder::rawStringValue(value), text.mid(text.indexOf('.') + 1));
        }
        QCOMPARE(DrillTypeBuilder::rawStringValue(DrillType::CrystalSpecial),
            QStringLiteral("CrystalSpecial"));
    }

    void endedStatusesAreTheCompletedOnesAndAbandoned()
    {
        QStringList ended;
        for (const auto value : enumValues<ProjectStatusTypes>()) {
            if (ProjectStatusTypeBuilder::isEnded(value))
                ended << toStoredName(value);
        }
        // The loop collects the values in declared order, so this compares the whole set and
        // leaves no room for a further status that counts as ended.
        QCOMPARE(ended,
            QStringList({ "completedKept", "completedSold", "completedGifted", "abandoned" }));
        QVERIFY(!ProjectStatusTypeBuilder::isEnded(ProjectStatusTypes::onHold));
        QVERIFY(ProjectStatusTypeBuilder::isEnded(ProjectStatusTypes::abandoned));
    }

    void drillTypesHaveDisplayTitles()
    {
        QCOMPARE(DrillTypeBuilder::readableString(DrillType::CrystalSquare),
            QStringLiteral("Crystal Square"));
        QCOMPARE(DrillTypeBuilder::readableString(DrillType::Round), QStringLiteral("Round"));
        // One title for each of the six drill types in the list of stored names.
        QCOMPARE(DrillTypeBuilder::titlesMapping().size(), 6);
        QCOMPARE(DrillTypeBuilder::titlesMapping().value(DrillType::CrystalSpecial),
            QStringLiteral("Crystal Special"));
        // 42 is outside the declared values. Such a value gets a placeholder title and raises no
        // error.
        QCOMPARE(DrillTypeBuilder::readableString(static_cast<DrillType>(42)),
            QStringLiteral("UNKNOWN"));
    }
};

MOSALO_TEST(ProjectEnumsTest)
#include "project_enums_test.moc"
