/*
 * Opens the real colour page in a test window and works it through its widgets, comparing the
 * field, the cubit and the stock. DetailsScreen owns the window, the account and the page's other
 * services; open() pushes the page and close() pops it, each waiting until the widget has appeared
 * or gone. The count is saved when the page closes, when the drill type changes and when a kit is
 * opened, so the tests trigger one of these and then wait for the stock. A screenshot scene at the
 * end shows the page with kits, for a custom colour and without kits.
 */
#include "pages/tab_colors/page_color_details.h"

#include "../projects/project_colors/project_colors_account.h"
#include "pages/projects/projects_flow.h"
#include "support/screen_fixture.h"
#include "support/screenshots.h"
#include "support/test_registry.h"
#include "widgets/navigator.h"
#include "widgets/photo_thumbnails.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace mosalo;
using test::colorsKit;

namespace {

// Answers every request with an empty string, so no photo file is needed for the kit rows.
PhotoThumbnails::FileLoader noFiles()
{
    return [](QString) -> QCoro::Task<QString> { co_return QString(); };
}

// Records the kits a page opens.
class RecordingFlow final : public ProjectsFlow {
public:
    void openProject(QWidget *, const Project &kit) override
    {
        opened << kit->documentID.value_or(QString());
    }
    QCoro::Task<> createProject(QWidget *, bool, QString, std::optional<QString>) override
    {
        // The co_return is what makes this empty body a coroutine, as its Task return type
        // requires.
        co_return;
    }
    void editProject(QWidget *, const Project &) override { }
    void onEditorFinished(QWidget *, const ProjectEditorResult &) override { }

    // IDs in the order the kits were opened, so a test can check both which kit was opened and
    // that it happened once.
    QStringList opened;
};

// A screen, an account over the real repositories and the page of a colour on top.
struct DetailsScreen {
    // A failing QVERIFY would only leave the constructor and let the test run on without an
    // account, so a failed start ends the run.
    explicit DetailsScreen(const QList<Project> &kits = {})
    {
        if (!account.start(kits))
            qFatal("The account did not start");
    }

    // The open pages save as they go, so they go before the repositories.
    ~DetailsScreen()
    {
        // Members are destroyed from the last to the first, which takes the flow, the photos and
        // the account before the window. A page still open in the window would then save into
        // repositories that no longer exist, so the pages are removed first and their deletion is
        // awaited.
        screen.navigator().popUntilFirst();
        if (!QTest::qWaitFor(
                [&] { return !screen.window()->findChild<PageColorDetailsWithBloc *>(); }))
            qFatal("The page did not close");
    }
    DetailsScreen(const DetailsScreen &) = delete;
    DetailsScreen &operator=(const DetailsScreen &) = delete;

    [[nodiscard]] PageColorDetailsServices services()
    {
        return PageColorDetailsServices {
            account.stock(), account.projects(), account.customColors(), photos, &flow
        };
    }

    // Opens the page as the colours tab does and gives it once shown.
    PageColorDetailsWithBloc *open(const ColorCodeItem &color, DrillType type)
    {
        pushPageColorDetails(screen.window(), color, type, services());
        PageColorDetailsWithBloc *page = nullptr;
        // Pushing does not make the page visible at once. The wait looks it up by type, so it
        // relies on no more than one such page being open in the window.
        if (!QTest::qWaitFor([&] {
                page = screen.window()->findChild<PageColorDetailsWithBloc *>();
                return page && page->isVisible();
            }))
            qFatal("The page did not open");
        return page;
    }

    void close()
    {
        screen.navigator().pop();
        // The pop returns before the page is deleted. Waiting for the widget to vanish ensures
        // that its closing save has been started when close() returns.
        if (!QTest::qWaitFor(
                [&] { return !screen.window()->findChild<PageColorDetailsWithBloc *>(); }))
            qFatal("The page did not close");
    }

    // The order matters: the members below are in use by open pages and are destroyed before the
    // window, which is why the destructor empties the navigator itself.
    test::ScreenFixture screen;
    test::ProjectColorsAccount account;
    PhotoThumbnails photos { noFiles() };
    RecordingFlow flow;
};

ColorCodeItem pageDmc310()
{
    return ColorCodeItem {
        QStringLiteral("310"), QStringLiteral("310"), QStringLiteral("Black"), QColor(Qt::black)
    };
}

// The need is for colour 310 in the type test::bagsOf() gives by default, and the tests find these
// kits on the Square page.
Project kitNeeding(const QString &id, const QString &name, double bags)
{
    return colorsKit(id, [&](ProjectFields &fields) {
        fields.projectName = name;
        fields.bagsRequired = { test::bagsOf("310", bags) };
    });
}

} // namespace

// The phone page of one colour: the count field, saving when it goes, the title and edit
// button, and the kit rows.
class PageColorDetailsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Typed or pasted text that is no finite count never reaches the field, the state or the
    // stock.
    void refusesNonFiniteText_data()
    {
        // Every row has to leave the stored 2 untouched, whether it fails as a word, by its sign
        // or by its exponent.
        QTest::addColumn<QString>("text");
        QTest::newRow("NaN") << "NaN";
        QTest::newRow("Infinity") << "Infinity";
        QTest::newRow("inf") << "inf";
        QTest::newRow("negative") << "-1";
        QTest::newRow("exponent") << "1e999";
    }

    void refusesNonFiniteText()
    {
        QFETCH(QString, text);
        DetailsScreen screen;
        screen.account.setStock("310", { { DrillType::Round, 2 } });
        PageColorDetailsWithBloc *wrapper = screen.open(pageDmc310(), DrillType::Round);
        QLineEdit &field = wrapper->page().stockField();
        QCOMPARE(field.text(), QStringLiteral("2"));

        // The whole text is selected, so an accepted insertion would replace the 2; a refused one
        // must leave it there and not clear the field.
        field.selectAll();
        field.insert(text); // as a paste does
        QCOMPARE(field.text(), QStringLiteral("2"));
        // Only texts without digits are typed key by key. In "-1" the minus would be refused but
        // the 1 is a valid count by itself, so the field would rightly change.
        if (!text.contains(QRegularExpression(QStringLiteral("[0-9]")))) {
            field.setFocus();
            field.selectAll();
            QTest::keyClicks(&field, text);
            QCOMPARE(field.text(), QStringLiteral("2"));
        }
        QCOMPARE(wrapper->cubit().state().textBagsInStock, QStringLiteral("2"));

        // Attached after the stock was set up and before the page closes, so it would catch a
        // write made by closing.
        QSignalSpy published(&screen.account.stock(), &DrillsStockRepository::stockChanged);
        screen.close();
        screen.account.setStock("321", { { DrillType::Square, 1 } });
        QTRY_COMPARE(screen.account.stockOf("321", DrillType::Square), 1.0);
        QCOMPARE(published.size(), 1); // the marker only
        QCOMPARE(screen.account.stockOf("310", DrillType::Round), 2.0);
    }

    void typingStepsAndSaving()
    {
        DetailsScreen screen;
        PageColorDetailsWithBloc *wrapper = screen.open(pageDmc310(), DrillType::Square);
        PageColorDetails &page = wrapper->page();
        QCOMPARE(page.stockField().text(), QStringLiteral("0"));
        QCOMPARE(page.drillTypes().currentText(), QStringLiteral("Square"));
        QVERIFY(page.stockField().maxLength() == PageColorDetails::kStockTextLength);

        page.stockField().setFocus();
        page.stockField().selectAll();
        QTest::keyClicks(&page.stockField(), QStringLiteral("1,25"));
        QCOMPARE(wrapper->cubit().state().textBagsInStock, QStringLiteral("1,25"));
        // 1.25 and 0.5 make 1.75, shown as 1.8; the minus button then takes 1.8 to 1.3.
        QTest::mouseClick(page.findChild<QToolButton *>("colorDetailsPlus"), Qt::LeftButton);
        QCOMPARE(page.stockField().text(), QStringLiteral("1.8"));
        QTest::mouseClick(page.findChild<QToolButton *>("colorDetailsMinus"), Qt::LeftButton);
        QCOMPARE(page.stockField().text(), QStringLiteral("1.3"));

        // Another drill type: the Square count is written, the Round one shown.
        const int round = page.drillTypes().findText(QStringLiteral("Round"));
        // Setting the index from code does not emit activated(), which QComboBox keeps for choices
        // made by the user, so the signal is emitted by hand.
        page.drillTypes().setCurrentIndex(round);
        Q_EMIT page.drillTypes().activated(round);
        QCOMPARE(wrapper->cubit().state().drillTypeValue, DrillType::Round);
        QTRY_COMPARE(screen.account.stockOf("310", DrillType::Square), 1.3);
        // Round has no stock yet, so the field shows 0 and not the Square count that was just
        // saved.
        QCOMPARE(page.stockField().text(), QStringLiteral("0"));

        page.stockField().selectAll();
        QTest::keyClicks(&page.stockField(), QStringLiteral("4"));
        // The 4 has not been saved by any step or switch, so closing is what writes it, and under
        // Round, the type shown last.
        screen.close();
        QTRY_COMPARE(screen.account.stockOf("310", DrillType::Round), 4.0);
    }

    // A colour never stocked gets a record of 0 bags when the page closes.
    void closingCreatesARecord()
    {
        DetailsScreen screen;
        screen.open(pageDmc310(), DrillType::Special);
        // Opening alone writes nothing; this makes the record found after closing the work of the
        // close.
        QVERIFY(!screen.account.stock().getStockRecordOrNull("310"));
        screen.close();
        QTRY_VERIFY(screen.account.stock().getStockRecordOrNull("310").has_value());
        // Compared as an optional, so a record without any Special count would fail, while a
        // stored 0 passes.
        QCOMPARE(screen.account.stock().getStockRecordOrNull("310")->countOf(DrillType::Special),
            std::optional<double>(0.0));
    }

    void titleAndEditButton()
    {
        DetailsScreen screen;
        PageColorDetailsWithBloc *catalogue = screen.open(pageDmc310(), DrillType::Square);
        QCOMPARE(catalogue->page().title().text(), QStringLiteral("Color: 310"));
        // A catalogue colour cannot be edited, so its page hides the button; the custom colour
        // below shows it.
        QVERIFY(!catalogue->page().editButton().isVisible());
        // The first page has to be gone before the next open(), which would otherwise find the old
        // page by its type.
        screen.close();

        const ColorCodeItem custom = screen.account.customColors().addNewCustomColor(
            QColor(Qt::green), QStringLiteral("G1"), QStringLiteral("Moss"));
        PageColorDetailsWithBloc *own = screen.open(custom, DrillType::Square);
        QVERIFY(own->page().editButton().isVisible());
        screen.account.customColors().updateCustomColor(
            QColor(Qt::green), QStringLiteral("G2"), custom.colorId, QStringLiteral("Moss"));
        // The open page follows the colour's new code at once, so no waiting is needed here.
        QCOMPARE(own->page().title().text(), QStringLiteral("Color: G2"));
    }

    // The kits of the shown type are rows; a click saves the count first, then opens the kit.
    void kitRowsOpenKits()
    {
        DetailsScreen screen({ kitNeeding("k1", "Harbour", 2.5), kitNeeding("k2", "Meadow", 1) });
        PageColorDetailsWithBloc *wrapper = screen.open(pageDmc310(), DrillType::Square);
        PageColorDetails &page = wrapper->page();
        QCOMPARE(page.kitRows().size(), 2);
        // Collects the texts of all labels inside a row, so the checks do not depend on how the
        // row is laid out.
        const auto texts = [](QWidget *row) {
            QStringList shown;
            for (const QLabel *label : row->findChildren<QLabel *>())
                shown << label->text();
            return shown;
        };
        QVERIFY(texts(page.kitRows().at(0)).contains("Harbour"));
        QVERIFY(texts(page.kitRows().at(0)).contains("Required Drill Bags: 2.5"));

        page.stockField().selectAll();
        QTest::keyClicks(&page.stockField(), QStringLiteral("6"));
        // Rows follow the order of the kits, so the second one is k2.
        QTest::mouseClick(page.kitRows().at(1), Qt::LeftButton);
        QCOMPARE(screen.flow.opened, QStringList { "k2" });
        // The recording flow opens nothing and the page stays, so the 6 was saved by the click and
        // not by closing.
        QTRY_COMPARE(screen.account.stockOf("310", DrillType::Square), 6.0);

        // Another type has no kits: the rows go.
        Q_EMIT page.drillTypes().activated(page.drillTypes().findText(QStringLiteral("Round")));
        QVERIFY(page.kitRows().isEmpty());
    }
};

MOSALO_TEST(PageColorDetailsTest)

namespace {

// The account, photos and flow are local and the pages use them, so each shot has to remove its
// page before the scene returns.
void colorDetailsScene(test::ScreenshotScene &scene)
{
    test::ProjectColorsAccount account;
    if (!account.start({ kitNeeding("k1", "Harbour at dusk", 2.5),
            kitNeeding("k2", "Meadow", 1),
            kitNeeding("k3", "Northern lights over the fjord", 0.5) }))
        qFatal("The account did not start");
    // Stored before any page opens, so the first picture shows 3.5 bags instead of 0.
    account.setStock("310", { { DrillType::Square, 3.5 } });
    const ColorCodeItem custom = account.customColors().addNewCustomColor(
        QColor(0x8a, 0x4f, 0x9e), QStringLiteral("P12"), QStringLiteral("Plum"));
    PhotoThumbnails photos(noFiles());
    RecordingFlow flow;
    const PageColorDetailsServices services {
        account.stock(), account.projects(), account.customColors(), photos, &flow
    };
    QWidget *window = scene.screen().window();
    window->resize(420, 760);
    const auto shoot = [&](const ColorCodeItem &color, const QString &shot) {
        pushPageColorDetails(window, color, DrillType::Square, services);
        QTest::qWait(100);
        scene.save(window, shot);
        // The English variant is also taken in Ukrainian while the page is open, under a name such
        // as color_details_kits_uk_ followed by the variant's name. English is restored afterwards
        // for the next shot.
        if (scene.variant().language == QStringLiteral("en")) {
            scene.screen().setLanguage(QStringLiteral("uk"));
            QTest::qWait(100);
            test::saveScreenshot(window, shot + QStringLiteral("_uk_") + scene.variant().name);
            scene.screen().setLanguage(QStringLiteral("en"));
        }
        // Returns to the first page and lets the event loop run, so the next shot does not stack
        // on this page.
        scene.screen().navigator().popUntilFirst();
        QTest::qWait(50);
    };
    shoot(pageDmc310(), QStringLiteral("color_details_kits"));
    shoot(custom, QStringLiteral("color_details_custom"));
    // None of the three kits needs B5200 and it has no name, which gives the page without kit
    // rows.
    shoot(ColorCodeItem { QStringLiteral("B5200"), QStringLiteral("B5200"), {}, QColor(Qt::white) },
        QStringLiteral("color_details_no_kits"));
}

} // namespace

MOSALO_SCREENSHOT_SCENE(PageColorDetails, colorDetailsScene)

#include "page_color_details_test.moc"
