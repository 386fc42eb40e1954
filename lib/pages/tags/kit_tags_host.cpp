/*
 * Makes a kit's tags controller when it is first needed and wraps it as the inputs of a tags
 * editor. inputs() copies the controller's present lists and adds callbacks holding only a guarded
 * pointer, so an editor may keep them longer than the host. The controller's changed signal is
 * passed on, telling the editor to take a fresh set.
 */
#include "pages/tags/kit_tags_host.h"

#include "pages/tags/kit_tags_controller.h"

#include <QPointer>

namespace mosalo {
namespace {

// A free function, not a capturing lambda coroutine: the frame keeps its own copies, so the
// callback that started it may go while the tag is being made.
QCoro::Task<std::optional<Tag>> createThrough(
    QPointer<KitTagsController> controller, QString label, TagColor color)
{
    // A controller that has gone or is closed yields no tag, the same answer as for a label that
    // does not normalise.
    if (!controller || controller->isClosed())
        co_return std::nullopt;
    co_return co_await controller->createTag(std::move(label), color);
}

} // namespace

KitTagsHost::KitTagsHost(MakeController create, QObject *parent)
    : QObject(parent)
    , create_(std::move(create))
{
}

KitTagsHost::~KitTagsHost()
{
    if (controller_)
        controller_->close();
}

KitTagsController &KitTagsHost::controller()
{
    if (!controller_) {
        controller_ = create_();
        Q_ASSERT(controller_);
        // Connected only when the controller is made, so repeated calls do not multiply the
        // notifications.
        connect(controller_.get(), &KitTagsController::changed, this, &KitTagsHost::changed);
    }
    return *controller_;
}

TagsManagerInputs KitTagsHost::inputs()
{
    KitTagsController &current = controller();
    const QPointer<KitTagsController> target(&current);
    TagsManagerInputs inputs;
    inputs.chosenTags = current.selectedTags();
    inputs.allTags = current.allTags();
    inputs.onChange = [target](const QList<Tag> &shown, const QList<Tag> &tags) {
        // Closing needs no test here, because changeSelection() itself ignores calls after
        // close().
        if (target)
            target->changeSelection(shown, tags);
    };
    inputs.onCreate = [target](QString label, TagColor color) {
        return createThrough(target, std::move(label), color);
    };
    inputs.onReorder = [target](const QList<Tag> &tags) {
        if (target && !target->isClosed())
            target->reorderTags(tags);
    };
    inputs.onUpdate = [target](const Tag &tag) {
        if (target && !target->isClosed())
            target->updateTag(tag);
    };
    inputs.onDelete = [target](const Tag &tag) {
        if (target && !target->isClosed())
            target->deleteTag(tag);
    };
    inputs.severalKits = false;
    inputs.kitCounts = current.kitCounts();
    inputs.kitCount = 1;
    return inputs;
}

} // namespace mosalo
