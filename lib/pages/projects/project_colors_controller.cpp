/*
 * Turns a kit, the bag stock and the colour catalogues into the state of a kit's colours screen,
 * and carries out the edits made there. Changes from the repositories lead to a recompute, which
 * builds a whole new state from the last known kit. Each edit first takes a writer, a snapshot of
 * the repositories, kit id and drill type, then writes through it and has the state rebuilt from
 * what is stored, or leaves that to the kit's stream. Edits that can be undone also hand back a
 * function that works from the same snapshot. Within an edit the stock is written before the kit.
 */
#include "pages/projects/project_colors_controller.h"

#include "models/bags_required_record.h"
#include "repos/custom_colors_repository.h"
#include "repos/drills_stock_repository.h"
#include "repos/projects_repository.h"
#include "services/analytics_events.h"
#include "services/color_codes_service.h"
#include "utils/clock.h"
#include "utils/color_text.h"
#include "utils/logger.h"
#include "utils/rounding.h"

#include <QHash>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace mosalo {

namespace {

// A stored count as the state shows it: a count that is not finite or below 0 is no stock.
double shownBags(double bags)
{
    // The finite test comes first because an infinite count would pass the comparison. A stored
    // -0.5 is shown as 0, 1.5 stays 1.5.
    return std::isfinite(bags) && bags > 0 ? bags : 0.0;
}

// A colour without a stock record counts as 0, the same as a record with no bags of this type.
double stockOf(const DrillsStockRepository &stock, const QString &colorId, DrillType type)
{
    const auto record = stock.getStockRecordOrNull(colorId);
    return record ? shownBags(record->bagsLeftFor(type)) : 0.0;
}

Instant now()
{
    return Instant(appClock().now());
}

// Resolved issues of the colour stay in the list as history, so the search skips them. Gives the
// first open one, or -1 when the colour has none.
qsizetype openIssueIndex(const QList<ColourIssue> &issues, const QString &colorId)
{
    for (qsizetype i = 0; i < issues.size(); ++i) {
        if (issues[i].colorId == colorId && !issues[i].resolvedAt)
            return i;
    }
    return -1;
}

// The time of flagging serves as the identity of an issue within its colour. The UTC mark has to
// agree as well as the time. The colour is not compared, so callers that search a whole list check
// it themselves.
bool sameFlagging(const ColourIssue &a, const ColourIssue &b)
{
    return a.flaggedAt == b.flaggedAt && a.flaggedAt.isUtc() == b.flaggedAt.isUtc();
}

// The kit without any record or issue of the colours.
Project withoutColors(Project kit, const QSet<QString> &colorIds)
{
    // The kit came in by value, so the edit changes this copy and not the caller's kit. Repeated
    // records of a colour go together, and resolved issues go along with open ones.
    ProjectFields &fields = kit.edit();
    fields.bagsRequired.removeIf(
        [&](const BagsRequiredRecord &record) { return colorIds.contains(record.colorId); });
    fields.colourIssues.removeIf(
        [&](const ColourIssue &issue) { return colorIds.contains(issue.colorId); });
    return kit;
}

bool hasColor(const Project &kit, const QString &colorId)
{
    return std::any_of(kit->bagsRequired.cbegin(),
        kit->bagsRequired.cend(),
        [&](const BagsRequiredRecord &record) { return record.colorId == colorId; });
}

} // namespace

// What an operation and its undo write through. Undos are run from snack bars that may outlive
// the controller and even the account's repositories, so everything is held weakly: an undo
// whose repositories are gone does nothing, and one whose controller is gone writes without
// rebuilding.
struct ProjectColorsWriter {
    QPointer<ProjectsRepository> projects;
    QPointer<DrillsStockRepository> stock;
    AnalyticsEvents *analytics = nullptr;
    QPointer<ProjectColorsController> controller;
    QString kitId;
    // The drill type the kit had when the operation began. An undo keeps using it, so it puts bags
    // back under the type they were taken from even if the kit's type is changed in between.
    DrillType kitType = DrillType::Square;

    // The repository's copy of the kit, else the one the state was built from.
    [[nodiscard]] std::optional<Project> latestKit() const
    {
        if (projects) {
            if (auto kit = projects->projectByDocumentId(kitId))
                return kit;
        }
        if (controller)
            return controller->state().project;
        return std::nullopt;
    }

    // Reads the kit anew instead of taking it as an argument, so that the state shows what the
    // store holds after the write, including changes made elsewhere while the write was running.
    void rebuild() const
    {
        if (!controller || controller->isClosed())
            return;
        if (const auto kit = latestKit())
            controller->refreshFrom(*kit);
    }

    [[nodiscard]] double stockOf(const QString &colorId) const
    {
        return stock ? mosalo::stockOf(*stock, colorId, kitType) : 0.0;
    }

    // The result of a change of stock from the totals it replaced; none when nothing changed.
    [[nodiscard]] std::optional<SparesChange> sparesChange(
        const QList<StockTotal> &previous, const QString &colorId) const
    {
        // The repository answers a write with the totals it replaced, so an empty list means that
        // no stock changed and there is nothing to undo.
        if (previous.isEmpty())
            return std::nullopt;
        SparesChange change;
        change.after = stockOf(colorId);
        // Starting from the new total covers a write that left the kit's type alone: before and
        // after are then equal. With a replaced total of 3.0 and 2.5 now in stock, the result is
        // 3.0 to 2.5.
        change.before = change.after;
        for (const StockTotal &total : previous) {
            if (total.colorId == colorId && total.drillType == kitType) {
                change.before = total.bags;
                break;
            }
        }
        // The undo takes all replaced totals, not just the one reported above, because a move
        // changes the source type as well as the kit's type.
        change.undo = restoring(previous);
        return change;
    }

    [[nodiscard]] ColoursUndo restoring(QList<StockTotal> totals) const
    {
        // The lambda starts a static coroutine that takes its arguments by value. A coroutine
        // keeps its parameters while suspended, but not the captures of the lambda that started
        // it, so the work must not be written in the lambda itself.
        return [writer = *this, totals = std::move(totals)]() { return restore(writer, totals); };
    }

    static QCoro::Task<> restore(ProjectColorsWriter writer, QList<StockTotal> totals)
    {
        if (!writer.stock)
            co_return;
        auto restoring = writer.stock->restoreBags(std::move(totals));
        co_await restoring;
        writer.rebuild();
    }

    // Changes the kit as the store holds it and rebuilds.
    [[nodiscard]] QCoro::Task<> change(ProjectsRepository::ProjectTransform transform) const
    {
        // A suspended member coroutine holds only the pointer to its object, and this writer may
        // be gone by the time the store answers. The copy, made before the first wait, is what the
        // rest of the function uses.
        auto writer = *this;
        if (!writer.projects)
            co_return;
        auto storing = writer.projects->changeProject(writer.kitId, std::move(transform));
        co_await storing;
        writer.rebuild();
    }

    // Counterpart of change() for the issues alone: the transform gets the stored list and returns
    // the whole list to keep, so it must pass on the entries it does not touch.
    [[nodiscard]] QCoro::Task<> changeIssues(
        ProjectsRepository::ColourIssuesTransform transform) const
    {
        auto writer = *this;
        if (!writer.projects)
            co_return;
        auto changing
            = writer.projects->changeProjectColourIssues(writer.kitId, std::move(transform));
        co_await changing;
        writer.rebuild();
    }

    // Counterpart of change() for the leftovers record. The transform gets none when the kit has
    // no record, and may return none to leave the kit without one.
    [[nodiscard]] QCoro::Task<> changeLeftovers(
        ProjectsRepository::LeftoversTransform transform) const
    {
        auto writer = *this;
        if (!writer.projects)
            co_return;
        auto changing = writer.projects->changeProjectLeftovers(writer.kitId, std::move(transform));
        co_await changing;
        writer.rebuild();
    }

    static QCoro::Task<> undoAddColors(ProjectColorsWriter writer, QSet<QString> added)
    {
        // Works on the kit as stored at the time of the undo, so other edits made since the
        // colours were added are kept. Issues flagged on these colours in the meantime go with
        // them.
        auto storing = writer.change([added](const Project &kit) -> std::optional<Project> {
            return withoutColors(kit, added);
        });
        co_await storing;
    }

    static QCoro::Task<> undoRemoveColor(ProjectColorsWriter writer,
        QString colorId,
        QList<BagsRequiredRecord> records,
        QList<ColourIssue> issues)
    {
        auto storing = writer.change(
            [colorId, records, issues](const Project &kit) -> std::optional<Project> {
                // A colour that has been added again since its removal keeps its new record.
                // Putting the old ones back beside it would give the kit two records of the same
                // colour.
                if (hasColor(kit, colorId))
                    return std::nullopt;
                Project next = kit;
                ProjectFields &fields = next.edit();
                fields.bagsRequired.append(records);
                // The records were appended at the end, so the list is sorted again, as it is
                // after colours are added.
                sortBagsRequired(fields.bagsRequired);
                fields.colourIssues.append(issues);
                return next;
            });
        co_await storing;
    }

    static QCoro::Task<> undoTake(
        ProjectColorsWriter writer, QList<StockTotal> previous, ColourIssue before)
    {
        if (writer.stock) {
            auto restoring = writer.stock->restoreBags(std::move(previous));
            co_await restoring;
        }
        // The stock is back by now, and changeIssues() rebuilds when it is done, so no rebuild is
        // needed between the two writes.
        auto changing = writer.changeIssues([before](QList<ColourIssue> issues) {
            for (ColourIssue &issue : issues) {
                // Replaces the whole issue with its earlier copy, which reopens it and brings back
                // the missing amount. An issue of the same colour flagged at another time does not
                // match and is left as it is.
                if (issue.colorId == before.colorId && sameFlagging(issue, before))
                    issue = before;
            }
            return issues;
        });
        co_await changing;
    }

    static QCoro::Task<> undoLeftovers(ProjectColorsWriter writer,
        QList<StockChange> added,
        std::optional<ProjectLeftovers> previous)
    {
        if (writer.stock) {
            // Takes off what was added instead of setting the old totals, so that later changes of
            // the stock survive. With 2.0 bags, 1.5 added and 1.0 used since, the stock is 2.5 and
            // the undo leaves 1.0.
            for (StockChange &change : added)
                change.delta = -change.delta;
            auto changing = writer.stock->changeBags(std::move(added));
            co_await changing;
        }
        // The record is put back as a whole. When the kit had none before the leftovers were
        // added, it has none again.
        auto restoring = writer.changeLeftovers(
            [previous](const std::optional<ProjectLeftovers> &) { return previous; });
        co_await restoring;
        if (writer.analytics)
            writer.analytics->leftoversUndone();
    }
};

// Worked out from the stock totals and not from the missing amount, so a take that covers just
// part of the need reports what left the stock.
double SparesTaken::bags() const
{
    return truncatedDouble(before - after);
}

ProjectColorsController::ProjectColorsController(
    ProjectColorsServices services, const Project &kit, QObject *parent)
    : StateHolder<ProjectColorsState>(ProjectColorsState { kit, {}, {}, {}, {} }, parent)
    , services_(services)
    , source_(kit)
{
    // The base class starts with a state that holds the kit and empty lists, because build() needs
    // the services and they are members set after the base. The full state replaces it here.
    emitState(build(kit));
}

ProjectColorsController::~ProjectColorsController()
{
    // Has to run while the members of this class still exist, since it also drops the kit's
    // stream. It does nothing if the controller was closed before.
    close();
}

void ProjectColorsController::watchAll()
{
    // The stream doubles as the mark that watching has begun, so a second call does not connect
    // everything twice.
    if (isClosed() || kitStream_)
        return;
    kitStream_ = services_.projects.createSingleProjectStream(
        state().project->documentID.value_or(QString()));
    connectTo(kitStream_.get(),
        &SingleProjectStream::projectChanged,
        [this](const std::optional<Project> &kit) {
            // When the stream reports no kit, the last known one stays on show.
            if (!kit)
                return;
            // Set before the recompute is asked for, because recompute() builds from this field
            // and gets no kit passed to it.
            source_ = *kit;
            scheduleRecompute();
        });
    connectTo(
        &services_.stock, &DrillsStockRepository::stockChanged, [this] { scheduleRecompute(); });
    connectTo(&services_.customColors, &CustomColorsRepository::customColorsChanged, [this] {
        scheduleRecompute();
    });
    // Catalogue colours left out while the catalogues were loading come in with them.
    connectTo(&services_.colors, &ColorCodesService::colorsLoaded, [this] { scheduleRecompute(); });
}

void ProjectColorsController::close()
{
    if (isClosed())
        return;
    // Once the base is closed, refreshFrom() and the writers' rebuild() do nothing, so a write
    // still under way can finish without emitting a state.
    StateHolderBase::close();
    kitStream_.reset();
}

void ProjectColorsController::recompute()
{
    emitState(build(source_));
}

void ProjectColorsController::refreshFrom(const Project &kit)
{
    if (isClosed())
        return;
    // Kept as the source too. Otherwise the next recompute, for instance after a change of stock,
    // would build from the older kit and take the edit off the screen again.
    source_ = kit;
    emitState(build(kit));
}

// Every operation calls this before its first wait and afterwards uses only the writer and its own
// locals. The controller may be destroyed while a write is running, so code after a co_await must
// not reach for its members.
ProjectColorsWriter ProjectColorsController::writer()
{
    ProjectColorsWriter writer;
    writer.projects = &services_.projects;
    writer.stock = &services_.stock;
    writer.analytics = &services_.analytics;
    writer.controller = this;
    writer.kitId = state().project->documentID.value_or(QString());
    writer.kitType = state().project->drillType;
    return writer;
}

QList<OtherKit> ProjectColorsController::otherKitsOf(
    const Project &kit, const QString &colorId) const
{
    struct Entry {
        OtherKit kit;
        qint64 finishedMs = 0;
        QString name;
    };
    // Stands in for a finish date that is missing or not valid. It puts such kits behind finished
    // kits with a later date.
    static const qint64 epochMs
        = QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch();

    const QString ownId = kit->documentID.value_or(QString());
    QList<Entry> entries;
    QSet<QString> seen;
    for (const Project &other : services_.projects.getProjectsForColor(colorId, kit->drillType)) {
        if (other->isWishList)
            continue;
        const QString otherId = other->documentID.value_or(QString());
        // Leaves out the kit itself. A kit without an id cannot be recognised among the others, so
        // the test applies just when there is one.
        if (kit->documentID && otherId == ownId)
            continue;
        const auto group = otherKitsGroupOf(other->status);
        // Statuses that belong to no group keep the kit out of the list.
        if (!group)
            continue;
        // A kit that names the colour in several records is listed once.
        if (other->documentID && seen.contains(otherId))
            continue;
        seen.insert(otherId);
        Entry entry;
        entry.kit.project = other;
        entry.kit.group = *group;
        // Kits without a leftovers record keep the default amount, while a recorded amount goes
        // through the same filter as the stock.
        if (other->leftovers)
            entry.kit.leftoverBags = shownBags(other->leftovers->bags.value(colorId, 0.0));
        if (*group == OtherKitsGroup::finished) {
            entry.finishedMs = other->dateFinished && other->dateFinished->isValid()
                ? other->dateFinished->toMSecsSinceEpoch()
                : epochMs;
        }
        entry.name = other->projectName.value_or(QString());
        entries.append(std::move(entry));
    }
    // Orders by group, then the latest finish first, then by name. Kits that are not finished all
    // have 0 as their time, so within their group the name decides. Kits equal in everything keep
    // the repository's order.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        if (a.kit.group != b.kit.group)
            return a.kit.group < b.kit.group;
        if (a.finishedMs != b.finishedMs)
            return a.finishedMs > b.finishedMs;
        return a.name < b.name;
    });
    QList<OtherKit> others;
    others.reserve(entries.size());
    for (Entry &entry : entries)
        others.append(std::move(entry.kit));
    return others;
}

ProjectColorsState ProjectColorsController::build(const Project &kit) const
{
    const DrillType kitType = kit->drillType;
    // Catalogue → colours, in the order each catalogue first occurs in the kit's list.
    QStringList catalogues;
    // Holds every shown colour, flagged or not, and feeds both the full sections and the spares
    // review. The next map has just the colours without an open issue.
    QHash<QString, QList<ProjectColor>> all;
    QHash<QString, QList<ProjectColor>> unflagged;
    QList<ProjectColor> flagged;
    QSet<QString> shown;

    for (const BagsRequiredRecord &record : kit->bagsRequired) {
        const QString &colorId = record.colorId;
        // Views key their rows by colour: a second record of a colour (two devices that added
        // it at once) is not shown again, and every operation acts on all records of it.
        if (shown.contains(colorId)) {
            // The state is built again on each change, so the set keeps the same warning from
            // being logged every time.
            if (!loggedRepeatedColors_.contains(colorId)) {
                loggedRepeatedColors_.insert(colorId);
                logger().w(QStringLiteral("The kit %1 holds more than one record of the colour "
                                          "%2; the first one is shown")
                               .arg(kit->documentID.value_or(QString()), colorId));
            }
            continue;
        }
        const bool custom = isColorIdForCustomColor(colorId);
        std::optional<QString> catalogue;
        std::optional<ColorCodeItem> item;
        if (custom) {
            // Custom colours share one fixed catalogue name and have their own repository, so the
            // catalogue service is not asked about them.
            catalogue = kCustomColorCatalogue;
            item = services_.customColors.colorById(colorId);
        } else {
            catalogue = services_.colors.catalogueNameByColorId(colorId);
            item = services_.colors.colorById(colorId);
        }
        if (!catalogue || !item)
            continue;
        // Marked only once the colour is known to get a row, so a record that could not be
        // resolved is not taken for the shown one when the repeats are checked.
        shown.insert(colorId);

        ProjectColor color;
        color.item = std::move(*item);
        color.catalogue = *catalogue;
        if (const auto stock = services_.stock.getStockRecordOrNull(colorId)) {
            color.spares = shownBags(stock->bagsLeftFor(kitType));
            for (DrillType type : enumValues<DrillType>()) {
                // The kit's own type is counted as 0 here because it is already in the spares. The
                // list is left with the other types that have bags.
                const double bags = type == kitType ? 0.0 : shownBags(stock->bagsLeftFor(type));
                if (bags > 0)
                    color.otherTypeSpares.append(SparesOfType { type, bags });
            }
        }
        color.bagsRequired = shownBags(record.bagsRequired);
        color.issue = kit.openIssueOf(colorId);
        color.otherKits = otherKitsOf(kit, colorId);

        // The test must come before the append below, which creates the entry. Each catalogue is
        // thereby noted once, at its first colour.
        if (!all.contains(color.catalogue))
            catalogues.append(color.catalogue);
        if (color.issue)
            flagged.append(color);
        else
            unflagged[color.catalogue].append(color);
        // The colour is moved from here, so this has to stay the last use of it. The copies for
        // the other lists were made above.
        all[color.catalogue].append(std::move(color));
    }

    // The colour flagged longest ago comes first, and equal times keep the kit's order. Each entry
    // has an issue, since that is the condition for getting into this list.
    std::stable_sort(
        flagged.begin(), flagged.end(), [](const ProjectColor &a, const ProjectColor &b) {
            return a.issue->flaggedAt < b.issue->flaggedAt;
        });

    // Sorted as a copy because the spares review below still goes by the kit's own order. Custom
    // colours come first, the other catalogues follow by name.
    QStringList sectionOrder = catalogues;
    std::sort(sectionOrder.begin(), sectionOrder.end(), [](const QString &a, const QString &b) {
        const bool aCustom = a == kCustomColorCatalogue;
        const bool bCustom = b == kCustomColorCatalogue;
        if (aCustom != bCustom)
            return aCustom;
        return a < b;
    });

    ProjectColorsState state;
    state.project = kit;
    state.flagged = std::move(flagged);
    for (const QString &catalogue : sectionOrder) {
        state.allSections.append(ProjectColorsSection { catalogue, all.value(catalogue) });
        // A catalogue whose colours are all flagged has no entry here. It gets a full section but
        // no section among the unflagged ones.
        const auto open = unflagged.constFind(catalogue);
        if (open != unflagged.cend())
            state.sections.append(ProjectColorsSection { catalogue, *open });
    }

    // The spares review: colours without stock of the kit's type, by the type their hint names.
    std::array<QList<ProjectColor>, 6> byType;
    for (const QString &catalogue : catalogues) {
        for (const ProjectColor &color : all.value(catalogue)) {
            // A colour with stock of the kit's type raises no question, whatever it has under
            // other types. The rest are counted once each, under the single type their hint names.
            if (color.spares > 0)
                continue;
            if (const auto hint = color.sparesHint())
                byType[static_cast<size_t>(hint->drillType)].append(color);
        }
    }
    std::optional<DrillType> best;
    for (DrillType type : enumValues<DrillType>()) {
        // Only a greater count replaces the best so far, so a tie goes to the type that comes
        // first in the enum. With counts 0, 4, 4 and 1 the second type wins.
        if (!best
            || byType[static_cast<size_t>(type)].size() > byType[static_cast<size_t>(*best)].size())
            best = type;
    }
    if (best) {
        const QList<ProjectColor> &colors = byType[static_cast<size_t>(*best)];
        const SparesReviewMemory memory(services_.preferences);
        // The review needs at least three colours. An answer is remembered per kit and type, so a
        // kit without an id has none and is asked again. Once the leading type has been answered,
        // no other type is offered in its place.
        if (colors.size() > 2 && (!kit->documentID || !memory.isKept(*kit->documentID, *best)))
            state.sparesReview = SparesReview { *best, colors };
    }
    return state;
}

QCoro::Task<std::optional<ColoursAdded>> ProjectColorsController::addColors(QStringList colorIds)
{
    const ProjectColorsWriter writer = this->writer();
    auto kit = writer.latestKit();
    if (!kit)
        co_return std::nullopt;
    QSet<QString> present;
    for (const BagsRequiredRecord &record : (*kit)->bagsRequired)
        present.insert(record.colorId);
    QStringList added;
    for (const QString &colorId : colorIds) {
        if (present.contains(colorId))
            continue;
        // Also catches repeats within the request. With A in the kit and A, B, B, C asked for, B
        // and C remain.
        present.insert(colorId);
        added.append(colorId);
    }
    if (added.isEmpty())
        co_return std::nullopt;

    auto storing = writer.change(
        [added, kitType = writer.kitType](const Project &stored) -> std::optional<Project> {
            Project next = stored;
            ProjectFields &fields = next.edit();
            for (const QString &colorId : added) {
                // Checked again on the stored kit, which may have gained the colour since the list
                // was made, for instance from another device. Without this the colour would get a
                // second record.
                if (!hasColor(stored, colorId))
                    fields.bagsRequired.append(BagsRequiredRecord { kitType, colorId, 0.0 });
            }
            sortBagsRequired(fields.bagsRequired);
            return next;
        });
    co_await storing;

    // The end of the write does not by itself tell that the colours were stored, so the kit is
    // read again. If it holds none of them, the caller gets no result and has no undo to offer.
    const auto stored = writer.latestKit();
    const bool holdsAny
        = stored && std::any_of(added.cbegin(), added.cend(), [&](const QString &colorId) {
              return hasColor(*stored, colorId);
          });
    if (!holdsAny)
        co_return std::nullopt;
    ColoursAdded result;
    result.count = static_cast<int>(added.size());
    result.undo = [writer, ids = QSet<QString>(added.cbegin(), added.cend())]() {
        return ProjectColorsWriter::undoAddColors(writer, ids);
    };
    co_return result;
}

QCoro::Task<std::optional<ColourRemoved>> ProjectColorsController::removeColor(QString colorId)
{
    const ProjectColorsWriter writer = this->writer();
    const auto kit = writer.latestKit();
    if (!kit || !hasColor(*kit, colorId))
        co_return std::nullopt;
    // Records and issues are copied before the write, because the undo has no other source for
    // them. All records of the colour are kept, repeats included.
    QList<BagsRequiredRecord> records;
    for (const BagsRequiredRecord &record : (*kit)->bagsRequired) {
        if (record.colorId == colorId)
            records.append(record);
    }
    QList<ColourIssue> issues;
    bool flagged = false;
    for (const ColourIssue &issue : (*kit)->colourIssues) {
        if (issue.colorId == colorId) {
            issues.append(issue);
            // True as soon as one of the colour's issues is open, so one resolved and one open
            // issue count as flagged.
            flagged = flagged || !issue.resolvedAt;
        }
    }

    QSet<QString> removed;
    removed.insert(colorId);
    auto storing = writer.change([removed](const Project &stored) -> std::optional<Project> {
        return withoutColors(stored, removed);
    });
    co_await storing;

    // A colour still in the kit means that the removal was not stored. It is then neither reported
    // nor given an undo.
    const auto stored = writer.latestKit();
    if (stored && hasColor(*stored, colorId))
        co_return std::nullopt;
    if (writer.analytics)
        writer.analytics->colourRemoved(flagged);
    ColourRemoved result;
    result.undo = [writer, colorId, records, issues]() {
        return ProjectColorsWriter::undoRemoveColor(writer, colorId, records, issues);
    };
    co_return result;
}

QCoro::Task<> ProjectColorsController::clearBagsRequired(QString colorId)
{
    const ProjectColorsWriter writer = this->writer();
    // The repository's copy rather than the state's: a whole-kit write from an older copy would
    // take back whatever was stored since.
    auto kit = writer.latestKit();
    if (!kit || !writer.projects)
        co_return;
    // Avoids writing the kit when each record of the colour already asks for 0 bags.
    const bool needsClearing = std::any_of(kit->fields().bagsRequired.cbegin(),
        kit->fields().bagsRequired.cend(),
        [&](const BagsRequiredRecord &record) {
            return record.colorId == colorId && record.bagsRequired != 0;
        });
    if (!needsClearing)
        co_return;
    // No rebuild here: the kit's stream brings the change.
    auto storing = writer.projects->changeProject(
        writer.kitId, [colorId](const Project &stored) -> std::optional<Project> {
            Project next = stored;
            for (BagsRequiredRecord &record : next.edit().bagsRequired) {
                if (record.colorId == colorId)
                    record.bagsRequired = 0;
            }
            return next;
        });
    co_await storing;
}

QCoro::Task<> ProjectColorsController::toggleIssue(QString colorId, ColourIssueType type)
{
    const ProjectColorsWriter writer = this->writer();
    // Read once outside the transform, so the issue gets the time of the tap and not the time at
    // which the store gets round to the change.
    const Instant flaggedAt = now();
    auto changing = writer.changeIssues([colorId, type, flaggedAt](QList<ColourIssue> issues) {
        const qsizetype open = openIssueIndex(issues, colorId);
        // Three cases follow: no open issue adds one, the same type again takes it away, and
        // another type changes the open one in place.
        if (open < 0) {
            ColourIssue issue;
            issue.colorId = colorId;
            issue.issue = type;
            issue.flaggedAt = flaggedAt;
            issues.append(issue);
        } else if (issues[open].issue == type) {
            // Deleted instead of marked as resolved, so a flag set by mistake leaves no entry in
            // the history.
            issues.removeAt(open);
        } else {
            // The time of flagging stays, so the colour keeps its place among the flagged ones and
            // the issue is still recognised as the same. A missing amount has meaning for one type
            // only and is dropped for the others.
            issues[open].issue = type;
            if (type != ColourIssueType::notEnough)
                issues[open].bagsShort.reset();
        }
        return issues;
    });
    co_await changing;
}

QCoro::Task<> ProjectColorsController::changeBagsShort(QString colorId, double delta)
{
    const ProjectColorsWriter writer = this->writer();
    auto changing = writer.changeIssues([colorId, delta](QList<ColourIssue> issues) {
        const qsizetype open = openIssueIndex(issues, colorId);
        // An amount can be missing just from an open issue that says there is not enough, so in
        // other cases the list goes back unchanged.
        if (open < 0 || issues[open].issue != ColourIssueType::notEnough)
            return issues;
        // No amount counts as 0. From none, +0.5 gives 0.5, and a further -0.5 brings 0, which is
        // stored as no amount.
        const double next = truncatedDouble(issues[open].bagsShort.value_or(0.0) + delta);
        if (next > 0)
            issues[open].bagsShort = next;
        else
            issues[open].bagsShort.reset();
        return issues;
    });
    co_await changing;
}

QCoro::Task<> ProjectColorsController::markResolved(QString colorId)
{
    const ProjectColorsWriter writer = this->writer();
    const Instant resolvedAt = now();
    // Set inside the transform, read once the write is done.
    auto resolved = std::make_shared<bool>(false);
    auto changing = writer.changeIssues([colorId, resolvedAt, resolved](QList<ColourIssue> issues) {
        // The outcome goes through shared memory because the transform works on its own captures,
        // and a plain local captured by value would never show the caller what was found.
        const qsizetype open = openIssueIndex(issues, colorId);
        *resolved = open >= 0;
        if (open >= 0) {
            issues[open].resolvedAt = resolvedAt;
            issues[open].resolvedBy = ColourIssueResolution::manual;
        }
        return issues;
    });
    co_await changing;
    // Reported just when an open issue was found at the time of the write, so a second tap on a
    // resolved colour is not counted again.
    if (*resolved && writer.analytics)
        writer.analytics->colourIssueResolved(QStringLiteral("manual"));
}

void ProjectColorsController::reportFlagging(
    const QString &colorId, const std::optional<ColourIssue> &before)
{
    const auto kit = writer().latestKit();
    if (!kit)
        return;
    const auto issue = kit->openIssueOf(colorId);
    if (!issue)
        return;
    // Nothing is reported when the issue is the one from before with the same type. For the amount
    // only its presence counts: going from 1.0 to 1.5 is no news, going from none to 0.5 is.
    if (before && sameFlagging(*before, *issue) && before->issue == issue->issue
        && before->bagsShort.has_value() == issue->bagsShort.has_value())
        return;
    services_.analytics.colourIssueFlagged(
        toStoredName(issue->issue), issue->bagsShort.has_value());
}

QCoro::Task<std::optional<SparesTaken>> ProjectColorsController::takeFromSpares(QString colorId)
{
    const ProjectColorsWriter writer = this->writer();
    const auto kit = writer.latestKit();
    if (!kit || !writer.stock)
        co_return std::nullopt;
    const auto before = kit->openIssueOf(colorId);
    if (!before) {
        logger().i("Nothing taken from the spares: the colour has no open issue: " + colorId);
        co_return std::nullopt;
    }
    // An issue without an amount is taken to need one bag. With 2.5 missing and 1.0 in stock, 1.0
    // is taken and 1.5 stays missing. With 1.0 missing and 3.0 in stock, 1.0 is taken and the
    // issue is resolved.
    const double need = before->bagsShort.value_or(1.0);
    const double take = std::min(need, writer.stockOf(colorId));
    // Written as a negation so that an amount that is not a number ends here too, along with 0.
    if (!(take > 0)) {
        logger().i("Nothing taken from the spares: the stock holds none of " + colorId);
        co_return std::nullopt;
    }

    // The stock goes first, since its answer tells whether bags were really taken. The issue is
    // changed only after that, so it is not resolved by bags the store did not have.
    auto taking = writer.stock->changeBags(
        QList<StockChange>(1, StockChange { colorId, writer.kitType, -take }));
    const QList<StockTotal> previous = co_await taking;
    const auto change = writer.sparesChange(previous, colorId);
    if (!change) {
        logger().w("Nothing taken from the spares: the stored stock had none of " + colorId);
        co_return std::nullopt;
    }
    if (writer.analytics)
        writer.analytics->stockDrillsEdited(QStringLiteral("project_colours"));

    // Judged from the amounts fixed before the first write, so the transform, the analytics and
    // the result agree with each other.
    const bool resolved = take >= need;
    const Instant resolvedAt = now();
    const ColourIssue issueBefore = *before;
    auto changing
        = writer.changeIssues([issueBefore, take, resolved, resolvedAt](QList<ColourIssue> issues) {
              // The issue that was open when the take began, if it is still open.
              for (ColourIssue &issue : issues) {
                  // The issue may have been resolved or replaced by a new one while the stock was
                  // being written. It has to be open, of this colour and from the same flagging to
                  // be changed.
                  if (issue.colorId != issueBefore.colorId || issue.resolvedAt
                      || !sameFlagging(issue, issueBefore))
                      continue;
                  if (resolved) {
                      issue.resolvedAt = resolvedAt;
                      issue.resolvedBy = ColourIssueResolution::spares;
                  } else if (issue.bagsShort) {
                      issue.bagsShort = truncatedDouble(*issue.bagsShort - take);
                  }
                  break;
              }
              return issues;
          });
    co_await changing;
    if (resolved && writer.analytics)
        writer.analytics->colourIssueResolved(QStringLiteral("spares"));

    SparesTaken taken;
    taken.before = change->before;
    taken.after = change->after;
    taken.resolved = resolved;
    // Keeps the issue as it was before the take and the replaced totals, which are the two halves
    // that undoTake() puts back.
    taken.undo = [writer, previous, issueBefore]() {
        return ProjectColorsWriter::undoTake(writer, previous, issueBefore);
    };
    co_return taken;
}

QCoro::Task<std::optional<SparesChange>> ProjectColorsController::changeSpares(
    QString colorId, double delta)
{
    const ProjectColorsWriter writer = this->writer();
    // Adding an infinite amount or one that is not a number would spoil the stored total, so such
    // a change is refused before it reaches the stock.
    if (!writer.stock || !std::isfinite(delta))
        co_return std::nullopt;
    auto changing = writer.stock->changeBags(
        QList<StockChange>(1, StockChange { colorId, writer.kitType, delta }));
    const QList<StockTotal> previous = co_await changing;
    auto change = writer.sparesChange(previous, colorId);
    if (change && writer.analytics)
        writer.analytics->stockDrillsEdited(QStringLiteral("project_colours"));
    // This operation does not touch the kit, so none of the writer's kit changes rebuilds the
    // state for it.
    writer.rebuild();
    co_return change;
}

QCoro::Task<std::optional<SparesChange>> ProjectColorsController::setSpares(
    QString colorId, double bags)
{
    const ProjectColorsWriter writer = this->writer();
    if (!writer.stock || !std::isfinite(bags) || bags < 0)
        co_return std::nullopt;
    // Uses the call that undos use, because it sets a total instead of adding to one. It too
    // answers with the replaced totals, so the undo is made in the same way. Setting 0 is allowed.
    auto restoring = writer.stock->restoreBags(
        QList<StockTotal>(1, StockTotal { colorId, writer.kitType, truncatedDouble(bags) }));
    const QList<StockTotal> previous = co_await restoring;
    auto change = writer.sparesChange(previous, colorId);
    if (change && writer.analytics)
        writer.analytics->stockDrillsEdited(QStringLiteral("project_colours"));
    writer.rebuild();
    co_return change;
}

QCoro::Task<std::optional<SparesChange>> ProjectColorsController::moveSpares(
    QString colorId, DrillType from)
{
    const ProjectColorsWriter writer = this->writer();
    if (!writer.stock)
        co_return std::nullopt;
    auto moving = writer.stock->moveBags(colorId, from, writer.kitType);
    const QList<StockTotal> previous = co_await moving;
    auto change = writer.sparesChange(previous, colorId);
    // The moved amount is what the kit's type gained: 1.0 before and 3.5 after make 2.5. The last
    // argument sets a single move apart from the move of several colours below.
    if (change && writer.analytics)
        writer.analytics->sparesMoved(1, truncatedDouble(change->after - change->before), false);
    writer.rebuild();
    co_return change;
}

QCoro::Task<std::optional<SparesMoved>> ProjectColorsController::moveSparesOfColors(
    QStringList colorIds, DrillType from)
{
    const ProjectColorsWriter writer = this->writer();
    if (!writer.stock)
        co_return std::nullopt;
    QList<std::pair<QString, DrillType>> sources;
    for (const QString &colorId : colorIds)
        sources.append({ colorId, from });
    auto moving = writer.stock->moveBagsOfColors(std::move(sources), writer.kitType);
    const QList<StockTotal> previous = co_await moving;
    qint64 moved = 0;
    double bags = 0;
    for (const StockTotal &total : previous) {
        // The replaced totals can name the kit's type too, and counting those would add bags that
        // did not move. With A at 2.0 and B at 0.5 under the source type, the result is two
        // colours and 2.5 bags.
        if (total.drillType != from)
            continue;
        ++moved;
        bags += total.bags;
    }
    writer.rebuild();
    if (moved == 0)
        co_return std::nullopt;
    bags = truncatedDouble(bags);
    if (writer.analytics)
        writer.analytics->sparesMoved(moved, bags, true);
    SparesMoved result;
    result.bags = bags;
    // Restores both sides of the move, since the totals of the kit's type are still in the list
    // although the sum skipped them.
    result.undo = writer.restoring(previous);
    co_return result;
}

QCoro::Task<std::optional<LeftoversAdded>> ProjectColorsController::addLeftovers(
    QMap<QString, double> bags, QString origin)
{
    const ProjectColorsWriter writer = this->writer();
    if (!writer.stock)
        co_return std::nullopt;
    QList<StockChange> added;
    for (auto it = bags.cbegin(); it != bags.cend(); ++it) {
        if (!std::isfinite(it.value()))
            continue;
        // Cut to the stored precision before the test, so an amount too small to be kept is left
        // out instead of being added as 0.
        const double amount = truncatedDouble(it.value());
        if (amount > 0)
            added.append(StockChange { it.key(), writer.kitType, amount });
    }
    if (added.isEmpty())
        co_return std::nullopt;

    // Passed as a copy, because the list is needed again for the record, the total and the undo.
    auto adding = writer.stock->changeBags(added);
    const QList<StockTotal> previous = co_await adding;
    // If the stock took nothing, the kit gets no leftovers record, so the record does not claim
    // bags that were never added.
    if (previous.isEmpty())
        co_return std::nullopt;

    const Instant addedAt = now();
    // Set inside the transform to the record it replaced, read once the write is done.
    auto replaced = std::make_shared<std::optional<ProjectLeftovers>>();
    auto changing = writer.changeLeftovers(
        [added, addedAt, kitType = writer.kitType, replaced](
            const std::optional<ProjectLeftovers> &old) -> std::optional<ProjectLeftovers> {
            *replaced = old;
            ProjectLeftovers next;
            next.addedAt = addedAt;
            next.drillType = kitType;
            // Leftovers add up over several rounds: 1.0 recorded and 0.5 new make 1.5, and colours
            // not in this round keep their amount. The time and drill type are those of the latest
            // round.
            if (old)
                next.bags = old->bags;
            for (const StockChange &change : added) {
                next.bags[change.colorId]
                    = truncatedDouble(next.bags.value(change.colorId, 0.0) + change.delta);
            }
            return next;
        });
    co_await changing;

    double total = 0;
    for (const StockChange &change : added)
        total += change.delta;
    total = truncatedDouble(total);
    if (writer.analytics) {
        writer.analytics->stockDrillsEdited(QStringLiteral("leftovers"));
        writer.analytics->leftoversAdded(added.size(), total, origin);
    }
    LeftoversAdded result;
    result.colours = static_cast<int>(added.size());
    result.bags = total;
    // The replaced record is copied out of the shared memory here, after the write, when the
    // transform has filled it in.
    result.undo = [writer, added, previousRecord = *replaced]() {
        return ProjectColorsWriter::undoLeftovers(writer, added, previousRecord);
    };
    co_return result;
}

void ProjectColorsController::keepReviewedSpares()
{
    const auto &review = state().sparesReview;
    if (!review)
        return;
    // Remembered under the kit's id and the type asked about, so the same question about another
    // type can still come up. A kit without an id has nothing to remember the answer by.
    if (const auto &kitId = state().project->documentID)
        SparesReviewMemory(services_.preferences).keep(*kitId, review->drillType);
    // Has to follow the remembering, because build() reads the memory to decide whether to offer
    // the review. It also replaces the state that the review above refers to, so that reference
    // must not be used after this.
    refreshFrom(state().project);
}

} // namespace mosalo
