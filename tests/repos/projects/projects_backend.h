#pragma once

#include "models/project.h"
#include "repos/projects_repository.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

namespace mosalo::test {

// One storage backend of the kits repository, as the shared behaviour tests see it: a fresh
// store of its own, a repository over it, and direct access to what the store holds.
class ProjectsBackend {
public:
    virtual ~ProjectsBackend() = default;

    [[nodiscard]] virtual std::unique_ptr<ProjectsRepository> makeRepository() = 0;
    // The kit as the store holds it; none when the store has no such kit.
    [[nodiscard]] virtual std::optional<Project> stored(const QString &id) = 0;
    // Writes the kit into the store behind the repository's back, as another device would.
    virtual void store(const Project &kit) = 0;
    // How many writes reached the store so far.
    [[nodiscard]] virtual int writeCount() = 0;
    // Whether the backend could have chosen this id for a new kit.
    [[nodiscard]] virtual bool isNewKitId(const QString &id) const = 0;
};

// "sync" or "document store".
std::unique_ptr<ProjectsBackend> makeProjectsBackend(const QString &name);
QStringList projectsBackendNames();

// Every publication of a repository, in order.
class Publications final : public QObject {
    Q_OBJECT
public:
    explicit Publications(ProjectsRepository &repository);

    // "kits" or "wishlist" per list publication.
    QStringList order;
    QList<QList<Project>> kits;
    QList<QList<Project>> wishlists;
    // What each publication named as changed, in the order of `kits` and `wishlists`.
    QList<KeyedChanges> kitsChanges;
    QList<KeyedChanges> wishlistChanges;
    int combined = 0;
    int closed = 0;

    [[nodiscard]] int lists() const { return static_cast<int>(order.size()); }
    void clear();
};

// Waits until the repository published both lists at least once.
[[nodiscard]] bool loaded(const Publications &publications);

// A kit or wishlist item of the test collection.
Project testKit(const QString &id,
    const QString &name,
    bool wishlist = false,
    DrillType drillType = DrillType::Round);

[[nodiscard]] QStringList namesOf(const QList<Project> &kits);

} // namespace mosalo::test
