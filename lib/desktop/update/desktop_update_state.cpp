/*
 * Gives the update state and its urgency their text and hash forms. A state is a single variant,
 * so the functions first find which alternative it holds and then read only that alternative's
 * fields. Urgency and name convert both ways through one table.
 */
#include "desktop_update_state.h"

#include "utils/overloaded.h"

#include <QHash>

#include <array>

namespace mosalo {

std::optional<QString> DesktopUpdateState::readyVersion() const
{
    if (const auto *ready = as<ReadyToRestart>())
        return ready->version;
    return std::nullopt;
}

QString DesktopUpdateState::toString() const
{
    const QString prefix = QStringLiteral("DesktopUpdateState.");
    // There is no catch-all lambda, so a kind added to the variant stops this from compiling until
    // it has a text.
    return prefix
        + std::visit(
            overloaded {
                [](const Unavailable &) { return QStringLiteral("unavailable()"); },
                [](const UpToDate &) { return QStringLiteral("upToDate()"); },
                [](const Checking &) { return QStringLiteral("checking()"); },
                [](const Downloading &d) {
                    return QStringLiteral("downloading(version: %1, percent: %2)")
                        .arg(d.version)
                        .arg(d.percent);
                },
                [](const ReadyToRestart &r) {
                    return QStringLiteral("readyToRestart(version: %1)").arg(r.version);
                },
                [](const Failed &f) { return QStringLiteral("failed(stage: %1)").arg(f.stage); },
            },
            kind);
}

size_t qHash(const DesktopUpdateState &state, size_t seed)
{
    // The kind's index goes in first, so downloading 2.0.0 and ready 2.0.0 do not hash alike
    // merely for sharing a version.
    seed = qHashMulti(seed, state.kind.index());
    if (const auto *d = state.as<DesktopUpdateState::Downloading>())
        return qHashMulti(seed, d->version, d->percent);
    if (const auto *r = state.as<DesktopUpdateState::ReadyToRestart>())
        return qHashMulti(seed, r->version);
    if (const auto *f = state.as<DesktopUpdateState::Failed>())
        return qHashMulti(seed, f->stage);
    return seed;
}

namespace {
// The position is the enum's value: none 0, recommended 1, required 2. Both must keep the same
// order.
const std::array<QString, 3> kUrgencyNames {
    QStringLiteral("none"), QStringLiteral("recommended"), QStringLiteral("required")
};
} // namespace

QString urgencyName(DesktopUpdateUrgency urgency)
{
    return kUrgencyNames.at(static_cast<size_t>(urgency));
}

std::optional<DesktopUpdateUrgency> urgencyFromName(const QString &name)
{
    // The match is exact, case included: "required" is found at 2, while "Required" gives none.
    for (size_t i = 0; i < kUrgencyNames.size(); ++i) {
        if (kUrgencyNames.at(i) == name)
            return static_cast<DesktopUpdateUrgency>(i);
    }
    return std::nullopt;
}

QString toString(DesktopUpdateUrgency urgency)
{
    return QStringLiteral("DesktopUpdateUrgency.") + urgencyName(urgency);
}

} // namespace mosalo
