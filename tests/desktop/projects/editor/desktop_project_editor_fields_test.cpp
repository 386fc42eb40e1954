/*
 * Builds the two columns of the desktop project editor over a real controller, drives them with
 * simulated keys, clicks and wheel turns, and checks both what the widgets show and what the
 * controller's working copy holds. FieldsScreen carries the fixtures: a test constructs it, calls
 * open(), and goes on only if that returned true, because the accessors dereference what open()
 * creates. Widgets are looked up by object name, so the names are a contract with the form. The
 * calendar and the popovers are searched from the window and awaited with the QTRY macros. The
 * same screen also supplies the pictures of a screenshot scene.
 */
#include "desktop/projects/desktop_kit_tag_chips.h"
#include "desktop/projects/editor/desktop_editor_choice_button.h"
#include "desktop/projects/editor/desktop_editor_date_field.h"
#include "desktop/projects/editor/desktop_project_editor.h"
#include "desktop/projects/editor/desktop_project_editor_fields.h"
#include "desktop/widgets/desktop_editor_text_box.h"
#include "desktop/widgets/desktop_segmented_switch.h"
#include "models/tag.h"
#include "pages/projects/project_editor_controller.h"
#include "pages/projects/project_editor_text_bindings.h"
#include "pages/tags/person_tags.h"
#include "pages/tags/person_tags_scope.h"
#include "repos/power_sync_projects_repository.h"
#include "repos/tags/power_sync_tags_repository.h"
#include "services/feature_flags.h"
#include "services/image_uploads_service.h"
#include "services/status_options.h"
#include "support/feature_flags_fixture.h"
#include "support/screen_fixture.h"
#include "support/screenshots.h"
#include "support/temp_preferences.h"
#include "support/test_registry.h"
#include "utils/clock.h"
#include "widgets/navigator.h"
#include "widgets/photo_thumbnails.h"

#include "pages/tags/tags_test_account.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>

#include <memory>
#include <stdexcept>

using namespace mosalo;

namespace {

// A stored kit of the tests.
Project storedKit(ProjectStatusTypes status)
{
    // The id is fixed because the tags test asks the account for what is stored under kit-1.
    // Callers change the returned kit further through edit() before handing it to open().
    Project kit = Project::createEmptyProject(status);
    kit.edit().documentID = QStringLiteral("kit-1");
    kit.edit().projectName = QStringLiteral("Lavender Field");
    return kit;
}

// A day as the English form writes it ("May 01, 2024").
QString englishDate(const QDate &day)
{
    // The locale is named because a default QLocale could spell the month in the machine's
    // language. The dd pads the day to two digits, which the expected texts rely on.
    return QLocale(QLocale::English).toString(day, QStringLiteral("MMMM dd, yyyy"));
}

// The returned check says yes to one flag name and no to any other, even when `on` is true. `on`
// is captured by value, so the check stays valid after this call returns.
FeatureFlagCheck abandonedFlag(bool on)
{
    return [on](const QString &flag) { return on && flag == kAbandonedStatusFlag; };
}

// Both columns of the editor over a real controller, its text bindings and the account's
// repositories, side by side in a shown window with a navigator (for the popovers).
class FieldsScreen final {
public:
    // Builds what does not depend on the kit under test; the controller, the host and the fields
    // wait for open(). The options reach the screen fixture here, so language, theme and window
    // size are set before any widget of the form exists.
    explicit FieldsScreen(test::ScreenOptions options = {})
        : screen_(std::make_unique<test::ScreenFixture>(options))
        , preferences_(std::make_unique<test::TempPreferences>())
        , account_(std::make_unique<test::TagsTestAccount>())
    {
        images_ = std::make_unique<ImageUploadsService>(ImageUploadsService::Dependencies {
            // Nothing in these tests uploads; the address is never asked.
            { QStringLiteral("http://127.0.0.1:9") },
            []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; },
            {},
            {},
            {},
            {} });
        // The lambda has no co_await or co_return, so it is a plain function and not a coroutine:
        // the exception leaves the call itself. With a co_return in it, the exception would travel
        // in the task and appear where that is awaited.
        covers_ = std::make_unique<PhotoThumbnails>([](QString) -> QCoro::Task<QString> {
            throw std::runtime_error("no covers in these tests");
        });
    }

    // The resets repeat the reverse order of declaration, which the language would follow anyway.
    // What the body adds is deleting the host first and closing the editor before it is destroyed.
    ~FieldsScreen()
    {
        // The host is a child of the screen's window, which would otherwise delete it last, after
        // the controller that the bindings and fields were built on. If open() gave up early the
        // pointer is null, and deleting null does nothing.
        delete host_;
        // There is no controller if open() was not called or failed before creating it.
        if (editor_)
            editor_->close();
        editor_.reset();
        // The scope was built from raw pointers to the flags and to the account's tags repository,
        // so it goes before both of them.
        tagScope_.reset();
        features_.reset();
        covers_.reset();
        images_.reset();
        account_.reset();
        preferences_.reset();
        screen_.reset();
    }
    FieldsScreen(const FieldsScreen &) = delete;
    FieldsScreen &operator=(const FieldsScreen &) = delete;

    test::TagsTestAccount &account() { return *account_; }
    test::ScreenFixture &screen() { return *screen_; }

    // Opens the columns for a new kit (no `kit`) or a stored one, which is stored first.
    bool open(bool wishList,
        std::optional<Project> kit = std::nullopt,
        FeatureFlagCheck flags = {},
        const QList<Tag> &tags = {})
    {
        if (kit)
            account_->storeKits({ *kit });
        if (!tags.isEmpty())
            account_->storeTags(tags);
        // A false return from here leaves the editor, the host and the fields null, so the
        // accessors below must not be used. The tests wrap the call in QVERIFY, which leaves the
        // test at once on failure.
        if (!account_->open())
            return false;
        editor_ = std::make_unique<ProjectEditorController>(
            ProjectEditorServices { account_->projects(),
                *images_,
                account_->analytics(),
                preferences_->preferences() },
            wishList,
            kit);
        host_ = new QWidget(screen_->window());
        host_->setObjectName(QStringLiteral("fieldsHost"));
        // A child widget paints no background of its own by default, and the screenshot scene
        // saves this host rather than the whole window.
        host_->setAutoFillBackground(true);
        // The host owns the bindings, the columns and the fields.
        bindings_ = new ProjectEditorTextBindings(*editor_, host_);
        // Null pointers and empty functions stand for services this screen does not offer; the
        // three tag members are filled in below when the caller gave tags. `flags` is moved from
        // here, so it must not be read afterwards.
        DesktopProjectEditorServices services {
            .projects = account_->projects(),
            .preferences = preferences_->preferences(),
            .analytics = account_->analytics(),
            .covers = *covers_,
            .tags = nullptr,
            .tagsEnabled = {},
            .personTags = nullptr,
            .flags = std::move(flags),
            .chooseImage = {},
            .cropCover = {},
        };
        // The tags field needs the repository, the enabled check and the person scope together.
        // With an empty list all three stay unset, and the form then has no tags field, which one
        // of the tests checks.
        if (!tags.isEmpty()) {
            features_
                = std::make_unique<test::FeatureFlagsFixture>(QStringList { FeatureFlags::tags });
            // The enabled check asks the flags, so they have to be ready before the fields are
            // built. The wait runs the event loop and gives up after Qt's default timeout, in
            // which case open() fails.
            if (!QTest::qWaitFor([this] { return features_->isReady(); }))
                return false;
            // Taken as raw pointers so that the lambda can copy them instead of referring to the
            // local `services`. Both objects outlive the fields, because the destructor deletes
            // the host before either.
            FeatureFlags *flagsOn = &features_->flags();
            TagsRepository *repository = &account_->tags();
            tagScope_ = std::make_unique<PersonTagsScope>(repository, flagsOn);
            services.tags = repository;
            services.tagsEnabled
                = [flagsOn, repository] { return tagsEnabledFor(flagsOn, repository); };
            services.personTags = tagScope_.get();
        }
        fields_ = new DesktopProjectEditorFields(services, *editor_, *bindings_, host_);
        // The notes belong to the dialog's left column, which these tests leave out.
        bindings_->notes()->hide();
        // Adding the columns to this layout makes them children of the host, which is why find()
        // can search from there. Equal stretch shares the width between them, and the top
        // alignment keeps a short column from being centred in the height.
        auto *row = new QHBoxLayout(host_);
        row->setContentsMargins(24, 4, 24, 24);
        row->setSpacing(48);
        row->addWidget(fields_->basicAndPurchase(), 1, Qt::AlignTop);
        row->addWidget(fields_->projectDetails(), 1, Qt::AlignTop);
        host_->setGeometry(screen_->window()->rect());
        // isVisible() is false while an ancestor is hidden, so the visibility checks in the tests
        // depend on the host being shown.
        host_->show();
        return true;
    }

    // Usable once open() has returned true; before that the pointers behind these accessors are
    // null.
    [[nodiscard]] ProjectEditorController &editor() const { return *editor_; }
    [[nodiscard]] DesktopProjectEditorFields &fields() const { return *fields_; }
    [[nodiscard]] QWidget *host() const { return host_; }

    // Searches the whole tree below the host and gives null when no child has that name and type.
    // Some tests use the null as their answer, for example to show that there is no tags field.
    template <class T = QWidget>
    [[nodiscard]] T *find(const QString &name) const
    {
        return host_->findChild<T *>(name);
    }
    [[nodiscard]] QLineEdit *text(const QString &field) const
    {
        return find<QLineEdit>(QStringLiteral("projectEditorField_") + field);
    }
    // The line edit sits directly inside its text box, so the box is its parent. The field must
    // exist, since its pointer is dereferenced; a parent of another class would give null.
    [[nodiscard]] DesktopEditorTextBox *box(const QString &field) const
    {
        return qobject_cast<DesktopEditorTextBox *>(text(field)->parentWidget());
    }
    [[nodiscard]] QLabel *error(const QString &field) const
    {
        return find<QLabel>(QStringLiteral("projectEditorError_") + field);
    }
    // Null when the details column was left out, as for a new wishlist item.
    [[nodiscard]] DesktopEditorDateField *date(const QString &field) const
    {
        return find<DesktopEditorDateField>(QStringLiteral("projectEditorDate_") + field);
    }
    [[nodiscard]] QComboBox *status() const
    {
        return find<QComboBox>(QStringLiteral("projectEditorStatus"));
    }
    // Gives the label's text, symbol and decimals included, such as "$ 12.50", so comparisons
    // cover the formatting as well as the sum.
    [[nodiscard]] QString total() const
    {
        return find<QLabel>(QStringLiteral("projectEditorTotalAmount"))->text();
    }
    // The texts of the labels above the fields of a column.
    [[nodiscard]] static QStringList labels(const QWidget *column)
    {
        // The labels of the fields share one object name, so this search collects them at any
        // depth below the column.
        QStringList texts;
        for (const QLabel *label :
            column->findChildren<QLabel *>(QStringLiteral("projectEditorLabel")))
            texts << label->text();
        return texts;
    }
    [[nodiscard]] QStringList statusTitles() const
    {
        QStringList titles;
        for (int i = 0; i < status()->count(); ++i)
            titles << status()->itemText(i);
        return titles;
    }
    // The calendar of an open date picker.
    [[nodiscard]] QCalendarWidget *calendar() const
    {
        // Null means that no picker is open. Tests wait on that answer in both directions, for the
        // calendar to appear and for it to go away.
        return screen_->window()->findChild<QCalendarWidget *>(
            QStringLiteral("projectEditorDatePicker"));
    }

private:
    // The order of the members matters: they are destroyed from the last to the first, so a later
    // one may hold references to an earlier one, as the controller does to the account, the images
    // and the preferences.
    std::unique_ptr<test::ScreenFixture> screen_;
    std::unique_ptr<test::TempPreferences> preferences_;
    std::unique_ptr<test::TagsTestAccount> account_;
    std::unique_ptr<ImageUploadsService> images_;
    std::unique_ptr<PhotoThumbnails> covers_;
    std::unique_ptr<test::FeatureFlagsFixture> features_;
    std::unique_ptr<PersonTagsScope> tagScope_;
    std::unique_ptr<ProjectEditorController> editor_;
    // Plain pointers because Qt parents own these objects: the window owns the host, and the host
    // owns the other two. They stay null until open() sets them.
    ProjectEditorTextBindings *bindings_ = nullptr;
    QWidget *host_ = nullptr;
    DesktopProjectEditorFields *fields_ = nullptr;
};

// Sends real key events, so the form reacts as it does to a user. Selecting everything first makes
// the new text replace the old one; an empty `text` sends no keys and would leave the old content
// in place.
void typeInto(QLineEdit *box, const QString &text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
}

} // namespace

// Qt Test runs the private slots one by one, and a slot ending in _data fills the table for the
// slot it is named after, which then runs once per row. Each test builds its own FieldsScreen, so
// no kit, flag or language carries over to the next.
class DesktopProjectEditorFieldsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void labelsAndColumnsFollowWhatWasOpened_data();
    void labelsAndColumnsFollowWhatWasOpened();
    void unitWritesOnlyTheUnit_data();
    void unitWritesOnlyTheUnit();
    void totalAndSymbolsFollowTheCurrencyShown();
    void abandonedStatusShowsItsDateRow();
    void abandonedIsOfferedOnlyWhenFlaggedOrAbandoned_data();
    void abandonedIsOfferedOnlyWhenFlaggedOrAbandoned();
    void clearingADateShowsAddDate();
    void datesFollowTheLanguage();
    void pickerOpensInsideItsRangeAndClosingWritesNothing();
    void pickedDayIsWrittenAtLocalMidnight();
    void controlsWriteOntoTheCurrentWorkingCopy();
    void tagsFieldEditsTheWorkingCopysTags();
    void errorsShowOnlyAtASaveAttemptAndStayUntilTheNext();
};

// The labels depend on `wishList` alone, while the details depend on both flags: a wishlist item
// has none when it is new and has them once it is stored.
void DesktopProjectEditorFieldsTest::labelsAndColumnsFollowWhatWasOpened_data()
{
    QTest::addColumn<bool>("wishList");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("shopLabel");
    QTest::addColumn<QString>("linkLabel");
    QTest::addColumn<bool>("details");
    QTest::newRow("new wishlist item")
        << true << false << QStringLiteral("Shop Name") << QStringLiteral("Shop URL") << false;
    QTest::newRow("new kit") << false << false << QStringLiteral("Obtained From")
                             << QStringLiteral("Obtained From URL") << true;
    // A stored wishlist item shows its details: only adding one leaves them out.
    QTest::newRow("stored wishlist item")
        << true << true << QStringLiteral("Shop Name") << QStringLiteral("Shop URL") << true;
}

void DesktopProjectEditorFieldsTest::labelsAndColumnsFollowWhatWasOpened()
{
    QFETCH(bool, wishList);
    QFETCH(bool, stored);
    QFETCH(QString, shopLabel);
    QFETCH(QString, linkLabel);
    QFETCH(bool, details);
    FieldsScreen screen;
    std::optional<Project> kit;
    if (stored) {
        // The one stored row is a wishlist item, so the status and the isWishList mark are both
        // set. A row with an ordinary stored kit would need a branch of its own here.
        kit = storedKit(ProjectStatusTypes::wishList);
        kit->edit().isWishList = true;
    }
    QVERIFY(screen.open(wishList, kit));

    const QStringList middle = FieldsScreen::labels(screen.fields().basicAndPurchase());
    QVERIFY(middle.contains(shopLabel));
    QVERIFY(middle.contains(linkLabel));
    QVERIFY(middle.contains(QStringLiteral("If sold, at what price")));
    // The list compares whole strings, so "Obtained From URL" does not count as "Obtained From".
    // The two names exclude each other, which these two lines check from both sides.
    QCOMPARE(middle.contains(QStringLiteral("Obtained From")), !wishList);
    QCOMPARE(middle.contains(QStringLiteral("Shop Name")), wishList);
    QWidget *right = screen.fields().projectDetails();
    // The column widget exists even without details, so that open() can lay it out; it is then
    // simply empty.
    QCOMPARE(right->findChildren<QWidget *>().isEmpty(), !details);
    QCOMPARE(right->findChildren<DesktopEditorChoiceButton *>().size(), details ? 6 : 0);
    QCOMPARE(screen.date(QStringLiteral("dateStarted")) != nullptr, details);
}

void DesktopProjectEditorFieldsTest::unitWritesOnlyTheUnit_data()
{
    QTest::addColumn<std::optional<PictureDimensions>>("size");
    QTest::addColumn<PictureDimensions>("expected");
    QTest::newRow("a kit without a size gets one with only the unit")
        << std::optional<PictureDimensions>()
        << PictureDimensions { std::nullopt, std::nullopt, SizeMeasureUnit::inch };
    // 40 by 50 cm becomes 40 by 50 inch. The switch changes the unit and leaves the numbers alone;
    // a conversion would give about 15.7 by 19.7.
    QTest::newRow("a sized kit keeps its numbers")
        << std::optional(PictureDimensions { 40.0, 50.0, SizeMeasureUnit::cm })
        << PictureDimensions { 40.0, 50.0, SizeMeasureUnit::inch };
}

void DesktopProjectEditorFieldsTest::unitWritesOnlyTheUnit()
{
    QFETCH(std::optional<PictureDimensions>, size);
    QFETCH(PictureDimensions, expected);
    FieldsScreen screen;
    Project kit = storedKit(ProjectStatusTypes::started);
    kit.edit().dimensions = size;
    QVERIFY(screen.open(false, kit));
    auto *unit = screen.find<DesktopSegmentedSwitch>(QStringLiteral("projectEditorUnit"));
    // Index 0 is cm, and the kit without a size starts there too.
    QCOMPARE(unit->currentIndex(), 0);
    QVERIFY(screen.find<QAbstractButton>(QStringLiteral("projectEditorUnit_cm"))->isChecked());

    // The typed numbers differ from the stored 40 by 50 on purpose. If the unit click also wrote
    // the texts into the size, the comparison below would find 40.5 by 30.
    typeInto(screen.text(QStringLiteral("width")), QStringLiteral("40,5"));
    typeInto(screen.text(QStringLiteral("height")), QStringLiteral("30"));
    QTest::mouseClick(
        screen.find<QAbstractButton>(QStringLiteral("projectEditorUnit_inch")), Qt::LeftButton);

    // The working copy still has its old numbers, or none, with the new unit. The typed texts are
    // kept apart from it and are read through textOf().
    QCOMPARE(screen.editor().edited()->dimensions, std::optional(expected));
    QCOMPARE(unit->currentIndex(), 1);
    // The typed texts are not converted.
    QCOMPARE(screen.text(QStringLiteral("width"))->text(), QStringLiteral("40,5"));
    QCOMPARE(screen.editor().textOf(ProjectTextField::width), QStringLiteral("40,5"));
    QCOMPARE(screen.text(QStringLiteral("height"))->text(), QStringLiteral("30"));
}

void DesktopProjectEditorFieldsTest::totalAndSymbolsFollowTheCurrencyShown()
{
    FieldsScreen screen;
    QVERIFY(screen.open(false));
    typeInto(screen.text(QStringLiteral("cost")), QStringLiteral("10"));
    typeInto(screen.text(QStringLiteral("shippingCost")), QStringLiteral("2,5"));
    // 10 plus 2.5 gives 12.50: the comma is read as a decimal separator, while the total is
    // written with a point and two decimals.
    QCOMPARE(screen.total(), QStringLiteral("$ 12.50"));
    QCOMPARE(screen.box(QStringLiteral("shippingCost"))->prefix(), QStringLiteral("$"));
    // The cost box carries no symbol, unlike the three other price boxes checked further down.
    QCOMPARE(screen.box(QStringLiteral("cost"))->prefix(), QString());
    auto *currency = screen.find<QAbstractButton>(QStringLiteral("projectEditorCurrency"));
    QCOMPARE(currency->text(), QStringLiteral("USD"));

    QTest::mouseClick(currency, Qt::LeftButton);
    QLineEdit *search = nullptr;
    // The single equals sign is meant: the macro repeats the search until it finds the box or
    // times out, and `search` keeps the last result for the lines below.
    QTRY_VERIFY(search
        = screen.screen().window()->findChild<QLineEdit *>(QStringLiteral("currencySearch")));
    QTest::keyClicks(search, QStringLiteral("EUR"));
    QTest::keyClick(search, Qt::Key_Return);

    // The choice may take effect a moment after the Return key, so this check waits. Once the
    // working copy has the new code, the following ones can compare at once.
    QTRY_COMPARE(screen.editor().edited()->currency, std::optional(QStringLiteral("EUR")));
    QCOMPARE(currency->text(), QStringLiteral("EUR"));
    QVERIFY(currency->accessibleName().contains(QStringLiteral("Euro")));
    // The symbol changes and the amount does not: no exchange rate is applied.
    QCOMPARE(screen.total(), QStringLiteral("€ 12.50"));
    for (const QString &field :
        { QStringLiteral("shippingCost"), QStringLiteral("taxCost"), QStringLiteral("soldPrice") })
        QCOMPARE(screen.box(field)->prefix(), QStringLiteral("€"));
    // The total keeps following the texts in the new currency.
    typeInto(screen.text(QStringLiteral("taxCost")), QStringLiteral("0.25"));
    QCOMPARE(screen.total(), QStringLiteral("€ 12.75"));
}

void DesktopProjectEditorFieldsTest::abandonedStatusShowsItsDateRow()
{
    FieldsScreen screen;
    QVERIFY(screen.open(false, storedKit(ProjectStatusTypes::started), abandonedFlag(true)));
    // The row is there from the start and merely hidden, so one pointer serves the whole test.
    QWidget *row = screen.find(QStringLiteral("projectEditorAbandonedRow"));
    QVERIFY(!row->isVisible());
    QComboBox *status = screen.status();
    QCOMPARE(status->currentText(), QStringLiteral("Started"));

    status->setFocus();
    QTest::keyClick(status, Qt::Key_End); // the last status: Abandoned
    QCOMPARE(screen.editor().edited()->status, ProjectStatusTypes::abandoned);
    QCOMPARE(status->currentText(), QStringLiteral("Abandoned"));
    QVERIFY(row->isVisible());
    // The test gives the kit no abandoned date, so choosing the status has to be what fills in
    // today, taken from the app's clock.
    const QDate today = appClock().now().date();
    QCOMPARE(screen.date(QStringLiteral("dateAbandoned"))->shownDate(), std::optional(today));
    QCOMPARE(screen.date(QStringLiteral("dateAbandoned"))->shownText(), englishDate(today));

    QTest::keyClick(status, Qt::Key_Up); // Completed - Gifted
    QCOMPARE(screen.editor().edited()->status, ProjectStatusTypes::completedGifted);
    QVERIFY(!row->isVisible());

    // A wheel turned over the drop-down while the column scrolls leaves the status alone.
    const QPointF inside(status->rect().center());
    // An angle of -120 is one notch of a usual wheel, turned downwards. A plain QComboBox would
    // step to the next entry, here from Completed - Gifted back to Abandoned, so the unchanged
    // status shows that the drop-down ignores the wheel.
    QWheelEvent wheel(inside,
        status->mapToGlobal(inside),
        QPoint(),
        QPoint(0, -120),
        Qt::NoButton,
        Qt::NoModifier,
        Qt::NoScrollPhase,
        false);
    // sendEvent delivers before it returns, so the event may live on the stack and the checks need
    // no waiting.
    QApplication::sendEvent(status, &wheel);
    QCOMPARE(screen.editor().edited()->status, ProjectStatusTypes::completedGifted);
    QCOMPARE(status->currentText(), QStringLiteral("Completed - Gifted"));
}

void DesktopProjectEditorFieldsTest::abandonedIsOfferedOnlyWhenFlaggedOrAbandoned_data()
{
    QTest::addColumn<bool>("flag");
    QTest::addColumn<ProjectStatusTypes>("stored");
    QTest::addColumn<bool>("offered");
    QTest::newRow("flag off, never abandoned") << false << ProjectStatusTypes::started << false;
    // A kit already abandoned needs its own status in the list even with the flag off, or the
    // drop-down could not show it.
    QTest::newRow("flag off, stored abandoned") << false << ProjectStatusTypes::abandoned << true;
    QTest::newRow("flag on") << true << ProjectStatusTypes::onHold << true;
}

void DesktopProjectEditorFieldsTest::abandonedIsOfferedOnlyWhenFlaggedOrAbandoned()
{
    QFETCH(bool, flag);
    QFETCH(ProjectStatusTypes, stored);
    QFETCH(bool, offered);
    FieldsScreen screen;
    QVERIFY(screen.open(false, storedKit(stored), abandonedFlag(flag)));
    QCOMPARE(screen.statusTitles().contains(QStringLiteral("Abandoned")), offered);
    QCOMPARE(screen.status()->count(), offered ? 9 : 8);
    QCOMPARE(screen.statusTitles().first(), QStringLiteral("Wish List"));

    // Another status chosen in the form does not take the offer away from a stored abandoned
    // kit.
    screen.status()->setFocus();
    QTest::keyClick(screen.status(), Qt::Key_Home);
    QCOMPARE(screen.editor().edited()->status, ProjectStatusTypes::wishList);
    // In the row with the flag off and a stored abandoned kit, the working copy now says wishList.
    // The offer therefore has to come from the kit as it was opened, not from the status currently
    // chosen.
    QCOMPARE(screen.statusTitles().contains(QStringLiteral("Abandoned")), offered);
}

void DesktopProjectEditorFieldsTest::clearingADateShowsAddDate()
{
    FieldsScreen screen;
    Project kit = storedKit(ProjectStatusTypes::started);
    kit.edit().dateStarted = QDateTime(QDate(2024, 5, 1), QTime(0, 0));
    QVERIFY(screen.open(false, kit));
    DesktopEditorDateField *started = screen.date(QStringLiteral("dateStarted"));
    QCOMPARE(started->shownText(), QStringLiteral("May 01, 2024"));
    auto *clear
        = screen.find<QAbstractButton>(QStringLiteral("projectEditorDateClear_dateStarted"));
    QVERIFY(clear->isVisible());
    QCOMPARE(clear->toolTip(), QStringLiteral("Clear"));
    QCOMPARE(screen.date(QStringLiteral("dateFinished"))->shownText(), QStringLiteral("Add date"));

    QTest::mouseClick(clear, Qt::LeftButton);
    // A cleared date is an empty optional, not an optional holding an invalid QDateTime.
    QCOMPARE(screen.editor().edited()->dateStarted, std::nullopt);
    QCOMPARE(started->shownText(), QStringLiteral("Add date"));
    QVERIFY(!clear->isVisible());
    // The clear button is not the box: no calendar opened.
    QVERIFY(!screen.calendar());
}

void DesktopProjectEditorFieldsTest::datesFollowTheLanguage()
{
    test::ScreenOptions german;
    german.language = QStringLiteral("de");
    FieldsScreen screen(german);
    Project kit = storedKit(ProjectStatusTypes::started);
    kit.edit().dateStarted = QDateTime(QDate(2026, 12, 10), QTime(0, 0));
    QVERIFY(screen.open(false, kit));
    DesktopEditorDateField *started = screen.date(QStringLiteral("dateStarted"));
    QCOMPARE(started->shownText(), QStringLiteral("10. Dezember 2026"));
    // The accessible name and the tooltip carry the full date as well, so they have to be
    // translated along with the visible text.
    QCOMPARE(started->accessibleName(), QStringLiteral("10. Dezember 2026"));
    QCOMPARE(started->toolTip(), QStringLiteral("10. Dezember 2026"));

    // The calendar names its months and days in the same language.
    QTest::mouseClick(started, Qt::LeftButton);
    QTRY_VERIFY(screen.calendar());
    QCOMPARE(screen.calendar()->locale().language(), QLocale::German);
    // QCalendarWidget handles its keys in the table view inside it, so the tests send them there
    // and not to the calendar itself.
    QTest::keyClick(screen.calendar()->findChild<QTableView *>(), Qt::Key_Escape);
    QTRY_VERIFY(!screen.calendar());

    // The form stays open while the language changes. `started` is still the same widget, so it
    // has to rewrite its own texts without being built again.
    screen.screen().setLanguage(QStringLiteral("en"));
    QTRY_COMPARE(started->accessibleName(), QStringLiteral("December 10, 2026"));
    QCOMPARE(started->shownText(), QStringLiteral("December 10, 2026"));
}

void DesktopProjectEditorFieldsTest::pickerOpensInsideItsRangeAndClosingWritesNothing()
{
    FieldsScreen screen;
    Project kit = storedKit(ProjectStatusTypes::started);
    // The day lies before the earliest one the calendar offers, and the time is not midnight. A
    // value written back by the picker would therefore differ in the day, the time or both.
    const QDateTime old(QDate(2010, 3, 4), QTime(15, 30));
    kit.edit().dateOrdered = old;
    QVERIFY(screen.open(false, kit));
    DesktopEditorDateField *ordered = screen.date(QStringLiteral("dateOrdered"));
    QCOMPARE(ordered->shownText(), QStringLiteral("March 04, 2010"));

    QTest::mouseClick(ordered, Qt::LeftButton);
    QTRY_VERIFY(screen.calendar());
    QCalendarWidget *calendar = screen.calendar();
    QCOMPARE(calendar->minimumDate(), QDate(2015, 8, 1));
    QCOMPARE(calendar->maximumDate(), QDate(2101, 1, 1));
    // 4 March 2010 is before the range, so the calendar selects the nearest day it allows, the
    // first one.
    QCOMPARE(calendar->selectedDate(), QDate(2015, 8, 1));
    // The calendar moved its day into the range; the kit's own day is not touched by that.
    QCOMPARE(screen.editor().edited()->dateOrdered, std::optional(old));

    QTest::keyClick(calendar->findChild<QTableView *>(), Qt::Key_Escape);
    QTRY_VERIFY(!screen.calendar());
    QCOMPARE(screen.editor().edited()->dateOrdered, std::optional(old));
    QCOMPARE(ordered->shownText(), QStringLiteral("March 04, 2010"));
}

void DesktopProjectEditorFieldsTest::pickedDayIsWrittenAtLocalMidnight()
{
    FieldsScreen screen;
    Project kit = storedKit(ProjectStatusTypes::started);
    // A second date with a time of its own, to show at the end that picking one date leaves the
    // others as they were, time included.
    kit.edit().dateReceived = QDateTime(QDate(2023, 2, 10), QTime(9, 15));
    QVERIFY(screen.open(false, kit));

    // No date: the calendar opens on today.
    QTest::mouseClick(screen.date(QStringLiteral("dateOrdered")), Qt::LeftButton);
    QTRY_VERIFY(screen.calendar());
    const QDate today = appClock().now().date();
    QCOMPARE(screen.calendar()->selectedDate(), today);
    // Another control changes the working copy while the calendar is open.
    screen.editor().setTags({ QStringLiteral("tag-1") });
    // Left goes back one day and Return takes it, so the expected day is yesterday, also across
    // the start of a month or year.
    QTest::keyClick(screen.calendar()->findChild<QTableView *>(), Qt::Key_Left);
    QTest::keyClick(screen.calendar()->findChild<QTableView *>(), Qt::Key_Return);
    QTRY_VERIFY(!screen.calendar());

    const QDate picked = today.addDays(-1);
    QCOMPARE(screen.editor().edited()->dateOrdered, std::optional(QDateTime(picked, QTime(0, 0))));
    // QDateTime compares moments, so a UTC value for the same moment would pass the check above.
    // The time spec has to be checked separately.
    QCOMPARE(screen.editor().edited()->dateOrdered->timeSpec(), Qt::LocalTime);
    // A picker that wrote back the project as it was when the calendar opened would lose this tag.
    QCOMPARE(screen.editor().edited()->tags, QStringList { QStringLiteral("tag-1") });
    QCOMPARE(screen.editor().edited()->dateReceived,
        std::optional(QDateTime(QDate(2023, 2, 10), QTime(9, 15))));
    QCOMPARE(screen.date(QStringLiteral("dateOrdered"))->shownText(), englishDate(picked));
}

void DesktopProjectEditorFieldsTest::controlsWriteOntoTheCurrentWorkingCopy()
{
    FieldsScreen screen;
    QVERIFY(screen.open(false, storedKit(ProjectStatusTypes::started)));
    auto *crystal = screen.find<DesktopEditorChoiceButton>(
        QStringLiteral("projectEditorDrillType_CrystalRound"));
    auto *square
        = screen.find<DesktopEditorChoiceButton>(QStringLiteral("projectEditorDrillType_Square"));
    // storedKit() sets no drill type, so Square is what an empty project starts with.
    QVERIFY(square->isSelected());
    QVERIFY(!crystal->isSelected());

    // Changes made elsewhere (the tags popover, the currency) stay under later clicks.
    screen.editor().setTags({ QStringLiteral("tag-1") });
    // The controls were built before these two changes. One that wrote back the project it was
    // built with would drop the tag and the currency, which the checks below would notice.
    screen.editor().pickCurrency(Currency::fromCode(QStringLiteral("GBP")));
    QTest::mouseClick(crystal, Qt::LeftButton);
    QTest::mouseClick(screen.find<QAbstractButton>(QStringLiteral("projectEditorCoverage_Partial")),
        Qt::LeftButton);

    const Project &edited = screen.editor().edited();
    QCOMPARE(edited->drillType, DrillType::CrystalRound);
    QCOMPARE(edited->fullOrPartialDrillType, FullOrPartialDrillType::Partial);
    QCOMPARE(edited->tags, QStringList { QStringLiteral("tag-1") });
    QCOMPARE(edited->currency, std::optional(QStringLiteral("GBP")));
    QVERIFY(crystal->isSelected());
    QVERIFY(!square->isSelected());
    QCOMPARE(screen.find<DesktopSegmentedSwitch>(QStringLiteral("projectEditorCoverage"))
                 ->currentIndex(),
        1);
    // No price was entered, so the total is zero, already with the symbol of the currency set
    // through the controller.
    QCOMPARE(screen.total(), QStringLiteral("£ 0.00"));
    // Without the account's tags there is no tags field.
    QVERIFY(!screen.find(QStringLiteral("projectEditorTags")));
}

void DesktopProjectEditorFieldsTest::tagsFieldEditsTheWorkingCopysTags()
{
    FieldsScreen screen;
    Project kit = storedKit(ProjectStatusTypes::started);
    kit.edit().tags = { QStringLiteral("t1") };
    // The flag check is left empty, since the tags field depends on the tags passed last: they are
    // stored in the account and make open() fill in the tag services.
    QVERIFY(screen.open(false,
        kit,
        {},
        { test::testTag(QStringLiteral("t1"), QStringLiteral("Gift"), 1),
            test::testTag(QStringLiteral("t2"), QStringLiteral("Favourite"), 2) }));
    auto *box = screen.find<QAbstractButton>(QStringLiteral("projectEditorTags"));
    QVERIFY(box && box->isVisible());
    QCOMPARE(box->accessibleName(), QStringLiteral("Change tags"));
    auto *chips = screen.find<DesktopKitTagChips>(QStringLiteral("projectEditorTagChips"));
    QCOMPARE(chips->shownTagIds(), QStringList { QStringLiteral("t1") });

    QTest::mouseClick(box, Qt::LeftButton);
    QLineEdit *query = nullptr;
    QTRY_VERIFY(
        query = screen.screen().window()->findChild<QLineEdit *>(QStringLiteral("tagsQuery")));
    // The typed name narrows the choice to one tag, and Return adds it. It lands behind the tag
    // the kit already had, so the order is t1, t2.
    QTest::keyClicks(query, QStringLiteral("Favourite"));
    QTest::keyClick(query, Qt::Key_Return);
    const QStringList both { QStringLiteral("t1"), QStringLiteral("t2") };
    QTRY_COMPARE(screen.editor().edited()->tags, both);
    QTRY_COMPARE(chips->shownTagIds(), both);
    // Nothing is stored before the form saves.
    QCOMPARE(screen.account().storedKitTags(QStringLiteral("kit-1")),
        std::optional(QStringList { QStringLiteral("t1") }));

    // This change goes straight to the controller, past the popover. The chips have to follow the
    // working copy, whichever way it was changed.
    screen.editor().setTags({});
    QCOMPARE(chips->addTagsText(), QStringLiteral("Add tags"));
}

void DesktopProjectEditorFieldsTest::errorsShowOnlyAtASaveAttemptAndStayUntilTheNext()
{
    FieldsScreen screen;
    QVERIFY(screen.open(false));
    // Four cases for the save attempt: a width with a decimal comma, a height that is no number, a
    // link that is no URL, and a project name left empty.
    typeInto(screen.text(QStringLiteral("width")), QStringLiteral("40,5"));
    typeInto(screen.text(QStringLiteral("height")), QStringLiteral("abc"));
    typeInto(screen.text(QStringLiteral("obtainedFromUrl")), QStringLiteral("not a link"));
    // Typing shows no error.
    for (const QString &field : { QStringLiteral("projectName"),
             QStringLiteral("width"),
             QStringLiteral("height"),
             QStringLiteral("obtainedFromUrl") }) {
        // The error labels exist from the start and are hidden, so a missing label would be a
        // failure of its own and not pass as "no error".
        QVERIFY(screen.error(field));
        QVERIFY(!screen.error(field)->isVisible());
        QVERIFY(!screen.box(field)->hasError());
    }

    // Checks the texts as a save attempt does, shows what is wrong, and returns true when there is
    // nothing to show.
    QVERIFY(!screen.fields().showFieldErrors());
    QVERIFY(screen.error(QStringLiteral("height"))->isVisible());
    QCOMPARE(screen.error(QStringLiteral("height"))->text(), QStringLiteral("Invalid Value"));
    QVERIFY(screen.box(QStringLiteral("height"))->hasError());
    QCOMPARE(screen.error(QStringLiteral("projectName"))->text(),
        QStringLiteral("Please enter the project name"));
    QCOMPARE(screen.error(QStringLiteral("obtainedFromUrl"))->text(),
        QStringLiteral("Invalid URL formatting"));
    // A decimal comma is a number.
    QVERIFY(!screen.error(QStringLiteral("width"))->isVisible());

    // Corrected texts keep their errors until the next attempt.
    typeInto(screen.text(QStringLiteral("height")), QStringLiteral("30"));
    typeInto(screen.text(QStringLiteral("projectName")), QStringLiteral("Poppies"));
    // The text is valid by now, so the visible error is the result of the last attempt and not a
    // running check.
    QVERIFY(screen.error(QStringLiteral("height"))->isVisible());

    // The texts follow the language; the number error reads the same in every language.
    screen.screen().setLanguage(QStringLiteral("de"));
    // The name is filled in, yet its error is still shown and is translated in place: a change of
    // language neither repeats the check nor hides the result.
    QTRY_COMPARE(screen.error(QStringLiteral("projectName"))->text(),
        QStringLiteral("Bitte geben Sie den Projektnamen ein"));
    QCOMPARE(screen.error(QStringLiteral("height"))->text(), QStringLiteral("Invalid Value"));

    // A link without a scheme is accepted, unlike the text with spaces typed before.
    typeInto(screen.text(QStringLiteral("obtainedFromUrl")), QStringLiteral("example.com/kit"));
    // The second attempt checks the fields afresh. With everything corrected it returns true and
    // removes the labels and the marks on the boxes.
    QVERIFY(screen.fields().showFieldErrors());
    for (const QString &field : { QStringLiteral("projectName"),
             QStringLiteral("height"),
             QStringLiteral("obtainedFromUrl") }) {
        QVERIFY(!screen.error(field)->isVisible());
        QVERIFY(!screen.box(field)->hasError());
    }
}

namespace {

// Saves one picture of the columns in the scene's theme and language: either a new wishlist item
// with nothing filled in, or a stored kit with most of its fields filled.
void showFields(test::ScreenshotScene &scene, bool wishList)
{
    test::ScreenOptions options;
    options.windowSize = QSize(1000, 820);
    options.themeMode = scene.variant().mode;
    options.language = scene.variant().language;
    FieldsScreen screen(options);
    std::optional<Project> kit;
    if (!wishList) {
        // The abandoned status brings the row with the abandoned date into the picture.
        kit = storedKit(ProjectStatusTypes::abandoned);
        kit->edit().dimensions = PictureDimensions { 40.0, 50.0, SizeMeasureUnit::cm };
        kit->edit().numberOfColors = 42;
        kit->edit().artistName = QStringLiteral("Mira Lund");
        kit->edit().obtainedFrom = QStringLiteral("Sparkle Shop");
        kit->edit().cost = 24.99;
        kit->edit().shippingCost = 4.5;
        kit->edit().currency = QStringLiteral("EUR");
        kit->edit().drillType = DrillType::CrystalRound;
        kit->edit().dateOrdered = QDateTime(QDate(2024, 5, 1), QTime(0, 0));
        kit->edit().dateReceived = QDateTime(QDate(2024, 5, 14), QTime(0, 0));
        kit->edit().dateAbandoned = QDateTime(QDate(2024, 9, 2), QTime(0, 0));
        kit->edit().tags = { QStringLiteral("t1"), QStringLiteral("t2") };
    }
    // The wishlist picture passes no tags, so its form is built without the tag services.
    const QList<Tag> tags = wishList
        ? QList<Tag> {}
        : QList<Tag> { test::testTag(QStringLiteral("t1"), QStringLiteral("Gift"), 1),
              test::testTag(QStringLiteral("t2"), QStringLiteral("Favourite"), 2) };
    // If the form cannot be opened, no picture is saved for this variant.
    if (!screen.open(wishList, kit, abandonedFlag(true), tags))
        return;
    if (!wishList) {
        // "fifty" is not a number, so the kit's picture also shows an error below a field. Errors
        // appear after an attempt, hence the call that follows.
        typeInto(screen.text(QStringLiteral("height")), QStringLiteral("fifty"));
        screen.fields().showFieldErrors();
    }
    scene.save(screen.host(),
        wishList ? QStringLiteral("editor_fields_wishlist") : QStringLiteral("editor_fields_kit"));
}

} // namespace

// Gives two pictures, the kit and the wishlist item. Each call builds and tears down its own
// FieldsScreen, so nothing stored for the first one reaches the second.
MOSALO_SCREENSHOT_SCENE(ProjectEditorFields, [](test::ScreenshotScene &scene) {
    showFields(scene, false);
    showFields(scene, true);
})

MOSALO_TEST(DesktopProjectEditorFieldsTest)
#include "desktop_project_editor_fields_test.moc"
