/*
 * Checks RowDelegate inside a live QListView in two ways: by counting paint calls on a list of
 * 5000 rows, and by searching the pixels of a grabbed view for the theme's colours. Both tests
 * fill the view from a keyed model made by one helper, and both put an AppTheme into the locator
 * before the view exists. The view has to be exposed before its geometry and pixels are read, so
 * each test waits for that first.
 */
#include "blocs/keyed_list_model.h"
#include "blocs/list_roles.h"
#include "styles/app_theme.h"
#include "support/pixels.h"
#include "support/test_registry.h"
#include "utils/locator.h"
#include "widgets/row_delegate.h"

#include <QImage>
#include <QListView>
#include <QTest>

#include <memory>

using namespace mosalo;
using mosalo::test::channelDistance;
using mosalo::test::nearestPixel;

namespace {
struct Row {
    int id = 0;
    QString title;
    QString subtitle;
    QString trailing;
    bool operator==(const Row &) const = default;
};

using RowModel = KeyedListModel<Row, int>;

// Ids run from 0 to count - 1 and serve as the model's keys, so no two rows share one. The number
// in the title keeps titles distinct, while subtitle and trailing text are the same in every row.
std::unique_ptr<RowModel> rowModel(int count, const QString &trailing = QString())
{
    auto model = std::make_unique<RowModel>([](const Row &row) { return row.id; },
        [](const Row &row, int role) -> QVariant {
            if (role == ListRole::title)
                return row.title;
            if (role == ListRole::subtitle)
                return row.subtitle;
            if (role == ListRole::trailing)
                return row.trailing;
            // An invalid QVariant tells the view that there is no data for a role outside the
            // three above.
            return {};
        });
    QList<Row> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i)
        rows.append(Row {
            i, QStringLiteral("MMMMMMMM %1").arg(i), QStringLiteral("MMMMMMMMMMMM"), trailing });
    model->setItems(rows);
    return model;
}

// A list view calls paint once for each item it draws, so counting the calls counts the rows
// painted.
class CountingRowDelegate final : public RowDelegate {
public:
    using RowDelegate::RowDelegate;
    void paint(QPainter *painter,
        const QStyleOptionViewItem &option,
        const QModelIndex &index) const override
    {
        ++paints;
        RowDelegate::paint(painter, option, index);
    }
    // Mutable because paint is const in the Qt interface and still has to count.
    mutable int paints = 0;
};

// An item view fills its viewport with the Base colour, so setting it to the theme's surface gives
// the pixel checks an exact background to compare with.
void paintOn(QListView &view, const ThemeData &roles)
{
    QPalette palette = view.palette();
    palette.setColor(QPalette::Base, roles.scheme.surface);
    view.setPalette(palette);
}
} // namespace

class RowDelegateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after each test function and each data row, even when a check has failed and returned
    // early, so the next emplace finds no theme left behind.
    void cleanup() { locator().unregister<AppTheme>(); }

    void paintsOnlyTheVisibleRowsOfALongList()
    {
        locator().emplace<AppTheme>(ThemeMode::light);
        auto model = rowModel(5000, QStringLiteral("12"));
        QListView view;
        // Lets the view measure one row and reuse that size, instead of asking the delegate about
        // all 5000.
        view.setUniformItemSizes(true);
        // The view takes ownership of neither the delegate nor the model, so both stay here as
        // locals for as long as it paints.
        CountingRowDelegate delegate;
        view.setItemDelegate(&delegate);
        view.setModel(model.get());
        view.resize(360, 10 * RowDelegate::kRowHeight);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        // Showing the window has already painted rows; starting again from zero leaves only those
        // of the grab.
        delegate.paints = 0;
        const QImage shot = view.grab().toImage();
        QVERIFY(!shot.isNull());
        // Whole rows that fit, plus one that may be cut off. With a frame of 1 pixel the viewport
        // is 2 pixels short of ten rows, so the division gives 9 and the limit is 10.
        const int visible = view.viewport()->height() / RowDelegate::kRowHeight + 1;
        QVERIFY2(delegate.paints > 0, "nothing painted");
        QVERIFY2(delegate.paints <= visible,
            qPrintable(QStringLiteral("%1 rows painted for %2 visible")
                           .arg(delegate.paints)
                           .arg(visible)));
        QCOMPARE(view.visualRect(model->index(0)).height(), RowDelegate::kRowHeight);

        // Scrolled to the end, the last rows are the ones painted.
        view.scrollToBottom();
        delegate.paints = 0;
        view.grab();
        QVERIFY(delegate.paints > 0 && delegate.paints <= visible);
        // The counter can't tell which rows were painted, so the position of the last one, 4999,
        // is checked as well.
        QVERIFY(view.visualRect(model->index(4999)).intersects(view.viewport()->rect()));
    }

    void paintsTheTextsInTheThemesRoles_data()
    {
        QTest::addColumn<ThemeMode>("mode");
        QTest::newRow("light") << ThemeMode::light;
        QTest::newRow("dark") << ThemeMode::dark;
    }

    void paintsTheTextsInTheThemesRoles()
    {
        QFETCH(ThemeMode, mode);
        const AppTheme &theme = locator().emplace<AppTheme>(mode);
        auto model = rowModel(3, QStringLiteral("MMM"));
        QListView view;
        view.setUniformItemSizes(true);
        RowDelegate delegate;
        view.setItemDelegate(&delegate);
        view.setModel(model.get());
        // The frame is added at top and bottom so that the viewport holds three whole rows and the
        // middle one, read below, is not cut off.
        view.resize(360, 3 * RowDelegate::kRowHeight + 2 * view.frameWidth());
        const ThemeData &roles = theme.rolesFor(&view);
        paintOn(view, roles);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        const QImage shot = view.viewport()->grab().toImage();
        QStyleOptionViewItem option;
        option.initFrom(view.viewport());
        option.widget = &view;
        // visualRect uses viewport coordinates, and the shot is of the viewport too, so the
        // layout's rectangles can be used on the image as they are.
        option.rect = view.visualRect(model->index(1));
        const RowDelegate::Layout layout = delegate.layoutFor(option, model->index(1));
        QVERIFY(
            !layout.title.isEmpty() && !layout.subtitle.isEmpty() && !layout.trailing.isEmpty());
        QVERIFY(layout.title.bottom() <= layout.subtitle.top());
        QVERIFY(layout.title.right() < layout.trailing.left());

        QCOMPARE(nearestPixel(shot, layout.title, roles.scheme.surface), 0); // the row's background
        // Text gets a tolerance of 8 where the background gets none, because antialiased strokes
        // may not contain a pixel of the pure colour.
        QVERIFY(nearestPixel(shot, layout.title, roles.scheme.onSurface) <= 8);
        QVERIFY(nearestPixel(shot, layout.subtitle, roles.scheme.onSurfaceVariant) <= 8);
        QVERIFY(nearestPixel(shot, layout.trailing, roles.scheme.onSurfaceVariant) <= 8);
        // The subtitle is not painted in the title's colour.
        QVERIFY(nearestPixel(shot, layout.subtitle, roles.scheme.onSurface) > 8);
    }
};

MOSALO_TEST(RowDelegateTest)
#include "row_delegate_test.moc"
