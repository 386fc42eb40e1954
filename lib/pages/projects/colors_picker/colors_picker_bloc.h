#pragma once

#include "blocs/state_holder.h"
#include "models/color_code_item.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

namespace mosalo {

class AnalyticsEvents;
class ColorCodesService;
class CustomColorsRepository;
class KitSymbolsStore;
class ProjectsRepository;

// What the colour picker reads and writes.
struct ColorsPickerServices {
    ProjectsRepository &projects;
    CustomColorsRepository &customColors;
    // Loaded: the program opens no picker before the catalogues are in.
    ColorCodesService &colors;
    // Null where the program keeps no symbols.
    KitSymbolsStore *symbols = nullptr;
    AnalyticsEvents &analytics;
};

// One section of the picker: a catalogue's name (or "Custom Colors") and its colours in the
// catalogue's order.
struct ColorsPickerSectionData {
    QString name;
    QList<ColorCodeItem> colors;

    bool operator==(const ColorsPickerSectionData &) const = default;
};

struct ProjectColorsPickerState {
    // Every section in section order, each holding the colours the search keeps (possibly
    // none); empty only in the initial state.
    QList<ColorsPickerSectionData> sectionData;
    // The ticked colour ids, in the order they were ticked.
    QStringList selectedColorIds;
    // Never set: the search text lives in the screens' search fields.
    QString filterText;
    // The names of the collapsed sections, in the order they were collapsed.
    QStringList hiddenSections;

    // No sections, the given colours ticked.
    [[nodiscard]] static ProjectColorsPickerState initial(QStringList selectedColorIds);
    // "ProjectColorsPickerState(sectionData: […], selectedColorIds: {…}, filterText: ,
    // hiddenSections: {…})".
    [[nodiscard]] QString toString() const;
    bool operator==(const ProjectColorsPickerState &) const = default;
};

// The state of one opening of the colour picker (the phone page, the desktop dialog): every
// catalogue colour and the account's custom colours in sections, searched, ticked and collapsed
// here, and written into the kit's colour list only by persistProjectColorsPresence. The
// sections are built once, at construction, from the custom colours and catalogues of that
// moment; the state carries them from the next turn of the event loop on (the first state has
// none), or from an earlier search.
class ColorsPickerBloc final : public StateHolder<ProjectColorsPickerState> {
    Q_OBJECT
public:
    // `selectedColorIds`: the colour ids of the kit's colour list.
    ColorsPickerBloc(ColorsPickerServices services,
        QString kitId,
        QStringList selectedColorIds,
        QObject *parent = nullptr);
    ~ColorsPickerBloc() override;

    // Keeps, in every section, the colours whose name or code contains `text` (ignoring case,
    // blanks included), read as the catalogues and the account hold them now: a custom colour
    // removed since, or one without name and code, matches nothing. An empty text keeps every
    // colour.
    void onFilterTextChanged(const QString &text);
    // Ticks the colour, or unticks it when ticked.
    void onToggleColorPresence(const QString &colorId);
    // Collapses the section, or opens it when collapsed.
    void onToggleSectionVisibility(const QString &sectionName);

    [[nodiscard]] bool isColorSet(const QString &colorId) const;

    // Writes the ticked colours into the kit as the repository holds it now: new colours get a
    // record of 0 bags under the kit's drill type, unticked ones lose every record and issue,
    // and the list is put in colour-id order. Then clears the symbols of the new colours (a
    // failure there is only logged). Throws std::runtime_error("Project with this id is
    // missing!") when the kit is gone, writing nothing; a failed write reaches the caller.
    QCoro::Task<> persistProjectColorsPresence();

    [[nodiscard]] const ColorsPickerServices &services() const { return services_; }
    [[nodiscard]] const QString &kitId() const { return kitId_; }

    // The name of the section of the account's custom colours, first in every picker.
    static const QString kCustomColorsSection;

private:
    [[nodiscard]] QList<ColorsPickerSectionData> filteredSections(const QString &text) const;
    // Whether the colour's current name or code holds `lowerText`; a colour that is no longer
    // found, or has neither text, holds nothing.
    [[nodiscard]] bool matches(const QString &colorId, const QString &lowerText) const;

    ColorsPickerServices services_;
    QString kitId_;
    QList<ColorsPickerSectionData> allSections_;
    // The unfiltered sections are still to be published; a search that comes first does it.
    bool sectionsPending_ = true;
};

} // namespace mosalo
