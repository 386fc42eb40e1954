#pragma once

#include "../tags/tags_test_account.h"
#include "pages/projects/project_editor_controller.h"
#include "repos/power_sync_projects_repository.h"
#include "services/default_currency.h"
#include "services/image_uploads_service.h"
#include "services/mosa_shared_preferences.h"
#include "support/await_task.h"
#include "support/files_below.h"
#include "support/photo_stand_in.h"
#include "support/temp_preferences.h"
#include "sync/sync_schema.h"

#include <QFile>
#include <QImage>
#include <QTest>

#include <functional>
#include <memory>

namespace mosalo::test {

// One account for the kit editor: the real kits repository over a temporary synchronised
// database, photo uploads to the stand-in's storage on loopback, preferences whose currency is
// the euro, and analytics whose events are kept.
class ProjectEditorFixture final {
public:
    ProjectEditorFixture()
    {
        preferences_.preferences().set(kSelectedCurrency, QStringLiteral("EUR"));
        token_ = standIn_.server().auth().tokenFor("alice");
        images_ = std::make_unique<ImageUploadsService>(standIn_.uploadsSignedInWith(token_));
    }

    ~ProjectEditorFixture()
    {
        // Photo releases run unattended; let their answers arrive before the service goes.
        QTest::qWait(50);
        images_.reset();
    }

    ProjectEditorFixture(const ProjectEditorFixture &) = delete;
    ProjectEditorFixture &operator=(const ProjectEditorFixture &) = delete;

    [[nodiscard]] bool isListening() const { return standIn_.isListening(); }

    // Stores the kits, then opens the repository.
    [[nodiscard]] bool start(const QList<Project> &kits = {})
    {
        account_.storeKits(kits);
        return account_.open();
    }

    [[nodiscard]] ProjectsRepository &projects() const { return account_.projects(); }
    [[nodiscard]] ImageUploadsService &images() const { return *images_; }
    [[nodiscard]] TagsTestAccount &account() { return account_; }
    // Later requests to the photo service go out signed in as nobody known to it.
    void refuseUploads() { token_ = QStringLiteral("not-a-token"); }

    [[nodiscard]] std::unique_ptr<ProjectEditorController> editor(
        std::optional<Project> kit, bool wishList = false)
    {
        return std::make_unique<ProjectEditorController>(
            ProjectEditorServices {
                account_.projects(), *images_, account_.analytics(), preferences_.preferences() },
            kit ? (*kit)->isWishList : wishList,
            std::move(kit));
    }
    // The editor of `kit` in a form that writes numbers as `numbers` does.
    [[nodiscard]] std::unique_ptr<ProjectEditorController> editorWritingNumbers(
        const QLocale &numbers, const Project &kit)
    {
        ProjectEditorServices services {
            account_.projects(), *images_, account_.analytics(), preferences_.preferences()
        };
        services.numbers = numbers;
        return std::make_unique<ProjectEditorController>(services, kit->isWishList, kit);
    }
    // The editor of the stored kit `id` as the repository holds it.
    [[nodiscard]] std::unique_ptr<ProjectEditorController> editorOf(const QString &id)
    {
        const auto kit = account_.projects().projectByDocumentId(id);
        if (!kit)
            qWarning("No stored kit %s", qPrintable(id));
        return editor(kit);
    }

    // The kit as its row holds it.
    [[nodiscard]] std::optional<Project> storedRow(const QString &id) const
    {
        const auto row = awaitTask(account_.database()->getOptional(
            QStringLiteral("SELECT * FROM projects WHERE id = ?"), { id.toStdString() }));
        if (!row)
            return std::nullopt;
        return projectFromRow(*row);
    }

    // A picture file in the test's folder.
    [[nodiscard]] QString picture(const QString &name, QColor color = QColor(30, 90, 160)) const
    {
        QImage image(QSize(320, 240), QImage::Format_RGB32);
        image.fill(color);
        const QString path = standIn_.filePath(name);
        image.save(path, "JPEG");
        return path;
    }
    // A text file whose name says it is a picture.
    [[nodiscard]] QString notAPicture(const QString &name) const
    {
        const QString path = standIn_.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("not a picture at all") <= 0)
            qFatal("Test file not written");
        return path;
    }
    // A photo put straight into the storage, as if uploaded earlier.
    QString storedPhoto() { return standIn_.storePhoto(QByteArray("jpeg bytes")); }

    // Whether the storage still holds the photo of the address.
    [[nodiscard]] bool holdsPhoto(const QString &url) const
    {
        const QString prefix = standIn_.photoHost();
        if (!url.startsWith(prefix))
            return false;
        return QFile::exists(photoFolder() + url.mid(prefix.size()));
    }
    // Every file in the storage, thumbnails included.
    [[nodiscard]] int storedFiles() const { return filesBelow(photoFolder()); }

private:
    [[nodiscard]] QString photoFolder() const
    {
        return standIn_.server().dataFolder() + QStringLiteral("/photos");
    }

    TempPreferences preferences_;
    // Declared before the service, which sends to it until it goes.
    mutable PhotoStandIn standIn_;
    std::optional<QString> token_;
    std::unique_ptr<ImageUploadsService> images_;
    TagsTestAccount account_;
};

// A stored kit with status started, named after its id, changed by `change`.
inline Project kitWith(const QString &id, const std::function<void(ProjectFields &)> &change = {})
{
    Project kit = Project::createEmptyProject(ProjectStatusTypes::started);
    kit.edit().documentID = id;
    kit.edit().projectName = QStringLiteral("Kit ") + id;
    if (change)
        change(kit.edit());
    return kit;
}

} // namespace mosalo::test
