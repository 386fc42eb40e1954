#pragma once

#include "pages/tags/tags_manager.h"

#include <QObject>

#include <functional>
#include <memory>

namespace mosalo {
class KitTagsController;

// Holds the one KitTagsController of an open tags editor: made when first asked for, kept
// while the editor is open (a later factory is never used), closed when the host goes.
// inputs() turns the controller into what the editor is given.
class KitTagsHost final : public QObject {
    Q_OBJECT
public:
    using MakeController = std::function<std::unique_ptr<KitTagsController>()>;

    explicit KitTagsHost(MakeController create, QObject *parent = nullptr);
    ~KitTagsHost() override;

    // Makes the controller on the first call; a factory that throws (a store that cannot hold
    // tags) passes its exception on and is asked again next time.
    [[nodiscard]] KitTagsController &controller();
    // Chosen = the kit's tags, on change = changeSelection, on create/update/delete/reorder =
    // the controller's; kit counts from the controller, one kit. The callbacks do nothing once
    // the host has gone.
    [[nodiscard]] TagsManagerInputs inputs();

Q_SIGNALS:
    // The controller changed: the editor takes inputs() again.
    void changed();

private:
    MakeController create_;
    std::unique_ptr<KitTagsController> controller_;
};

} // namespace mosalo
