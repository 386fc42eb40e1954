#pragma once

#include "models/project.h"
#include "services/stats/stats_pace.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace mosalo {

class StatsTexts;
class ProjectsRepository;

// The pace of a kit list, kept for the whole process per list object and calendar day: the
// same list on the same day gives the stored pace, a new list (the repository publishes a new
// one on every change) or a new day computes it again.
[[nodiscard]] std::optional<Pace> dayCachedPace(const QList<Project> &kits, const QDateTime &now);

// The texts of a kit's estimate; none when the kit has no estimate to show (wishlist, ended,
// no pace, no drills).
struct KitEstimateTexts final {
    QString headline;
    // Only when the kit already has counted time.
    std::optional<QString> remaining;
    QString explanation;

    bool operator==(const KitEstimateTexts &) const = default;
};
[[nodiscard]] std::optional<KitEstimateTexts> kitEstimateTexts(
    const StatsTexts &l10n, const Project &kit, const std::optional<Pace> &pace);

// How long the kit takes at the user's own pace, how much is left, and what the estimate rests
// on, in a small rounded panel. It takes no space while the statistics are off or there is
// nothing to show. It reads the repository's kit list when its kit is set, never listening to
// it: the host sets the kit again when it changes.
class KitEstimateBlock final : public QWidget {
    Q_OBJECT
public:
    // `projects` may be null (no kits: no pace); `enabled` tells whether the statistics are on
    // (none counts as off). `computer` selects the desktop sizes, else the phone ones.
    KitEstimateBlock(const ProjectsRepository *projects,
        std::function<bool()> enabled,
        bool computer,
        QWidget *parent = nullptr);

    void setKit(const Project &kit);
    // What the panel shows; none while hidden.
    [[nodiscard]] const std::optional<KitEstimateTexts> &texts() const { return texts_; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void render();
    struct Metrics;
    [[nodiscard]] Metrics metricsFor(int width) const;

    const ProjectsRepository *projects_;
    std::function<bool()> enabled_;
    bool computer_;
    std::optional<Project> kit_;
    std::optional<KitEstimateTexts> texts_;
};

} // namespace mosalo
