// The fixture of the walk: the stand-in of the maker's services, started once per flow, one
// installation of the program per step, and the gestures a person makes on its window. Every
// screen reached is written as a picture into the walk's folder.
#pragma once

#include "account/account_scope.h"
#include "app_root.h"
#include "blocs/running_timer/running_timer_cubit.h"
#include "blocs/running_timer/running_timer_state.h"
#include "blocs/theme_cubit.h"
#include "build_settings.h"
#include "desktop/auth/desktop_access_page.h"
#include "desktop/auth/desktop_sign_in_page.h"
#include "desktop/colors/desktop_colors_page.h"
#include "desktop/colors/desktop_colors_wall.h"
#include "desktop/library/desktop_project_sections_view.h"
#include "desktop/projects/desktop_colors_picker_grid.h"
#include "desktop/projects/desktop_projects_flow.h"
#include "desktop/projects/desktop_projects_page.h"
#include "desktop/projects/editor/desktop_project_editor.h"
#include "desktop/projects/inspector/desktop_project_inspector.h"
#include "desktop/projects/panes/desktop_colors_pane.h"
#include "desktop/projects/panes/desktop_colors_pane_grid.h"
#include "desktop/projects/panes/desktop_photos_pane.h"
#include "desktop/shell/account_window.h"
#include "desktop/shell/desktop_selection_cubit.h"
#include "desktop/shell/desktop_shell.h"
#include "desktop/stats/desktop_stats_page.h"
#include "desktop/tags/tags_popover.h"
#include "desktop/timer/desktop_timer_actions.h"
#include "desktop/widgets/desktop_search_field.h"
#include "desktop/wishlist/desktop_wishlist_page.h"
#include "desktop_access_routes.h"
#include "desktop_update_routes.h"
#include "dev_server.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "main_window.h"
#include "models/project.h"
#include "pages/initial/initial_cubit.h"
#include "pages/initial/initial_state.h"
#include "pages/projects/progress_photos/gallery_photo_view_wrapper.h"
#include "pages/projects/project_editor_controller.h"
#include "platform/auth/secret_store.h"
#include "repos/power_sync_custom_colors_repository.h"
#include "repos/power_sync_drills_stock_repository.h"
#include "repos/power_sync_projects_repository.h"
#include "repos/projects_repository.h"
#include "repos/tags/power_sync_tags_repository.h"
#include "services/mosa_shared_preferences.h"
#include "styles/app_theme.h"
#include "support/await_task.h"
#include "support/sync_test_device.h"
#include "support/test_registry.h"
#include "sync/sync_database_service.h"
#include "utils/clock.h"
#include "utils/locator.h"
#include "utils/service_addresses.h"
#include "utils/timer_source.h"
#include "widgets/image_drop_target.h"
#include "widgets/snack_bar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>

using namespace mosalo;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(mosalo::ThemeMode)

namespace walk {

inline constexpr int kScreenLimitMs = 20'000;

// One installation of the program: its data folder, its preferences and the place the
// sign-in is kept, which outlive every launch of the walk.
struct Installation {
    Installation() = default;
    // A clock the walk put in goes with the installation, before the next flow starts.
    ~Installation() { setAppClock(nullptr); }
    Installation(const Installation &) = delete;
    Installation &operator=(const Installation &) = delete;

    QTemporaryDir folder;
    std::shared_ptr<SecretStore> secrets = std::make_shared<MemorySecretStore>();

    [[nodiscard]] QString preferencesFile() const
    {
        return folder.filePath(QStringLiteral("config/preferences.json"));
    }

    // The outside links the program opened.
    std::shared_ptr<QList<QUrl>> opened = std::make_shared<QList<QUrl>>();

    [[nodiscard]] std::unique_ptr<AppRoot> launch(
        std::optional<QString> initialLink = std::nullopt, TimerSource *timers = nullptr) const
    {
        AppRootSettings settings;
        settings.dataFolder = folder.filePath(QStringLiteral("data"));
        settings.preferencesFile = preferencesFile();
        settings.secrets = secrets;
        // Nothing leaves the machine: an outside link is only noted.
        settings.openUrl = [opened = opened](const QUrl &url) {
            opened->append(url);
            return true;
        };
        settings.initialLink = std::move(initialLink);
        settings.systemIsDark = false;
        settings.timers = timers;
        auto root = std::make_unique<AppRoot>(std::move(settings));
        test::awaitTask(root->start());
        return root;
    }
};

// Runs `action` at the first change of style, palette or language that reaches a widget after
// the event loop last ran, as a state published by then would.
class LookChangeHook final : public QObject {
public:
    explicit LookChangeHook(std::function<void()> action)
        : action_(std::move(action))
    {
    }

    [[nodiscard]] int calls() const { return calls_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const bool change = event->type() == QEvent::StyleChange
            || event->type() == QEvent::PaletteChange || event->type() == QEvent::LanguageChange;
        if (change && !armed_ && watched->isWidgetType()) {
            armed_ = true;
            ++calls_;
            action_();
            QTimer::singleShot(0, this, [this] { armed_ = false; });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> action_;
    bool armed_ = false;
    int calls_ = 0;
};

// A second device of the account (a phone) over the same stand-in, with the kits repository
// over its database; the caller connects it once its own repositories stand.
struct Phone {
    Phone(devserver::DevServer &server, const QString &uid)
        : device(server.baseUrl(), server.auth(), uid)
        , database(std::shared_ptr<SyncDatabase>(), &device.database())
        , kits(database)
    {
    }

    test::SyncTestDevice device;
    // The device's database, held by the device, for repositories over it.
    std::shared_ptr<SyncDatabase> database;
    PowerSyncProjectsRepository kits;
};

} // namespace walk

using namespace walk;

// The base of every flow: it starts the stand-in before the flow's steps and stops it after.
class WalkFixture : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The interactive hashing cost would make every sign-up slow.
        qputenv("MOSALO_DEVSERVER_FAST_PASSWORD_HASHING", "1");
        server_ = std::make_unique<devserver::DevServer>(standIn_.filePath(QStringLiteral("data")));
        QVERIFY(server_->listen() != 0);
        // Keepalives well inside the phone's idle limit, so that its stream is not dropped and
        // opened again every few seconds while the program is quiet.
        server_->syncService().setStreamSettings({ .keepaliveInterval = std::chrono::seconds(2) });
        const QString base = server_->baseUrl();
        // Read once by the program, on its first request.
        for (const auto &[name, value] : server_->serviceEnvironment())
            qputenv(name.constData(), value.toUtf8());
        QCOMPARE(serviceAddresses().apiHost, base);
        pictures_ = qEnvironmentVariable("MOSALO_WALK_DIR",
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("walk")));
        QVERIFY(QDir().mkpath(pictures_));
    }

    void cleanupTestCase() { server_.reset(); }

protected:
    // Signs up through the sign-in page's fields, as a person does.
    void signUp(const AppRoot &root, const QString &email, bool withPictures = false)
    {
        auto *signIn = waitFor<DesktopSignInPage>(root);
        QVERIFY(signIn);
        if (withPictures)
            picture(root, QStringLiteral("01_sign_in"));
        click(*signIn, "signUpLink");
        if (withPictures)
            picture(root, QStringLiteral("02_sign_up_phone_question"));
        click(*signIn, "phoneNoButton");
        type(*signIn, "emailField", email);
        type(*signIn, "passwordField", QStringLiteral("diamonds-42"));
        if (withPictures)
            picture(root, QStringLiteral("03_sign_up_filled"));
        click(*signIn, "primaryButton");
    }

    template <class Screen>
    Screen *waitFor(const AppRoot &root)
    {
        Screen *found = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                found = root.window()->findChild<Screen *>();
                return found && found->isVisible();
            },
            kScreenLimitMs);
        return shown ? found : nullptr;
    }

    static void click(QWidget &screen, const char *name)
    {
        auto *button = screen.findChild<QPushButton *>(QString::fromUtf8(name));
        QVERIFY2(button && button->isVisible() && button->isEnabled(), name);
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    // Shows the settings tab through the sidebar.
    void openSettings(const AppRoot &root)
    {
        auto *item = root.window()->findChild<QWidget *>(QStringLiteral("sidebarItem_settings"));
        QVERIFY(item);
        QTest::mouseClick(item, Qt::LeftButton);
        auto *page = root.window()->findChild<QWidget *>(QStringLiteral("desktopSettingsPage"));
        QVERIFY(page);
        QTRY_VERIFY(page->isVisible());
    }

    // Clicks the shown widget of that name anywhere in the window, once it is there.
    static void clickWidget(const AppRoot &root, const char *name)
    {
        QWidget *widget = nullptr;
        QTRY_VERIFY2_WITH_TIMEOUT(
            (widget = visibleNamed(root, name)) && widget->isEnabled(), name, kScreenLimitMs);
        QTest::mouseClick(widget, Qt::LeftButton);
    }

    static void typeInto(const AppRoot &root, const char *name, const QString &text)
    {
        QWidget *widget = nullptr;
        QTRY_VERIFY2_WITH_TIMEOUT((widget = visibleNamed(root, name)), name, kScreenLimitMs);
        auto *field = qobject_cast<QLineEdit *>(widget);
        QVERIFY2(field, name);
        field->setFocus();
        // Key by key, as typed; a letter without a key of its own ("ö") arrives as its text.
        for (const QChar letter : text) {
            if (letter.unicode() < 128)
                QTest::keyClick(field, letter.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(letter), {});
        }
    }

    // Types into a search field of the workspace, key by key.
    static void typeIntoSearch(const AppRoot &root, const char *name, const QString &text)
    {
        QWidget *widget = nullptr;
        QTRY_VERIFY2_WITH_TIMEOUT((widget = visibleNamed(root, name)), name, kScreenLimitMs);
        auto *search = qobject_cast<DesktopSearchField *>(widget);
        QVERIFY2(search, name);
        search->input()->setFocus();
        QTest::keyClicks(search->input(), text);
    }

    // A cover photo and its thumbnail in the stand-in's photo storage, as an upload leaves them;
    // gives the photo's address.
    QString storeCover(const QString &uid, const QColor &colour)
    {
        const QString stem = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QDir folder(standIn_.filePath(QStringLiteral("data/photos/") + uid));
        if (!folder.exists())
            QDir().mkpath(folder.path());
        for (const auto &[suffix, width] :
            { std::pair { QStringLiteral(""), 1200 }, std::pair { QStringLiteral("_t"), 400 } }) {
            QImage image(width, width * 3 / 4, QImage::Format_RGB32);
            image.fill(colour);
            QPainter painter(&image);
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour.lighter(150));
            painter.drawEllipse(QPoint(width / 2, width * 3 / 8), width / 5, width / 5);
            painter.end();
            image.save(folder.filePath(stem + suffix + QStringLiteral(".jpg")));
        }
        return server_->baseUrl() + QStringLiteral("/photos/") + uid + QLatin1Char('/') + stem
            + QStringLiteral(".jpg");
    }

    // Files dragged from outside and dropped on `target`.
    static void dropFiles(QWidget *target, const QStringList &paths)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls << QUrl::fromLocalFile(path);
        data.setUrls(urls);
        const QPointF at = QRectF(target->rect()).center();
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(target, &dropped);
    }

    static QWidget *visibleNamed(const AppRoot &root, const char *name)
    {
        for (QWidget *each : root.window()->findChildren<QWidget *>(QString::fromUtf8(name))) {
            if (each->isVisible())
                return each;
        }
        return nullptr;
    }

    static void clickNamed(QWidget &screen, const char *name)
    {
        auto *button = screen.findChild<QAbstractButton *>(QString::fromUtf8(name));
        QVERIFY2(button && button->isVisible() && button->isEnabled(), name);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    static void type(QWidget &screen, const char *name, const QString &text)
    {
        auto *field = screen.findChild<QLineEdit *>(QString::fromUtf8(name));
        QVERIFY2(field && field->isVisible(), name);
        field->setFocus();
        QTest::keyClicks(field, text);
    }

    static QString userIdOf(const AppRoot &root)
    {
        const auto *complete = std::get_if<InitialInitializationComplete>(&root.session()->state());
        return complete ? complete->userId : QString();
    }

    void picture(const AppRoot &root, const QString &name)
    {
        // Let the screen settle (fonts, spinners, layouts) before it is taken.
        QTest::qWait(200);
        const QString path = QDir(pictures_).filePath(name + QStringLiteral(".png"));
        QVERIFY2(root.window()->grab().save(path), qPrintable(path));
    }

    QTemporaryDir standIn_;
    std::unique_ptr<devserver::DevServer> server_;
    QString pictures_;
};
