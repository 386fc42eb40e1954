#pragma once

#include "desktop/projects/inspector/desktop_inspector_services.h"
#include "models/project.h"

#include <QWidget>

#include <functional>

namespace mosalo {

class Currency;

namespace inspector_cards {
class DetailRow;
class InspectorCard;
class NotesText;
class PaletteCard;
class SessionsCard;
class StatsStrip;
class TagsRow;
class TimelineRows;
} // namespace inspector_cards

// What the overview hands back to the inspector.
struct DesktopInspectorOverviewActions {
    std::function<void()> addPastTime;
    std::function<void()> viewLog; // show the time tab
    std::function<void()> showColors; // show the colours tab
};

// The inspector's overview tab: the key figures, the kit's details with its tags and shop
// link, its notes, the timeline of its dates, its latest sessions and its palette. It never
// changes the kit; setKit() redraws it for the kit's latest stored version, updating the cards
// it has in place (the inspector calls it on every stored change). The left column is the
// details and notes, the right one (115 to 100) the timeline, sessions and palette; a wishlist
// item has no time figure, timeline or sessions.
class DesktopInspectorOverview final : public QWidget {
    Q_OBJECT
public:
    DesktopInspectorOverview(DesktopInspectorServices services,
        Project kit,
        DesktopInspectorOverviewActions actions,
        QWidget *parent = nullptr);
    ~DesktopInspectorOverview() override;

    void setKit(const Project &kit);
    [[nodiscard]] const Project &kit() const { return kit_; }

    // Opens a shop link as stored: in the system's browser when it is a web link the system
    // takes, else a message saying why not.
    void openShopLink(const QString &stored);

protected:
    void changeEvent(QEvent *event) override; // language changes

private:
    void buildLayout();
    void retranslate();
    void render();
    void renderDetails(const Currency &currency);
    void openTags();
    [[nodiscard]] Currency currency() const;

    DesktopInspectorServices services_;
    Project kit_;
    DesktopInspectorOverviewActions actions_;
    inspector_cards::StatsStrip *strip_ = nullptr;
    inspector_cards::InspectorCard *details_ = nullptr;
    // Made when tags are first available.
    inspector_cards::TagsRow *tagsRow_ = nullptr;
    inspector_cards::DetailRow *sizeRow_ = nullptr;
    inspector_cards::DetailRow *artistRow_ = nullptr;
    inspector_cards::DetailRow *drillTypeRow_ = nullptr;
    inspector_cards::DetailRow *coverageRow_ = nullptr;
    inspector_cards::DetailRow *shopRow_ = nullptr;
    inspector_cards::DetailRow *priceRow_ = nullptr;
    inspector_cards::DetailRow *soldPriceRow_ = nullptr;
    inspector_cards::InspectorCard *notes_ = nullptr;
    inspector_cards::NotesText *notesText_ = nullptr;
    inspector_cards::InspectorCard *timeline_ = nullptr;
    inspector_cards::TimelineRows *timelineRows_ = nullptr;
    inspector_cards::SessionsCard *sessions_ = nullptr;
    inspector_cards::PaletteCard *palette_ = nullptr;
};

} // namespace mosalo
