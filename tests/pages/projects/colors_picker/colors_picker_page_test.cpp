/*
 * Drives the picker page with real clicks, keys and scrolling, and checks both what it shows and
 * what it leaves in the stored kit. A test starts the account, calls open() to push the page and
 * wait for its sections, then finds the page's widgets by object name and works on them. Results
 * are read from the list, the bloc behind the page, the stored kit, the recorded analytics events
 * and the navigator. The page lives on the navigator of the window and uses the account's
 * services, so it has to be closed before either is released.
 */
#include "pages/projects/colors_picker/colors_picker_page.h"

#include "colors_picker_account.h"
#include "pages/projects/colors_picker/colors_picker_list.h"
#include "support/screen_fixture.h"
#include "support/test_registry.h"
#include "widgets/navigator.h"
#include "widgets/route.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace mosalo;
using test::awaitTask;
using test::pickerColor;
using test::pickerKit;

namespace {

const QString kPickerKit = QStringLiteral("kit1");

BagsRequiredRecord pageBags(const QString &id, double amount)
{
    return BagsRequiredRecord { DrillType::Square, id, amount };
}

// Gives an empty list both for a kit that is missing and for one without colours, so a test that
// must tell them apart asks storedKit() itself.
QStringList storedColorIds(const std::optional<Project> &kit)
{
    QStringList ids;
    if (kit) {
        for (const BagsRequiredRecord &record : (*kit)->bagsRequired)
            ids << record.colorId;
    }
    return ids;
}

} // namespace

// The phone picker page as a user drives it, over the picker's test account, pushed on the
// window's navigator as the kit colours page does.
class ColorsPickerPageTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::ScreenFixture> screen_;
    std::unique_ptr<test::ColorsPickerAccount> account_;

    test::ColorsPickerAccount &a() { return *account_; }

    // Pushes the page for the kit with `colorIds` and waits for its sections.
    ColorsPickerPageWrapper *open(const QStringList &colorIds)
    {
        pushColorsPickerPage(screen_->window(), a().services(), kPickerKit, colorIds);
        Route *route = screen_->navigator().topRoute();
        auto *wrapper = route ? qobject_cast<ColorsPickerPageWrapper *>(route->content()) : nullptr;
        // A null result means that another page is on top or that the sections did not come in
        // time, so the tests check it with QVERIFY before they use it.
        if (!wrapper)
            return nullptr;
        if (!QTest::qWaitFor([&] { return !wrapper->bloc().state().sectionData.isEmpty(); }))
            return nullptr;
        return wrapper;
    }

    static QString title(ColorsPickerPageWrapper *wrapper)
    {
        return wrapper->findChild<QLabel *>(QStringLiteral("colorsPickerTitle"))->text();
    }

    // Clicks the row of the colour, scrolling it into sight first.
    static void clickColor(ColorsPickerPageWrapper *wrapper, const QString &id)
    {
        ColorsPickerList &list = wrapper->page().list();
        const int top = list.rowTop(id);
        // In a helper QVERIFY2 returns from the helper alone: the failure is recorded, but the
        // calling test goes on.
        QVERIFY2(top >= 0, qPrintable(id + " is not listed"));
        // Puts the row just below the section header that stays at the top; at the very top the
        // click would hit that header. The scrollbar limits its value near the end of the list, so
        // y is worked out from the value it really took.
        list.verticalScrollBar()->setValue(top - ColorsPickerList::kSectionHeaderHeight);
        const int y = top - list.verticalScrollBar()->value() + ColorsPickerList::kRowHeight / 2;
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(100, y));
    }

private Q_SLOTS:
    void init()
    {
        screen_ = std::make_unique<test::ScreenFixture>(test::ScreenOptions { QSize(420, 800) });
        account_ = std::make_unique<test::ColorsPickerAccount>();
    }
    void cleanup()
    {
        // The page goes first and gets time to be deleted while the account still exists; the
        // account and the window follow.
        screen_->navigator().popUntilFirst();
        QTest::qWait(10);
        account_.reset();
        screen_.reset();
    }

    void headerFollowsTheKitsColours_data()
    {
        QTest::addColumn<QStringList>("colorIds");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("chip");
        QTest::addColumn<int>("headerHeight");

        // The chip for the kit's own colours makes the header 48 higher, 98 instead of 50, and is
        // created only for a kit that has colours.
        QTest::newRow("kit without colours")
            << QStringList {} << "Pick Colors (0 picked)" << false << 50;
        QTest::newRow("kit with colours")
            << QStringList { "310", "7" } << "Pick Colors (2 picked)" << true << 98;
    }
    void headerFollowsTheKitsColours()
    {
        QFETCH(QStringList, colorIds);
        QFETCH(QString, title);
        QFETCH(bool, chip);
        QFETCH(int, headerHeight);
        QVERIFY(a().start({ pickerKit(kPickerKit, DrillType::Square, {}) }));
        ColorsPickerPageWrapper *wrapper = open(colorIds);
        QVERIFY(wrapper);

        QCOMPARE(screen_->navigator().routeNames().last(), QStringLiteral("Colors Picker"));
        // The local variable title hides the helper of the same name, so the call needs this->.
        QCOMPARE(this->title(wrapper), title);
        QCOMPARE(
            wrapper->findChild<QPushButton *>(QStringLiteral("colorsPickerKitOnly")) != nullptr,
            chip);
        ColorsPickerList &list = wrapper->page().list();
        QCOMPARE(list.headerHeight(), headerHeight);
        // Hidden above the first section until pulled down.
        QCOMPARE(list.revealed(), 0.0);
        QCOMPARE(list.sectionAt(QPoint(10, 10)), QStringLiteral("DMC"));
        // The empty custom section is not shown.
        QCOMPARE(list.shownSections(), (QStringList { "DMC", "Diamond Dotz" }));
    }

    void rowText_data()
    {
        QTest::addColumn<ColorCodeItem>("color");
        QTest::addColumn<QString>("text");

        // The name follows the code in brackets. An empty name counts as none, and without a code
        // the id takes its place.
        QTest::newRow("code and name") << pickerColor("custom_x", "A12", "Rose") << "A12(Rose)";
        QTest::newRow("empty name") << pickerColor("custom_x", "A12", "") << "A12";
        QTest::newRow("no name") << pickerColor("custom_x", "A12", std::nullopt) << "A12";
        QTest::newRow("no code") << pickerColor("custom_x", std::nullopt, "Rose")
                                 << "custom_x(Rose)";
    }
    void rowText()
    {
        QFETCH(ColorCodeItem, color);
        QFETCH(QString, text);
        QCOMPARE(colorsPickerRowText(color), text);
    }

    void pulledHeaderSettles_data()
    {
        QTest::addColumn<double>("pulled");
        QTest::addColumn<double>("settled");

        QTest::newRow("most of it shown opens") << 0.7 << 1.0;
        QTest::newRow("half shown opens") << 0.5 << 1.0;
        QTest::newRow("a little shown closes") << 0.3 << 0.0;
    }
    void pulledHeaderSettles()
    {
        QFETCH(double, pulled);
        QFETCH(double, settled);
        QVERIFY(a().start({ pickerKit(kPickerKit, DrillType::Square, {}) }));
        ColorsPickerPageWrapper *wrapper = open({});
        QVERIFY(wrapper);
        ColorsPickerList &list = wrapper->page().list();
        QWidget *search = wrapper->findChild<QLineEdit *>(QStringLiteral("colorsPickerSearch"));

        // Value 0 shows the whole header and a value equal to its height hides it. Without the
        // chip the height is 50, so a pull of 0.5 scrolls to 25, and exactly half is enough to
        // open.
        list.verticalScrollBar()->setValue(int(list.headerHeight() * (1.0 - pulled)));
        QTRY_COMPARE(list.revealed(), settled);
        // Checks the real widget too: with the header closed, the search box lies above the
        // viewport and its y is negative.
        QCOMPARE(search->mapTo(list.viewport(), QPoint(0, 0)).y() >= 0, settled == 1.0);
    }

    void searchingAndKitOnly()
    {
        QVERIFY(a().start({ pickerKit(
            kPickerKit, DrillType::Square, { pageBags("310", 1), pageBags("DD3001", 2) }) }));
        ColorsPickerPageWrapper *wrapper
            = open({ QStringLiteral("310"), QStringLiteral("DD3001") });
        QVERIFY(wrapper);
        ColorsPickerList &list = wrapper->page().list();
        auto *search = wrapper->findChild<QLineEdit *>(QStringLiteral("colorsPickerSearch"));
        auto *kitOnly = wrapper->findChild<QPushButton *>(QStringLiteral("colorsPickerKitOnly"));
        QCOMPARE(kitOnly->text(), QStringLiteral("This kit's colors only"));

        QTest::keyClicks(search, QStringLiteral("3"));
        QCOMPARE(list.shownColors(), (QStringList { "310", "3031", "DD2310", "DD3001" }));
        clickColor(wrapper, QStringLiteral("3031"));
        kitOnly->click();
        // The chip keeps the colours the page was opened with and the ticked ones: 310 and DD3001
        // came with the kit, 3031 was just ticked, and DD2310 is neither.
        QCOMPARE(list.shownColors(), (QStringList { "310", "3031", "DD3001" }));
        // A kit colour unticked stays listed.
        clickColor(wrapper, QStringLiteral("310"));
        QCOMPARE(list.shownColors(), (QStringList { "310", "3031", "DD3001" }));
        QCOMPARE(title(wrapper), QStringLiteral("Pick Colors (2 picked)"));

        // The keys add up in the search box: 3, then 30, then 303. 310 does not contain 30, and
        // DD3001 does not contain 303, so its whole section disappears with it.
        QTest::keyClick(search, Qt::Key_0);
        QCOMPARE(list.shownSections(), (QStringList { "DMC", "Diamond Dotz" }));
        QCOMPARE(list.shownColors(), (QStringList { "3031", "DD3001" }));
        QTest::keyClick(search, Qt::Key_3);
        QCOMPARE(list.shownSections(), QStringList { "DMC" });
        QCOMPARE(list.shownColors(), QStringList { "3031" });

        // No match anywhere: only the header is left.
        QTest::keyClicks(search, QStringLiteral("zz"));
        QVERIFY(list.shownSections().isEmpty());
        // Clearing the text leaves the chip on, so 7, B5200 and DD2310 stay out until the chip is
        // clicked again.
        wrapper->findChild<QToolButton *>(QStringLiteral("colorsPickerClear"))->click();
        QVERIFY(search->text().isEmpty());
        QCOMPARE(list.shownColors(), (QStringList { "310", "3031", "DD3001" }));
        kitOnly->click();
        QCOMPARE(
            list.shownColors(), (QStringList { "310", "3031", "7", "B5200", "DD2310", "DD3001" }));
    }

    void tickingAndCollapsingRows()
    {
        QVERIFY(a().start({ pickerKit(kPickerKit, DrillType::Square, {}) }));
        ColorsPickerPageWrapper *wrapper = open({});
        QVERIFY(wrapper);
        ColorsPickerList &list = wrapper->page().list();

        clickColor(wrapper, QStringLiteral("B5200"));
        clickColor(wrapper, QStringLiteral("7"));
        QCOMPARE(wrapper->bloc().state().selectedColorIds, (QStringList { "B5200", "7" }));
        QCOMPARE(title(wrapper), QStringLiteral("Pick Colors (2 picked)"));

        // Each row shows its colour's swatch.
        list.verticalScrollBar()->setValue(list.sectionTop(QStringLiteral("DMC")));
        const QImage shot = list.viewport()->grab().toImage();
        const int swatchX = 16 + ColorsPickerList::kSwatchSide / 2;
        // rowTop() counts from the start of the content but the image shows the viewport, so the
        // scroll value is taken off to reach the middle of the row in the image.
        const int rowMiddle = ColorsPickerList::kRowHeight / 2 - list.verticalScrollBar()->value();
        QCOMPARE(shot.pixelColor(swatchX, list.rowTop(QStringLiteral("310")) + rowMiddle),
            QColor(Qt::black));
        QCOMPARE(shot.pixelColor(swatchX, list.rowTop(QStringLiteral("3031")) + rowMiddle),
            QColor(0x4B, 0x3C, 0x2A));

        // While its colours scroll the header stays at the top; its name does nothing, its
        // arrow collapses the section.
        list.verticalScrollBar()->setValue(list.rowTop(QStringLiteral("3031")));
        QCOMPARE(list.sectionAt(QPoint(30, 20)), QStringLiteral("DMC"));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(30, 20));
        QVERIFY(wrapper->bloc().state().hiddenSections.isEmpty());
        QTest::mouseClick(
            list.viewport(), Qt::LeftButton, {}, QPoint(list.viewport()->width() - 20, 20));
        QCOMPARE(wrapper->bloc().state().hiddenSections, QStringList { "DMC" });
        // A collapsed section loses its rows but keeps its header, so that it can be opened again.
        QCOMPARE(list.shownColors(), (QStringList { "DD2310", "DD3001" }));
        QCOMPARE(list.shownSections(), (QStringList { "DMC", "Diamond Dotz" }));
    }

    void leaving_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("events");

        // Confirm stores the ticks and logs their number, close logs a cancel, and back logs
        // nothing; the last two leave the kit with 310. The order 7, 310 comes from the sorting in
        // the save, not from the clicks.
        QTest::newRow("confirm") << "confirm" << QStringList { "7", "310" }
                                 << QStringList { "pick_colors_apply(amount=2)" };
        QTest::newRow("close") << "close" << QStringList { "310" }
                               << QStringList { "pick_colors_cancel()" };
        QTest::newRow("back") << "back" << QStringList { "310" } << QStringList {};
    }
    void leaving()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, events);
        QVERIFY(a().start({ pickerKit(kPickerKit, DrillType::Square, { pageBags("310", 1) }) }));
        ColorsPickerPageWrapper *wrapper = open({ QStringLiteral("310") });
        QVERIFY(wrapper);
        // A QPointer turns null when its object is destroyed, so these two watch the page and its
        // bloc without keeping them alive.
        QPointer<ColorsPickerPageWrapper> shown(wrapper);
        QPointer<ColorsPickerBloc> bloc(&wrapper->bloc());
        clickColor(wrapper, QStringLiteral("7"));

        if (how == QLatin1String("back"))
            QTest::keyClick(screen_->navigator().topRoute(), Qt::Key_Escape);
        else
            wrapper
                ->findChild<QToolButton *>(QStringLiteral("colorsPicker")
                    + (how == QLatin1String("confirm") ? QStringLiteral("Confirm")
                                                       : QStringLiteral("Close")))
                ->click();
        QTRY_VERIFY(shown.isNull());
        QVERIFY(bloc.isNull());
        QTest::qWait(20);

        QCOMPARE(screen_->navigator().overlayCount(), 0);
        QCOMPARE(storedColorIds(a().storedKit(kPickerKit)), stored);
        // Both kinds of event are joined into one list, so an event of the wrong kind fails the
        // row too.
        QCOMPARE(a().events(QStringLiteral("pick_colors_apply"))
                + a().events(QStringLiteral("pick_colors_cancel")),
            events);
    }

    void confirmingADeletedKitStaysOpen()
    {
        QVERIFY(a().start({ pickerKit(kPickerKit, DrillType::Square, { pageBags("310", 1) }) }));
        ColorsPickerPageWrapper *wrapper = open({ QStringLiteral("310") });
        QVERIFY(wrapper);
        awaitTask(a().projects().deleteProject(kPickerKit));

        wrapper->findChild<QToolButton *>(QStringLiteral("colorsPickerConfirm"))->click();
        // Staying open gives no change to poll for, so a fixed wait leaves time for a wrong close
        // to happen.
        QTest::qWait(50);
        QCOMPARE(screen_->navigator().overlayCount(), 1);
        QVERIFY(!a().storedKit(kPickerKit));
        // The apply event stands for a finished write, so a failed one must not log it.
        QVERIFY(a().events(QStringLiteral("pick_colors_apply")).isEmpty());
        // Still usable: closing works.
        wrapper->findChild<QToolButton *>(QStringLiteral("colorsPickerClose"))->click();
        QTRY_COMPARE(screen_->navigator().overlayCount(), 0);
    }
};

MOSALO_TEST(ColorsPickerPageTest)

#include "colors_picker_page_test.moc"
