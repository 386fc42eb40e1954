/*
 * Drives the kit form's model without widgets: a typical test stores kits, opens an editor,
 * changes texts, status or cover, saves, and then checks the stored row, the recorded events and
 * the photo files. The fixture is new for each test, and its start() comes before an editor is
 * opened; photos a kit refers to are stored before that. Changes from "elsewhere" reach the store
 * through the repository or by plain SQL while a form is open, which shows what a save keeps and
 * what it overwrites. Uploads and releases run asynchronously, so results are awaited or polled,
 * and "nothing happened" is checked after a short wait.
 */
#include "pages/projects/project_editor_controller.h"

#include "project_editor_fixture.h"
#include "support/log_capture.h"
#include "support/metatypes.h"
#include "support/test_registry.h"
#include "utils/overloaded.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <cmath>
#include <memory>

using namespace mosalo;
using test::awaitTask;
using test::kitWith;

// These let the types be columns of the data tables and be read back from the QVariants that a
// QSignalSpy collects.
Q_DECLARE_METATYPE(mosalo::ProjectTextField)
Q_DECLARE_METATYPE(mosalo::ProjectStatusTypes)
Q_DECLARE_METATYPE(mosalo::CoverUploadFailure)
Q_DECLARE_METATYPE(std::optional<mosalo::PictureDimensions>)
Q_DECLARE_METATYPE(QList<mosalo::BagsRequiredRecord>)

namespace {

// Reads the number behind a form field from a kit, so that one table can cover many fields. An
// empty result means either that the kit has no value or that the field holds no number.
std::optional<double> numberOf(const Project &kit, ProjectTextField field)
{
    switch (field) {
    case ProjectTextField::width:
        // A kit without dimensions and one with only the other side set both give an empty result.
        return kit->dimensions ? kit->dimensions->width : std::nullopt;
    case ProjectTextField::height:
        return kit->dimensions ? kit->dimensions->height : std::nullopt;
    case ProjectTextField::numberOfColors:
        return kit->numberOfColors;
    case ProjectTextField::numberOfDrills:
        return kit->numberOfDrills;
    case ProjectTextField::cost:
        return kit->cost;
    case ProjectTextField::shippingCost:
        return kit->shippingCost;
    case ProjectTextField::taxCost:
        return kit->taxCost;
    case ProjectTextField::soldPrice:
        return kit->priceSold;
    default:
        return std::nullopt;
    }
}

QString outcomeName(const ProjectSaveOutcome &outcome)
{
    // There is no catch-all case, so a new kind of outcome does not compile until it gets a name
    // here.
    return std::visit(
        overloaded {
            [](const ProjectSaveValidationFailed &) { return QStringLiteral("invalid"); },
            [](const ProjectSaveInsertFailed &) { return QStringLiteral("insertFailed"); },
            [](const ProjectSaveUpdateFailed &) { return QStringLiteral("updateFailed"); },
            [](const ProjectSaveKitGone &) { return QStringLiteral("kitGone"); },
            [](const ProjectSaveInserted &) { return QStringLiteral("inserted"); },
            [](const ProjectSaveUpdated &) { return QStringLiteral("updated"); },
        },
        outcome);
}

// For tests that need the details of an update. With another outcome it logs that outcome's name
// and returns a default value, so the warning tells why the comparison after it went wrong.
ProjectSaveUpdated updatedOf(const ProjectSaveOutcome &outcome)
{
    if (const auto *updated = std::get_if<ProjectSaveUpdated>(&outcome))
        return *updated;
    qWarning("The save gave %s", qPrintable(outcomeName(outcome)));
    return {};
}

BagsRequiredRecord bags(DrillType type, const QString &color, double count)
{
    return BagsRequiredRecord { type, color, count };
}

} // namespace

// The kit form's model over a real account: the kits repository on a temporary synchronised
// database, covers uploaded to and released from the stand-in's photo storage.
class ProjectEditorControllerTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::ProjectEditorFixture> fixture_;

    test::ProjectEditorFixture &f() { return *fixture_; }

    // An entry carries its parameters in brackets when it has some, as in
    // kit_photo_cropped(from=editor), so a test can compare the whole text or just count.
    QStringList events(const QString &name) { return f().account().events(name); }

    static ProjectSaveOutcome save(ProjectEditorController &editor)
    {
        // Waits for the outcome, so the lines after a save can read the store at once.
        return awaitTask(editor.save());
    }

private Q_SLOTS:
    void init()
    {
        fixture_ = std::make_unique<test::ProjectEditorFixture>();
        QVERIFY(fixture_->isListening());
    }

    void cleanup() { fixture_.reset(); }

    // ---- Opening ----

    void showsTheStoredNumbersAsTexts_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<ProjectTextField>("field");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole width") << "en" << ProjectTextField::width << 40.0 << "40";
        QTest::newRow("whole width, German") << "de" << ProjectTextField::width << 40.0 << "40";
        QTest::newRow("height with a fraction")
            << "en" << ProjectTextField::height << 12.5 << "12.5";
        QTest::newRow("height with a fraction, German")
            << "de" << ProjectTextField::height << 12.5 << "12,5";
        // 0.1 has no exact binary form; the text must be the shortest one that reads back as the
        // same double, not a long tail of digits.
        QTest::newRow("cost shortest round trip") << "en" << ProjectTextField::cost << 0.1 << "0.1";
        QTest::newRow("cost never grouped")
            << "en" << ProjectTextField::cost << 12345.5 << "12345.5";
        QTest::newRow("cost never grouped, German")
            << "de" << ProjectTextField::cost << 12345.5 << "12345,5";
        // Numbers of this size and the tiny one below are often printed with an exponent; the form
        // must write out all the digits.
        QTest::newRow("huge cost written out")
            << "en" << ProjectTextField::cost << 1e21 << "1000000000000000000000";
        QTest::newRow("tiny tax written out")
            << "en" << ProjectTextField::taxCost << 1e-7 << "0.0000001";
        QTest::newRow("sold price, French")
            << "fr" << ProjectTextField::soldPrice << 19.99 << "19,99";
        QTest::newRow("colours without a fraction")
            << "en" << ProjectTextField::numberOfColors << 40.0 << "40";
        QTest::newRow("colours never grouped")
            << "en" << ProjectTextField::numberOfColors << 1234.0 << "1234";
        // 1234.567 is cut to 1234.57. Unlike whole drills it is not grouped: "1,234.57" would hold
        // two different separators, which the validation refuses.
        QTest::newRow("drills with two decimals at most")
            << "en" << ProjectTextField::numberOfDrills << 1234.567 << "1234.57";
        QTest::newRow("drills with two decimals at most, German")
            << "de" << ProjectTextField::numberOfDrills << 1234.567 << "1234,57";
        QTest::newRow("whole drills grouped")
            << "en" << ProjectTextField::numberOfDrills << 12345.0 << "12,345";
        QTest::newRow("whole drills grouped, German")
            << "de" << ProjectTextField::numberOfDrills << 12345.0 << "12.345";
        // French groups with the narrow no-break space U+202F and Ukrainian with the no-break
        // space U+00A0, so neither text equals one typed with plain spaces.
        QTest::newRow("whole drills grouped, French")
            << "fr" << ProjectTextField::numberOfDrills << 1234567.0 << "1\u202F234\u202F567";
        QTest::newRow("whole drills grouped, Ukrainian")
            << "uk" << ProjectTextField::numberOfDrills << 12345.0 << "12\u00A0345";
    }

    void showsTheStoredNumbersAsTexts()
    {
        QFETCH(QString, language);
        QFETCH(ProjectTextField, field);
        QFETCH(double, value);
        QFETCH(QString, text);
        Project kit = kitWith("k", [&](ProjectFields &k) {
            // Both sides get a value first, since a size with one side missing is saved as no size
            // and the number under test would be lost with it.
            k.dimensions = PictureDimensions { 30.0, 20.0, SizeMeasureUnit::cm };
            switch (field) {
            case ProjectTextField::width:
                k.dimensions->width = value;
                break;
            case ProjectTextField::height:
                k.dimensions->height = value;
                break;
            case ProjectTextField::numberOfColors:
                k.numberOfColors = value;
                break;
            case ProjectTextField::numberOfDrills:
                k.numberOfDrills = value;
                break;
            case ProjectTextField::cost:
                k.cost = value;
                break;
            case ProjectTextField::shippingCost:
                k.shippingCost = value;
                break;
            case ProjectTextField::taxCost:
                k.taxCost = value;
                break;
            // Stands for the sold price. A table row for another field needs its own case above,
            // or its value would land in priceSold.
            default:
                k.priceSold = value;
            }
        });
        QVERIFY(f().start({ kit }));
        const auto editor = f().editorWritingNumbers(QLocale(language), kit);
        QCOMPARE(editor->textOf(field), text);
        QCOMPARE(editor->textOf(ProjectTextField::projectName), QStringLiteral("Kit k"));
        // A value that the kit does not have is shown as an empty text.
        QCOMPARE(editor->textOf(ProjectTextField::artistName), QString());
        // The text reads back as the number shown (drills and colours keep two decimals).
        QVERIFY(!ProjectEditorController::validateField(field, editor->textOf(field)));
        // Drills of 1234.567 come back as round(123456.7) / 100 = 1234.57, while a cost or a width
        // must come back unchanged.
        const double shown
            = field == ProjectTextField::numberOfDrills || field == ProjectTextField::numberOfColors
            ? std::round(value * 100) / 100
            : value;
        // Closes the circle from stored number to text and back to a number, without the user
        // having typed anything.
        QCOMPARE(numberOf(editor->buildProject(), field), std::optional(shown));
    }

    void opensStoredAndNewKits()
    {
        const QDateTime old(QDate(2024, 3, 1), QTime(0, 0));
        // A status and a date that do not belong together: started, yet with an abandon date.
        const Project started = kitWith("s", [&](ProjectFields &k) { k.dateAbandoned = old; });
        const Project abandoned = kitWith("a", [&](ProjectFields &k) {
            k.status = ProjectStatusTypes::abandoned;
            k.dateAbandoned = old;
        });
        QVERIFY(f().start({ started, abandoned }));

        // An abandon date is only kept while the kit is abandoned.
        QCOMPARE(f().editorOf("s")->edited()->dateAbandoned, std::nullopt);
        QCOMPARE(f().editorOf("a")->edited()->dateAbandoned, std::optional(old));

        // The second argument opens the form for the wishlist; without it a new kit begins as not
        // received, as checked below.
        const auto newWish = f().editor(std::nullopt, true);
        QCOMPARE(newWish->edited()->status, ProjectStatusTypes::wishList);
        // The status already says wishList while the flag is still false. The save brings the flag
        // in line with the status, as editSaveIsRecordedByWhereTheKitWas shows.
        QVERIFY(!newWish->edited()->isWishList);
        // The details section is hidden for a new wish but shown for a stored one, so the status
        // alone does not decide it.
        QVERIFY(!newWish->showsProjectDetailsSection());
        QVERIFY(!newWish->syncedProjectIsPresent());
        // Comparing the names instead of the values makes a failure readable in the test's output.
        QCOMPARE(toString(newWish->imageEditState().value()),
            toString(ProjectImageEditState::imageNotSet));
        QCOMPARE(f().editor(std::nullopt)->edited()->status, ProjectStatusTypes::notReceived);

        const Project storedWish = kitWith("w", [](ProjectFields &k) {
            k.status = ProjectStatusTypes::wishList;
            k.isWishList = true;
        });
        QVERIFY(f().editor(storedWish)->showsProjectDetailsSection());
    }

    void changeStatusDatesAnAbandonOnlyOnce()
    {
        QVERIFY(f().start({ kitWith("k") }));
        const auto editor = f().editorOf("k");
        editor->changeStatus(ProjectStatusTypes::abandoned);
        const auto first = editor->edited()->dateAbandoned;
        QVERIFY(first);
        // The date is kept as a day, so its time part is midnight.
        QCOMPARE(first->time(), QTime(0, 0));
        QVERIFY(editor->isOrWasAbandoned());

        // Puts an older date into the form, so that a second abandon has something it could
        // overwrite.
        Project earlier = editor->edited();
        earlier.edit().dateAbandoned = QDateTime(QDate(2020, 1, 2), QTime(0, 0));
        editor->updateEditedProject(earlier);
        editor->changeStatus(ProjectStatusTypes::abandoned);
        // The date of 2020 is kept: changeStatus sets a date only where there is none.
        QCOMPARE(editor->edited()->dateAbandoned, earlier->dateAbandoned);
    }

    // ---- Texts ----

    void typedAndFilledTextsAreAnnouncedOnce()
    {
        QVERIFY(f().start());
        const auto editor = f().editor(std::nullopt);
        QSignalSpy changed(editor.get(), &ProjectEditorController::textChanged);
        QSignalSpy filled(editor.get(), &ProjectEditorController::textFilled);

        editor->setText(ProjectTextField::artistName, "Ann");
        // The same text again is no change and must not be announced.
        editor->setText(ProjectTextField::artistName, "Ann");
        QCOMPARE(changed.count(), 1);
        QCOMPARE(toString(changed.at(0).at(0).value<ProjectTextField>()),
            toString(ProjectTextField::artistName));
        QCOMPARE(editor->textOf(ProjectTextField::artistName), QStringLiteral("Ann"));

        // Filling in a text that is already there leaves textChanged silent but still announces
        // textFilled, so a listener to fills hears of each one.
        editor->fillText(ProjectTextField::artistName, "Ann");
        QCOMPARE(changed.count(), 1);
        QCOMPARE(filled.count(), 1);

        // A fill that does change the text announces both signals, which brings each count to 2.
        editor->fillText(ProjectTextField::obtainedFrom, "Shop");
        QCOMPARE(changed.count(), 2);
        QCOMPARE(filled.count(), 2);
        QCOMPARE(toString(filled.at(1).at(0).value<ProjectTextField>()),
            toString(ProjectTextField::obtainedFrom));
    }

    void totalFollowsTheMoneyFieldsOnly()
    {
        QVERIFY(f().start());
        const auto editor = f().editor(std::nullopt);
        QSignalSpy announced(editor.get(), &ProjectEditorController::totalCostChanged);

        // The sold price is no part of the total: 100 here leaves the total at 0 and announces
        // nothing.
        editor->setText(ProjectTextField::soldPrice, "100");
        QCOMPARE(announced.count(), 0);
        QCOMPARE(editor->totalCost(), 0.0);

        // A new text of a money field announces the total even when the sum stays the same.
        editor->setText(ProjectTextField::taxCost, "0");
        QCOMPARE(announced.count(), 1);
        QCOMPARE(editor->totalCostValue().value(), 0.0);
    }

    void totalIsRoundedToCents_data()
    {
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("shipping");
        QTest::addColumn<QString>("tax");
        QTest::addColumn<double>("total");
        // In doubles 1.1 + 2.2 gives 3.3000000000000003; rounding to cents brings back 3.3.
        QTest::newRow("binary noise removed") << "1.1"
                                              << "2.2"
                                              << "" << 3.3;
        // 0.125 is exact in binary, so this is a true tie and shows that halves go up.
        QTest::newRow("half a cent up") << "0.125"
                                        << ""
                                        << "" << 0.13;
        QTest::newRow("below half a cent") << "0.004"
                                           << ""
                                           << "" << 0.0;
        // 12.5 + 0 + 1 = 13.5. An unreadable amount counts as 0 and does not spoil the sum of the
        // others.
        QTest::newRow("decimal comma, unreadable text as 0") << "12,5"
                                                             << "abc"
                                                             << "1" << 13.5;
        // Each amount fits a double, but their sum does not. The rounding has to let the infinity
        // through and not turn it into NaN.
        QTest::newRow("beyond the range stays infinite") << "1e308"
                                                         << "1e308"
                                                         << "" << qInf();
    }

    void totalIsRoundedToCents()
    {
        QFETCH(QString, cost);
        QFETCH(QString, shipping);
        QFETCH(QString, tax);
        QFETCH(double, total);
        QVERIFY(f().start());
        const auto editor = f().editor(std::nullopt);
        editor->setText(ProjectTextField::cost, cost);
        editor->setText(ProjectTextField::shippingCost, shipping);
        editor->setText(ProjectTextField::taxCost, tax);
        QCOMPARE(editor->totalCost(), total);
        QCOMPARE(editor->totalCostValue().value(), total);
    }

    // ---- Validation ----

    void validatesEachField_data()
    {
        QTest::addColumn<ProjectTextField>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        // The number the save stores; not checked when the row has none.
        QTest::addColumn<QVariant>("number");
        const auto drills = ProjectTextField::numberOfDrills;
        const QString invalidNumber = QStringLiteral("ProjectFieldError.invalidNumber");
        const QString invalidUrl = QStringLiteral("ProjectFieldError.invalidUrl");

        // For drills, a lone separator after one to three digits and before exactly three is read
        // as grouping, so "12,345" is 12345. The same holds for full stops, spaces and
        // apostrophes.
        QTest::newRow("drills grouped by commas") << drills << "12,345"
                                                  << "" << QVariant(12345.0);
        QTest::newRow("drills grouped by full stops") << drills << "12.345"
                                                      << "" << QVariant(12345.0);
        QTest::newRow("drills grouped by spaces") << drills << "12 345"
                                                  << "" << QVariant(12345.0);
        QTest::newRow("drills grouped by no-break spaces")
            << drills << QStringLiteral("12\u00A0345") << "" << QVariant(12345.0);
        QTest::newRow("drills grouped by apostrophes")
            << drills << QStringLiteral("1\u2019234") << "" << QVariant(1234.0);
        // Two different separators are refused. The same one twice is fine: the French text for
        // 1234567 in the table of stored numbers has to read back.
        QTest::newRow("drills with two separators")
            << drills << "1,234.567" << invalidNumber << QVariant();
        // A group cannot start with 0, so the comma must be a decimal one here: 0.123.
        QTest::newRow("drills starting with 0 are a fraction") << drills << "0,123"
                                                               << "" << QVariant(0.123);
        // Grouping would have put a separator after the 1 as well, so four digits in front mean a
        // fraction: 1234.567.
        QTest::newRow("drills with four digits first are a fraction") << drills << "1234,567"
                                                                      << "" << QVariant(1234.567);
        // Colours do not know grouping, so the text that would mean 1234 drills means 1.234 here.
        QTest::newRow("colours never grouped") << ProjectTextField::numberOfColors << "1,234"
                                               << "" << QVariant(1.234);
        QTest::newRow("cost with a decimal comma") << ProjectTextField::cost << "12,5"
                                                   << "" << QVariant(12.5);
        QTest::newRow("cost between spaces") << ProjectTextField::cost << " 7.5 "
                                             << "" << QVariant(7.5);
        QTest::newRow("cost with two separators")
            << ProjectTextField::cost << "1,234.5" << invalidNumber << QVariant();
        // Money fields may stay empty; that is no error and gives no number.
        QTest::newRow("empty cost") << ProjectTextField::cost << ""
                                    << "" << QVariant();
        // Number parsers commonly accept words such as NaN and Infinity, so the form has to refuse
        // them itself.
        QTest::newRow("NaN") << ProjectTextField::width << "NaN" << invalidNumber << QVariant();
        QTest::newRow("Infinity") << ProjectTextField::soldPrice << "Infinity" << invalidNumber
                                  << QVariant();
        QTest::newRow("-Infinity")
            << ProjectTextField::taxCost << "-Infinity" << invalidNumber << QVariant();
        // The largest double is about 1.8e308, so this text has the shape of a number but no
        // finite value.
        QTest::newRow("overflowing exponent")
            << ProjectTextField::cost << "1e400" << invalidNumber << QVariant();
        QTest::newRow("overflowing drills") << drills << "1e400" << invalidNumber << QVariant();

        // A link may lack its scheme, but its host needs at least one dot and no empty label
        // between dots.
        const auto link = ProjectTextField::obtainedFromUrl;
        QTest::newRow("bare host") << link << "example.com"
                                   << "" << QVariant();
        QTest::newRow("scheme, path and query") << link << "https://shop.example.com/a?b=c"
                                                << "" << QVariant();
        QTest::newRow("host without a dot") << link << "localhost" << invalidUrl << QVariant();
        QTest::newRow("scheme and host without a dot")
            << link << "https://localhost" << invalidUrl << QVariant();
        QTest::newRow("empty label") << link << "a..b.com" << invalidUrl << QVariant();
        QTest::newRow("e-mail address") << link << "user@example.com" << invalidUrl << QVariant();
        // A link of blanks counts as an empty one, and the field may be empty.
        QTest::newRow("link of spaces") << link << "   "
                                        << "" << QVariant();

        const auto name = ProjectTextField::projectName;
        // Blanks are enough for the required name; only a text without any character is missing.
        QTest::newRow("name of spaces") << name << "   "
                                        << "" << QVariant();
        QTest::newRow("no name") << name << ""
                                 << "ProjectFieldError.required" << QVariant();
        // The text refused as a cost above passes here, since free text fields are not read as
        // numbers.
        QTest::newRow("free text takes anything") << ProjectTextField::artistName << "1e400"
                                                  << "" << QVariant();
    }

    void validatesEachField()
    {
        QFETCH(ProjectTextField, field);
        QFETCH(QString, text);
        QFETCH(QString, error);
        QFETCH(QVariant, number);
        const auto found = ProjectEditorController::validateField(field, text);
        // validateField gives nothing for a good text, which the table writes as an empty error.
        QCOMPARE(found ? toString(*found) : QString(), error);

        QVERIFY(f().start());
        const auto editor = f().editor(std::nullopt);
        // A name and both sides are filled in first, so that the field under test can be the only
        // error. Its own text comes last and replaces one of these where the row tests that very
        // field.
        editor->setText(ProjectTextField::projectName, "Kit");
        editor->setText(ProjectTextField::width, "30");
        editor->setText(ProjectTextField::height, "40");
        editor->setText(field, text);
        const auto all = editor->validateAll();
        if (error.isEmpty()) {
            QVERIFY(all.empty());
        } else {
            // Exactly one error shows that validateAll reports the field under test and finds no
            // fault with the others.
            QCOMPARE(all.size(), size_t(1));
            QCOMPARE(toString(all.at(field)), error);
        }
        if (number.isValid())
            QCOMPARE(numberOf(editor->buildProject(), field), std::optional(number.toDouble()));
    }

    void invalidFormIsNotSaved()
    {
        QVERIFY(f().start({ kitWith("k") }));
        const auto editor = f().editorOf("k");
        editor->setText(ProjectTextField::projectName, "");
        editor->setText(ProjectTextField::cost, "NaN");
        editor->setText(ProjectTextField::obtainedFromUrl, "localhost");

        const auto all = editor->validateAll();
        QCOMPARE(all.size(), size_t(3));
        // The errors are ordered by field and not by when the texts were set: name first, cost
        // last and the link between them, though the cost was set before the link.
        QVERIFY(all.begin()->first == ProjectTextField::projectName);
        QVERIFY(std::prev(all.end())->first == ProjectTextField::cost);

        // The save validates on its own; the call of validateAll above is not needed for the
        // refusal.
        QCOMPARE(outcomeName(save(*editor)), QStringLiteral("invalid"));
        QCOMPARE(f().storedRow("k")->fields().projectName, QStringLiteral("Kit k"));
        // A refused save must leave no trace, neither in the row nor among the events.
        QVERIFY(events("project_edit_save").isEmpty());
    }

    // ---- Building and saving ----

    void dimensionsNeedBothSides_data()
    {
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        QTest::addColumn<bool>("inch");
        QTest::addColumn<std::optional<PictureDimensions>>("saved");
        // One side alone is no error: the save goes through and the kit is stored without a size.
        QTest::newRow("width only") << "40"
                                    << "" << false << std::optional<PictureDimensions>();
        QTest::newRow("height only, in inch") << ""
                                              << "50" << true << std::optional<PictureDimensions>();
        QTest::newRow("both in inch")
            << "40"
            << "50" << true
            << std::optional(PictureDimensions { 40.0, 50.0, SizeMeasureUnit::inch });
        QTest::newRow("both in cm by default")
            << "40,5"
            << "50" << false
            << std::optional(PictureDimensions { 40.5, 50.0, SizeMeasureUnit::cm });
    }

    void dimensionsNeedBothSides()
    {
        QFETCH(QString, width);
        QFETCH(QString, height);
        QFETCH(bool, inch);
        QFETCH(std::optional<PictureDimensions>, saved);
        QVERIFY(f().start({ kitWith("k") }));
        const auto editor = f().editorOf("k");
        if (inch) {
            Project kit = editor->edited();
            // A size with both sides empty carries only the unit. The texts set afterwards fill in
            // the sides, and the unit must survive that.
            kit.edit().dimensions
                = PictureDimensions { std::nullopt, std::nullopt, SizeMeasureUnit::inch };
            editor->updateEditedProject(kit);
        }
        editor->setText(ProjectTextField::width, width);
        editor->setText(ProjectTextField::height, height);
        QCOMPARE(outcomeName(save(*editor)), QStringLiteral("updated"));
        // With only a height, the unit goes as well: the whole size is stored as none.
        QCOMPARE(f().storedRow("k")->fields().dimensions, saved);
    }

    void newKitGetsTheDefaultCurrencyWithAnAmount_data()
    {
        QTest::addColumn<ProjectTextField>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QString>>("currency");
        // The sold price brings a currency along although it is no part of the total cost.
        QTest::newRow("sold price only")
            << ProjectTextField::soldPrice << "20" << std::optional<QString>("EUR");
        QTest::newRow("shipping only")
            << ProjectTextField::shippingCost << "3" << std::optional<QString>("EUR");
        // Without an amount the currency stays empty, so no default is stored for a kit that has
        // no prices.
        QTest::newRow("no amount")
            << ProjectTextField::artistName << "Ann" << std::optional<QString>();
    }

    void newKitGetsTheDefaultCurrencyWithAnAmount()
    {
        QFETCH(ProjectTextField, field);
        QFETCH(QString, text);
        QFETCH(std::optional<QString>, currency);
        QVERIFY(f().start());
        const auto editor = f().editor(std::nullopt);
        // A new kit cannot be saved without a name.
        editor->setText(ProjectTextField::projectName, "New");
        editor->setText(field, text);
        // Kept in a variable because get_if returns a pointer into it.
        const ProjectSaveOutcome outcome = save(*editor);
        const auto *inserted = std::get_if<ProjectSaveInserted>(&outcome);
        QVERIFY(inserted);
        // The id comes back with the outcome, and the stored row is found by it.
        QVERIFY(inserted->project->documentID);
        QCOMPARE(f().storedRow(*inserted->project->documentID)->fields().currency, currency);
        QCOMPARE(events("project_add_save").size(), 1);
        // The default currency was not picked in the form.
        QVERIFY(events("kit_currency_picked").isEmpty());
    }

    void pickedCurrencyIsRecordedWhenItChangesTheKit()
    {
        QVERIFY(f().start({ kitWith("k", [](ProjectFields &k) { k.currency = "USD"; }) }));
        const auto newWish = f().editor(std::nullopt, true);
        newWish->setText(ProjectTextField::projectName, "Wish");
        // The second argument names where the choice came from; when it is left out, the event
        // says "editor", as the last pick shows.
        newWish->pickCurrency(Currency::fromCode("GBP"), "autofill");
        QCOMPARE(outcomeName(save(*newWish)), QStringLiteral("inserted"));
        QCOMPARE(events("wishlist_add_save").size(), 1);

        const auto same = f().editorOf("k");
        // Picks the currency the kit already has. The list below still holds only the entry of the
        // wish, so this pick was not recorded.
        same->pickCurrency(Currency::fromCode("USD"));
        QCOMPARE(outcomeName(save(*same)), QStringLiteral("updated"));
        QCOMPARE(events("kit_currency_picked"),
            QStringList { "kit_currency_picked(currency=gbp,source=autofill)" });

        const auto other = f().editorOf("k");
        other->pickCurrency(Currency::fromCode("JPY"));
        QCOMPARE(outcomeName(save(*other)), QStringLiteral("updated"));
        // The event is recorded with a save that changes the stored currency, here from USD to
        // JPY.
        QCOMPARE(events("kit_currency_picked").last(),
            QStringLiteral("kit_currency_picked(currency=jpy,source=editor)"));
        QCOMPARE(f().storedRow("k")->fields().currency, std::optional<QString>("JPY"));
    }

    void startedAgainDropsTheAbandonDate()
    {
        QVERIFY(f().start({ kitWith("k") }));
        const auto editor = f().editorOf("k");
        editor->changeStatus(ProjectStatusTypes::abandoned);
        // While the kit is abandoned, the date is part of what would be saved.
        QVERIFY(editor->buildProject()->dateAbandoned);
        editor->changeStatus(ProjectStatusTypes::started);
        QVERIFY(editor->edited()->dateAbandoned); // kept in the form while it is open
        QCOMPARE(outcomeName(save(*editor)), QStringLiteral("updated"));
        const auto stored = f().storedRow("k");
        QCOMPARE(stored->fields().status, ProjectStatusTypes::started);
        // The date that was still in the form is dropped on the way to the store, because the
        // saved status is no longer abandoned.
        QCOMPARE(stored->fields().dateAbandoned, std::nullopt);
    }

    void newDrillTypeIsWrittenToTheStoredBags_data()
    {
        QTest::addColumn<QList<BagsRequiredRecord>>("before");
        QTest::addColumn<QList<BagsRequiredRecord>>("after");
        QTest::newRow("all rewritten")
            << QList { bags(DrillType::Round, "310", 2), bags(DrillType::Round, "321", 1.5) }
            << QList { bags(DrillType::Square, "310", 2), bags(DrillType::Square, "321", 1.5) };
        // Only the first bag is looked at. As it is square already, the list counts as converted
        // and 321 stays Round.
        QTest::newRow("first already square: written as they are")
            << QList { bags(DrillType::Square, "310", 2), bags(DrillType::Round, "321", 1) }
            << QList { bags(DrillType::Square, "310", 2), bags(DrillType::Round, "321", 1) };
    }

    void newDrillTypeIsWrittenToTheStoredBags()
    {
        QFETCH(QList<BagsRequiredRecord>, before);
        QFETCH(QList<BagsRequiredRecord>, after);
        QVERIFY(
            f().start({ kitWith("k", [](ProjectFields &k) { k.drillType = DrillType::Round; }) }));
        // Opened while the kit has no bags, so the form's own copy never gets them from the user.
        // The save has to convert the bags it finds in the stored kit.
        const auto editor = f().editorOf("k");
        // The bags arrive from elsewhere after the form opened.
        Project withBags = *f().projects().projectByDocumentId("k");
        withBags.edit().bagsRequired = before;
        awaitTask(f().projects().modifyProjectData(withBags));

        // Only the drill type is changed in the form; its bags are left alone.
        Project square = editor->edited();
        square.edit().drillType = DrillType::Square;
        editor->updateEditedProject(square);
        QCOMPARE(outcomeName(save(*editor)), QStringLiteral("updated"));
        QCOMPARE(f().storedRow("k")->fields().bagsRequired, after);
        QCOMPARE(f().storedRow("k")->fields().drillType, DrillType::Square);
    }

    void changesMadeElsewhereWhileOpenSurviveTheSave_data()
    {
        QTest::addColumn<bool>("touched");
        QTest::newRow("tags and currency untouched in the form") << false;
        QTest::newRow("tags and currency set in the form") << true;
    }

    void changesMadeElsewhereWhileOpenSurviveTheSave()
    {
        QFETCH(bool, touched);
        // Stored before the kit, because the kit's row needs the photo's address.
        const QString cover = f().storedPhoto();
        QVERIFY(f().start({ kitWith("k", [&](ProjectFields &k) {
            k.imageUrl = cover;
            k.tags = { "t1" };
            k.bagsRequired = { bags(DrillType::Square, "310", 1) };
        }) }));
        const auto editor = f().editorOf("k");
        // Setting tags and currency makes them the form's own; from then on the form's values win
        // over those from elsewhere.
        if (touched) {
            editor->setTags({ "mine" });
            editor->pickCurrency(Currency::fromCode("CHF"));
        }

        // Elsewhere: the inspector, a running photo upload, the timer, another device. Writes of
        // whole kits build on what memory holds, so each waits until the store gave it back.
        ProjectsRepository &projects = f().projects();
        // Polls the kit the form last received from the store until the condition holds. It gives
        // false on a timeout, so the callers wrap it in QVERIFY.
        auto seen = [&](const std::function<bool(const ProjectFields &)> &holds) {
            return QTest::qWaitFor([&] {
                const auto &synced = editor->syncedProject().value();
                return synced && holds(synced->fields());
            });
        };
        const QString otherCover = f().storedPhoto();
        Project elsewhere = *projects.projectByDocumentId("k");
        elsewhere.edit().currency = "GBP";
        elsewhere.edit().imageUrl = otherCover;
        // This writes a whole kit. The narrower changes below must build on it, so its delivery is
        // waited for before they go on.
        awaitTask(projects.modifyProjectData(elsewhere));
        const ProgressImageRecord photo { f().storedPhoto(), "Day 1", std::nullopt };
        awaitTask(projects.updateProjectProgressImages("k", { photo }));
        QVERIFY(seen([&](const ProjectFields &k) {
            return k.imageUrl == otherCover && k.progressImages.size() == 1;
        }));

        ColourIssue issue;
        issue.colorId = "310";
        issue.bagsShort = 1.0;
        issue.flaggedAt = QDateTime(QDate(2025, 2, 1), QTime(9, 0));
        // The repository takes a function from the current value to the new one, so such a change
        // replaces only its own part of the kit.
        awaitTask(projects.changeProjectColourIssues(
            "k", [issue](const QList<ColourIssue> &) { return QList { issue }; }));
        ProjectLeftovers leftovers;
        leftovers.bags = { { "310", 0.5 } };
        awaitTask(projects.changeProjectLeftovers(
            "k", [leftovers](const std::optional<ProjectLeftovers> &) { return leftovers; }));
        awaitTask(projects.changeProjectTags(
            { "k" }, [](const QString &, const QStringList &) { return QStringList { "t2" }; }));
        WorkLogRecord session;
        session.recordId = "s1";
        session.timeStarted = QDateTime(QDate(2025, 1, 1), QTime(10, 0));
        session.timeEnded = QDateTime(QDate(2025, 1, 1), QTime(11, 0));
        awaitTask(projects.addProjectWorkInterval("k", session));
        // Waits for the single writes together and also checks that currency and photo are still
        // there, so the save below starts from a known state.
        QVERIFY(seen([](const ProjectFields &k) {
            return !k.workLogRecords.isEmpty() && !k.colourIssues.isEmpty() && k.leftovers
                && k.tags == QStringList { "t2" } && k.currency == QStringLiteral("GBP")
                && k.progressImages.size() == 1;
        }));

        // The only change made in the form in the untouched row; whatever else ends up in the
        // store must come from elsewhere.
        editor->setText(ProjectTextField::projectName, "Renamed");
        QCOMPARE(outcomeName(save(*editor)), QStringLiteral("updated"));

        const ProjectFields stored = f().storedRow("k")->fields();
        QCOMPARE(stored.projectName, QStringLiteral("Renamed"));
        QCOMPARE(stored.colourIssues, QList { issue });
        QCOMPARE(stored.leftovers->bags, leftovers.bags);
        QCOMPARE(stored.progressImages, QList { photo });
        QCOMPARE(stored.workLogRecords, QList { session });
        QCOMPARE(stored.bagsRequired, QList { bags(DrillType::Square, "310", 1) });
        // Tags and currency are the only values that differ between the two rows: the form's if
        // they were set in it, the newest stored ones if not.
        QCOMPARE(stored.tags, touched ? QStringList { "mine" } : QStringList { "t2" });
        QCOMPARE(stored.currency, std::optional<QString>(touched ? "CHF" : "GBP"));
        // The cover was not changed in the form: the one set elsewhere stays, and stays stored.
        QCOMPARE(stored.imageUrl, std::optional(otherCover));
        // A wrongly started release would run in the background, so it gets a moment to show
        // itself before the photo is looked for.
        QTest::qWait(50);
        QVERIFY(f().holdsPhoto(otherCover));
    }

    // Another device changes the shop while the form is open. A save writes only what the form
    // changed: the new shop stays unless the form changed the shop too, and then the form's
    // shop is the later write.
    void aFieldChangedElsewhereKeepsItsChangeUnlessTheFormChangedIt_data()
    {
        QTest::addColumn<bool>("delivered");
        QTest::addColumn<bool>("formShop");
        QTest::newRow("rating only, change shown") << true << false;
        // The hard case: the form may still hold the old shop when it saves. The save must not
        // write that back, as the user did not touch the shop.
        QTest::newRow("rating only, change not shown yet") << false << false;
        QTest::newRow("shop too") << true << true;
    }

    void aFieldChangedElsewhereKeepsItsChangeUnlessTheFormChangedIt()
    {
        QFETCH(bool, delivered);
        QFETCH(bool, formShop);
        QVERIFY(f().start({ kitWith("k", [](ProjectFields &k) {
            k.obtainedFrom = QStringLiteral("Old shop");
            k.rating = 2;
        }) }));
        const auto editor = f().editorOf("k");
        // The rating is changed in every row, so the save always has something of its own to
        // write.
        Project rated = editor->edited();
        rated.edit().rating = 4.5;
        editor->updateEditedProject(rated);
        if (formShop)
            editor->setText(ProjectTextField::obtainedFrom, QStringLiteral("Form shop"));

        // Plain SQL goes past the repository, as a change synchronised from another device would.
        awaitTask(f().account().database()->execute(
            QStringLiteral("UPDATE projects SET obtainedFrom = 'New shop' WHERE id = 'k'")));
        // Without this wait the save starts at once, possibly before the form has heard of the new
        // shop.
        if (delivered) {
            QTRY_COMPARE((*editor->syncedProject().value())->obtainedFrom,
                std::optional(QStringLiteral("New shop")));
        }
        QCOMPARE(outcomeName(save(*editor)), QStringLiteral("updated"));

        const ProjectFields stored = f().storedRow("k")->fields();
        QCOMPARE(stored.rating, 4.5);
        QCOMPARE(stored.obtainedFrom,
            std::optional(formShop ? QStringLiteral("Form shop") : QStringLiteral("New shop")));
        // A field that neither side changed keeps its value.
        QCOMPARE(stored.projectName, std::optional(QStringLiteral("Kit k")));
    }

    // The kit was deleted on another device while its form was open: the save is refused,
    // nothing is inserted, and no photo is released.
    void savingAKitDeletedElsewhereIsRefused()
    {
        const QString cover = f().storedPhoto();
        const QString photo = f().storedPhoto();
        QVERIFY(f().start({ kitWith("k", [&](ProjectFields &k) {
            k.imageUrl = cover;
            k.progressImages = { ProgressImageRecord { photo, "Day 1", std::nullopt } };
        }) }));
        const auto editor = f().editorOf("k");
        editor->setText(ProjectTextField::projectName, "Renamed");
        // Deletes the row behind the repository's back, so the form learns of it only through the
        // delivery awaited next.
        awaitTask(f().account().database()->execute(
            QStringLiteral("DELETE FROM projects WHERE id = 'k'")));
        QTRY_VERIFY(!editor->syncedProject().value());

        QCOMPARE(outcomeName(save(*editor)), QStringLiteral("kitGone"));
        // Reads all ids rather than looking for "k": a kit inserted again under a new id would be
        // noticed too.
        const SqlRows rows = awaitTask(
            f().account().database()->getAll(QStringLiteral("SELECT id FROM projects")));
        QVERIFY(rows.empty());
        QTest::qWait(50);
        // The kit may be gone, but this form did not delete it, so its photos are not the form's
        // to release.
        QVERIFY(f().holdsPhoto(cover));
        QVERIFY(f().holdsPhoto(photo));
    }

    // Deleted in the store while the form still shows it (the delivery is on its way): the
    // store refuses the change and nothing is written.
    void savingAKitDeletedBeforeItsDeliveryIsRefused()
    {
        const QString cover = f().storedPhoto();
        QVERIFY(f().start({ kitWith("k", [&](ProjectFields &k) { k.imageUrl = cover; }) }));
        const auto editor = f().editorOf("k");
        editor->setText(ProjectTextField::projectName, "Renamed");
        // Started but not awaited: the save follows before the event loop can bring the news, so
        // the form still holds the kit and only the store can tell that it is gone.
        auto deleting = f().account().database()->execute(
            QStringLiteral("DELETE FROM projects WHERE id = 'k'"));
        auto saving = editor->save();
        awaitTask(std::move(deleting));
        // The same outcome as when the form already knew, so a caller need not tell the two cases
        // apart.
        QCOMPARE(outcomeName(awaitTask(std::move(saving))), QStringLiteral("kitGone"));
        // An update must not bring the deleted row back.
        QVERIFY(
            awaitTask(f().account().database()->getAll(QStringLiteral("SELECT id FROM projects")))
                .empty());
        QTest::qWait(50);
        QVERIFY(f().holdsPhoto(cover));
    }

    void tagsAndCurrencyFollowTheStoreUntilTouched()
    {
        QVERIFY(f().start({ kitWith("k") }));
        const auto editor = f().editorOf("k");
        ProjectsRepository &projects = f().projects();
        auto tagElsewhere = [&](const QString &tag) {
            awaitTask(projects.changeProjectTags({ "k" },
                [tag](const QString &, const QStringList &) { return QStringList { tag }; }));
        };
        // The currency goes in with a whole kit taken from the repository, while tags have a call
        // of their own.
        auto currencyElsewhere = [&](const QString &code) {
            Project kit = *projects.projectByDocumentId("k");
            kit.edit().currency = code;
            awaitTask(projects.modifyProjectData(kit));
        };

        tagElsewhere("t1");
        currencyElsewhere("GBP");
        QTRY_COMPARE(editor->edited()->tags, QStringList { "t1" });
        // Each write comes back once more from the store, so the currency is waited for too.
        QTRY_COMPARE(editor->edited()->currency, std::optional<QString>("GBP"));
        QCOMPARE(editor->currencyShown().code, QStringLiteral("GBP"));

        editor->setTags({ "mine" });
        // From here on both values belong to the form and no longer follow the store.
        editor->pickCurrency(Currency::fromCode("CHF"));
        tagElsewhere("t2");
        currencyElsewhere("JPY");
        // Waits on the synced kit and not on the edited one. It proves that the new tags have
        // arrived, so the unchanged values below mean that the form kept its own.
        QTRY_COMPARE((*editor->syncedProject().value())->tags, QStringList { "t2" });
        QCOMPARE(editor->edited()->tags, QStringList { "mine" });
        QCOMPARE(editor->edited()->currency, std::optional<QString>("CHF"));
    }

    void savedKitOffersLeftoversOnlyWhenItEndsAKit_data()
    {
        QTest::addColumn<ProjectStatusTypes>("storedStatus");
        QTest::addColumn<ProjectStatusTypes>("savedStatus");
        QTest::addColumn<bool>("hasBags");
        QTest::addColumn<bool>("hasLeftovers");
        QTest::addColumn<bool>("offers");
        using S = ProjectStatusTypes;
        // The offer needs three things together: a status that goes from unfinished to ended, bags
        // on the kit, and no leftovers recorded so far. The other rows break one of them each.
        QTest::newRow("started to completed")
            << S::started << S::completedKept << true << false << true;
        QTest::newRow("on hold to abandoned") << S::onHold << S::abandoned << true << false << true;
        // Both statuses are ended ones, so nothing ends with this save.
        QTest::newRow("already completed")
            << S::completedKept << S::completedSold << true << false << false;
        QTest::newRow("no bags") << S::started << S::completedKept << false << false << false;
        QTest::newRow("leftovers recorded")
            << S::started << S::completedKept << true << true << false;
        QTest::newRow("still started") << S::started << S::started << true << false << false;
        // The status does change, but a wish is not an ended kit.
        QTest::newRow("moved to the wishlist")
            << S::started << S::wishList << true << false << false;
    }

    void savedKitOffersLeftoversOnlyWhenItEndsAKit()
    {
        QFETCH(ProjectStatusTypes, storedStatus);
        QFETCH(ProjectStatusTypes, savedStatus);
        QFETCH(bool, hasBags);
        QFETCH(bool, hasLeftovers);
        QFETCH(bool, offers);
        QVERIFY(f().start({ kitWith("k", [&](ProjectFields &k) {
            k.status = storedStatus;
            if (hasBags)
                k.bagsRequired = { bags(DrillType::Square, "310", 1) };
            if (hasLeftovers)
                k.leftovers = ProjectLeftovers {};
        }) }));
        const auto editor = f().editorOf("k");
        editor->changeStatus(savedStatus);
        QCOMPARE(updatedOf(save(*editor)).offersLeftovers, offers);
    }

    void editSaveIsRecordedByWhereTheKitWas_data()
    {
        QTest::addColumn<bool>("wasWish");
        QTest::addColumn<ProjectStatusTypes>("status");
        QTest::addColumn<QString>("event");
        QTest::addColumn<bool>("wishListChanged");
        // The event follows from the pair of where the kit was stored and where the save puts it.
        // The two switches have names of their own and are the only ones that report a changed
        // wishlist.
        QTest::newRow("project stays")
            << false << ProjectStatusTypes::started << "project_edit_save" << false;
        QTest::newRow("wish stays")
            << true << ProjectStatusTypes::wishList << "wishlist_edit_save" << false;
        QTest::newRow("project to wishlist")
            << false << ProjectStatusTypes::wishList << "switched_project_to_wishlist" << true;
        QTest::newRow("wish to project") << true << ProjectStatusTypes::receivedNotStarted
                                         << "switched_wishlist_to_project" << true;
    }

    void editSaveIsRecordedByWhereTheKitWas()
    {
        QFETCH(bool, wasWish);
        QFETCH(ProjectStatusTypes, status);
        QFETCH(QString, event);
        QFETCH(bool, wishListChanged);
        QVERIFY(f().start({ kitWith("k", [&](ProjectFields &k) {
            k.isWishList = wasWish;
            // Flag and status start out in agreement, so the switch comes from the form alone.
            k.status = wasWish ? ProjectStatusTypes::wishList : ProjectStatusTypes::started;
        }) }));
        const auto editor = f().editorOf("k");
        editor->changeStatus(status);
        const ProjectSaveUpdated updated = updatedOf(save(*editor));
        QCOMPARE(updated.wishListChanged, wishListChanged);
        QCOMPARE(updated.project->isWishList, status == ProjectStatusTypes::wishList);
        // One save gives one event, and the loop below makes sure that no second kind was recorded
        // beside it.
        QCOMPARE(f().account().events(event).size(), 1);
        const QStringList all { "project_edit_save",
            "wishlist_edit_save",
            "switched_project_to_wishlist",
            "switched_wishlist_to_project" };
        for (const QString &other : all) {
            if (other != event)
                QVERIFY2(events(other).isEmpty(), qPrintable(other));
        }
        // Only the status was changed in the form, yet the stored flag has followed it.
        QCOMPARE(f().storedRow("k")->fields().isWishList, status == ProjectStatusTypes::wishList);
    }

    void cancelIsRecordedByTheForm()
    {
        QVERIFY(f().start({ kitWith("k"), kitWith("w", [](ProjectFields &k) {
                               k.isWishList = true;
                               k.status = ProjectStatusTypes::wishList;
                           }) }));
        // Four forms, one for each mix of new or stored and project or wish. Nothing was edited in
        // them, so the event does not depend on changes.
        f().editor(std::nullopt)->onEditingCancelled();
        f().editor(std::nullopt, true)->onEditingCancelled();
        f().editorOf("k")->onEditingCancelled();
        f().editorOf("w")->onEditingCancelled();
        for (const char *event : { "project_add_cancel",
                 "wishlist_add_cancel",
                 "project_edit_cancel",
                 "wishlist_edit_cancel" })
            QCOMPARE(events(event).size(), 1);
    }

    void failedWriteIsReportedAndReleasesNothing()
    {
        const QString cover = f().storedPhoto();
        QVERIFY(f().start({ kitWith("k", [&](ProjectFields &k) { k.imageUrl = cover; }) }));
        const auto editor = f().editorOf("k");
        // Uploaded before the trigger is set up, so that the failing save would have replaced the
        // stored cover.
        const auto upload = awaitTask(editor->uploadImage(f().picture("new.jpg")));
        QVERIFY(upload);
        // The trigger makes SQLite abort each update of a kit from now on. It sits on
        // ps_data__projects, where the writes to projects end up.
        awaitTask(f().account().database()->execute(
            QStringLiteral("CREATE TRIGGER refuse_kit_updates BEFORE UPDATE ON ps_data__projects "
                           "BEGIN SELECT RAISE(ABORT, 'updates refused'); END")));
        test::LogCapture log;

        editor->setText(ProjectTextField::projectName, "Renamed");
        QCOMPARE(outcomeName(save(*editor)), QStringLiteral("updateFailed"));
        // The failure is logged once and also comes back as an outcome; it is not thrown at the
        // caller.
        QCOMPARE(log.count(test::LogCapture::Level::error, "Saving the edited kit failed: "), 1);
        QCOMPARE(f().storedRow("k")->fields().imageUrl, std::optional(cover));
        // The form keeps what was typed, so the user can save again.
        QCOMPARE(editor->textOf(ProjectTextField::projectName), QStringLiteral("Renamed"));
        QTest::qWait(50);
        QVERIFY(f().holdsPhoto(cover));
        // Both photos must still be there: the old one because the row refers to it, the new one
        // because the open form does.
        QVERIFY(f().holdsPhoto(*upload));

        // The form was left unsaved: its upload goes, the stored cover stays.
        editor->close();
        // Releasing runs in the background after close, hence the polling.
        QTRY_VERIFY(!f().holdsPhoto(*upload));
        QVERIFY(f().holdsPhoto(cover));
    }

    // ---- Cover ----

    void replacedStoredCoverIsReleasedAfterTheWrite()
    {
        // Puts a single file into the storage, while an upload through the form adds a thumbnail
        // as well. The file counts in these tests rest on that.
        const QString cover = f().storedPhoto();
        QVERIFY(f().start({ kitWith("k", [&](ProjectFields &k) { k.imageUrl = cover; }) }));
        const auto editor = f().editorOf("k");
        QCOMPARE(
            toString(editor->imageEditState().value()), toString(ProjectImageEditState::imageSet));
        const auto upload = awaitTask(editor->uploadImage(f().picture("new.jpg")));
        QVERIFY(upload);
        // The form takes over the new address at once, before anything is saved.
        QCOMPARE(editor->edited()->imageUrl, upload);
        QCOMPARE(
            toString(editor->imageEditState().value()), toString(ProjectImageEditState::imageSet));

        QCOMPARE(outcomeName(save(*editor)), QStringLiteral("updated"));
        QCOMPARE(f().storedRow("k")->fields().imageUrl, upload);
        // The old cover goes only once the row points to the new one. The other way round, a
        // failed write would leave the kit with a missing picture.
        QTRY_VERIFY(!f().holdsPhoto(cover));
        editor->close();
        QTest::qWait(50);
        // After the save the upload belongs to the kit, so closing the form must leave it alone.
        QVERIFY(f().holdsPhoto(*upload));
        QCOMPARE(f().storedFiles(), 2); // the new cover and its thumbnail
    }

    void quickSecondUploadReplacesTheFirst()
    {
        QVERIFY(f().start());
        const auto editor = f().editor(std::nullopt);
        // Both uploads start before either is awaited, so the second overtakes the first while
        // that is still running.
        auto first = editor->uploadImage(f().picture("a.jpg", Qt::red));
        auto second = editor->uploadImage(f().picture("b.jpg", Qt::blue));
        QCOMPARE(toString(editor->imageEditState().value()),
            toString(ProjectImageEditState::imageUploading));
        // An overtaken upload gives no address, even if its file did reach the storage.
        QCOMPARE(awaitTask(std::move(first)), std::nullopt);
        const auto kept = awaitTask(std::move(second));
        QVERIFY(kept);
        // The first upload is not listed, so closing the form has nothing of it to release.
        QCOMPARE(editor->uploadedCoverUrls(), QStringList { *kept });
        QCOMPARE(editor->edited()->imageUrl, kept);
        QCOMPARE(
            toString(editor->imageEditState().value()), toString(ProjectImageEditState::imageSet));
        // Only the second photo and its thumbnail are left.
        QTRY_COMPARE(f().storedFiles(), 2);
        QVERIFY(f().holdsPhoto(*kept));
    }

    void overtakenUploadIsReleased_data()
    {
        QTest::addColumn<bool>("closed");
        QTest::newRow("cover removed during the upload") << false;
        QTest::newRow("form closed during the upload") << true;
    }

    void overtakenUploadIsReleased()
    {
        QFETCH(bool, closed);
        QVERIFY(f().start());
        const auto editor = f().editor(std::nullopt);
        auto uploading = editor->uploadImage(f().picture("a.jpg"));
        // Either way the upload is already running when its result stops being wanted.
        if (closed)
            editor->close();
        else
            editor->removeCover();
        QCOMPARE(awaitTask(std::move(uploading)), std::nullopt);
        if (!closed) {
            QCOMPARE(toString(editor->imageEditState().value()),
                toString(ProjectImageEditState::imageNotSet));
        }
        // A late result must not bring the cover back into the form.
        QCOMPARE(editor->edited()->imageUrl, std::nullopt);
        QVERIFY(editor->uploadedCoverUrls().isEmpty());
        // Neither the photo nor its thumbnail may stay, for no kit will ever refer to them.
        QTRY_COMPARE(f().storedFiles(), 0);
    }

    void closeReleasesTheUploadsNotSaved_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::newRow("left without saving") << false;
        QTest::newRow("saved with the second") << true;
    }

    void closeReleasesTheUploadsNotSaved()
    {
        QFETCH(bool, saved);
        QVERIFY(f().start());
        auto editor = f().editor(std::nullopt);
        editor->setText(ProjectTextField::projectName, "New");
        const auto first = awaitTask(editor->uploadImage(f().picture("a.jpg", Qt::red)));
        // Starts after the first upload has finished. Here the first is replaced rather than
        // overtaken, and stays in the list until the form closes.
        const auto second = awaitTask(editor->uploadImage(f().picture("b.jpg", Qt::blue)));
        QVERIFY(first && second);
        QCOMPARE(editor->uploadedCoverUrls(), (QStringList { *first, *second }));
        if (saved) {
            const ProjectSaveOutcome outcome = save(*editor);
            QCOMPARE(std::get<ProjectSaveInserted>(outcome).project->imageUrl, second);
        }
        // Two photos with a thumbnail each. Even after a save the unused first one is still there;
        // it goes with the closing.
        QCOMPARE(f().storedFiles(), 4);

        editor.reset(); // the destructor closes the form
        // After a save only the second photo and its thumbnail remain; without one all four files
        // go.
        QTRY_COMPARE(f().storedFiles(), saved ? 2 : 0);
        QVERIFY(!f().holdsPhoto(*first));
        QCOMPARE(f().holdsPhoto(*second), saved);
    }

    void failedUploadKeepsTheOldCover_data()
    {
        QTest::addColumn<bool>("readable");
        QTest::addColumn<bool>("hadCover");
        QTest::addColumn<CoverUploadFailure>("reason");
        // Fails while the picture is being read, before anything is sent, so the photo service
        // need not refuse it.
        QTest::newRow("a text file named .jpg") << false << true << CoverUploadFailure::unreadable;
        QTest::newRow("refused by the photo service")
            << true << true << CoverUploadFailure::notSent;
        QTest::newRow("refused, on a kit without a cover")
            << true << false << CoverUploadFailure::notSent;
    }

    void failedUploadKeepsTheOldCover()
    {
        QFETCH(bool, readable);
        QFETCH(bool, hadCover);
        QFETCH(CoverUploadFailure, reason);
        const std::optional<QString> cover
            = hadCover ? std::optional(f().storedPhoto()) : std::nullopt;
        QVERIFY(f().start({ kitWith("k", [&](ProjectFields &k) { k.imageUrl = cover; }) }));
        const auto editor = f().editorOf("k");
        QSignalSpy failed(editor.get(), &ProjectEditorController::coverUploadFailed);
        // Refuses only from here on, after the old cover has been stored.
        if (readable)
            f().refuseUploads();
        test::LogCapture log;
        const QString file = readable ? f().picture("a.jpg") : f().notAPicture("notes.jpg");

        // The call gives no address, and the reason comes by the signal.
        QCOMPARE(awaitTask(editor->uploadImage(file)), std::nullopt);
        QCOMPARE(failed.count(), 1);
        QVERIFY(failed.at(0).at(0).value<CoverUploadFailure>() == reason);
        // The form shows the cover the kit still has, or the empty slot.
        QCOMPARE(toString(editor->imageEditState().value()),
            toString(
                hadCover ? ProjectImageEditState::imageSet : ProjectImageEditState::imageNotSet));
        // The old address stays in the form during a failed upload, which is why the save below
        // can write it unchanged.
        QCOMPARE(editor->edited()->imageUrl, cover);
        QCOMPARE(
            log.count(test::LogCapture::Level::warning, "Uploading the kit's cover failed: "), 1);

        // Saved now, the kit keeps the cover it had.
        QCOMPARE(outcomeName(save(*editor)), QStringLiteral("updated"));
        QCOMPARE(f().storedRow("k")->fields().imageUrl, cover);
        QTest::qWait(50);
        // The failed upload must not have led to a release of the cover it was meant to replace.
        if (cover)
            QVERIFY(f().holdsPhoto(*cover));
    }

    void overtakenFailedUploadIsSilent()
    {
        QVERIFY(f().start());
        const auto editor = f().editor(std::nullopt);
        QSignalSpy failed(editor.get(), &ProjectEditorController::coverUploadFailed);
        const QString notes = f().notAPicture("notes.jpg");
        const QString picture = f().picture("b.jpg");
        // The encoding of a file that is no picture can fail before the next upload starts; it
        // would then rightly be reported. Hold the workers until both uploads have started, so
        // that the second one always overtakes the first.
        QThreadPool &pool = *QThreadPool::globalInstance();
        // The pool is shared by the whole program, so its size is remembered and put back below.
        const int workers = pool.maxThreadCount();
        pool.setMaxThreadCount(1);
        QSemaphore release;
        // Takes up the only worker until the semaphore is released; encodings queued meanwhile
        // cannot begin.
        pool.start([&release] { release.acquire(); });
        auto broken = editor->uploadImage(notes);
        auto good = editor->uploadImage(picture);
        // Must come before the awaits: with the worker still blocked, neither upload could finish.
        release.release();
        pool.setMaxThreadCount(workers);
        QCOMPARE(awaitTask(std::move(broken)), std::nullopt);
        QVERIFY(awaitTask(std::move(good)));
        // The unreadable file failed as well, but by then nobody waited for it: no signal, and the
        // form shows the second picture.
        QCOMPARE(failed.count(), 0);
        QCOMPARE(
            toString(editor->imageEditState().value()), toString(ProjectImageEditState::imageSet));
    }

    void croppedUploadIsRecorded()
    {
        QVERIFY(f().start());
        const auto editor = f().editor(std::nullopt);
        const auto url = awaitTask(editor->uploadCroppedImage(f().picture("crop.jpg")));
        QVERIFY(url);
        QCOMPARE(editor->edited()->imageUrl, url);
        // Cropping has its own event, recorded along with the upload although the kit was never
        // saved.
        QCOMPARE(events("kit_photo_cropped"), QStringList { "kit_photo_cropped(from=editor)" });
    }

    void deleteReleasesTheCoverAndEveryProgressPhoto_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("deleted") << false;
        QTest::newRow("the store refuses the delete") << true;
    }

    void deleteReleasesTheCoverAndEveryProgressPhoto()
    {
        QFETCH(bool, refused);
        const QString cover = f().storedPhoto();
        QList<ProgressImageRecord> photos;
        for (const char *title : { "Day 1", "Day 2", "Day 3" })
            photos << ProgressImageRecord { f().storedPhoto(), title, std::nullopt };
        QVERIFY(f().start({ kitWith("k", [&](ProjectFields &k) {
            k.imageUrl = cover;
            k.progressImages = photos;
        }) }));
        // One cover and three progress photos, each a single file without a thumbnail.
        QCOMPARE(f().storedFiles(), 4);
        if (refused) {
            // Makes SQLite abort the delete, so the kit stays stored and its photos are still
            // needed.
            awaitTask(f().account().database()->execute(
                QStringLiteral("CREATE TRIGGER refuse_kit_deletes BEFORE DELETE ON "
                               "ps_data__projects BEGIN SELECT RAISE(ABORT, 'deletes refused'); "
                               "END")));
        }
        // Must exist before the delete begins, or the error it waits for could be missed.
        test::LogCapture log;
        const auto editor = f().editorOf("k");
        // Gives nothing to wait for, so both branches poll for its effect.
        editor->deleteProject();
        if (refused) {
            // The photos go only after the kit did: a kit still stored keeps them.
            QTRY_COMPARE(log.count(test::LogCapture::Level::error,
                             "Deleting a kit failed, its photos are kept"),
                1);
            // Leaves time for a wrongly started release before the files are counted.
            QTest::qWait(50);
            QCOMPARE(f().storedFiles(), 4);
            QVERIFY(f().storedRow("k"));
        } else {
            QTRY_COMPARE(f().storedFiles(), 0);
            QCOMPARE(f().storedRow("k"), std::nullopt);
            // The open form learns of the delete too and holds no stored kit any more.
            QCOMPARE(editor->syncedProject().value(), std::nullopt);
        }
    }
};

// The class with Q_OBJECT is defined in a source file, so the .moc output has to be included after
// it.
MOSALO_TEST(ProjectEditorControllerTest)
#include "project_editor_controller_test.moc"
