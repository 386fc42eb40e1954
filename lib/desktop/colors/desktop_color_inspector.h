#pragma once

#include "models/color_code_item.h"
#include "models/project.h"
#include "models/project_enums.h"
#include "pages/tab_colors/tab_colors_api.h"

#include <QList>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace mosalo {

class DesktopSectionHeading;
class PersonTagsScope;
class PhotoThumbnails;

struct DesktopColorInspectorServices {
    ColorDetailsServices details;
    PhotoThumbnails &covers;
    // The kit rows' tag marks; may be null: no marks.
    PersonTagsScope *tags = nullptr;
    // Opens a kit, as the account's projects flow does; null: a kit row saves and opens nothing.
    std::function<void(QWidget *context, const Project &kit)> openProject;
};

// The colours page's pane beside the wall for one colour and one drill type, 340 wide: the
// swatch (the code, the edit button of a custom colour and the close button on the colour), the
// name and drill type, the bags in stock with a minus step, the count field and a plus step, and
// the kits that use the colour with that drill type.
//
// It owns the ColorDetailsCubit of its colour and type. A step writes the stock at once; a typed
// count is written when the field loses the focus, on Return, before a kit opens and when the
// inspector goes (retire() or its deletion), so nothing typed is lost.
class DesktopColorInspector final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 340;
    static constexpr int kSwatchHeight = 132;

    DesktopColorInspector(ColorCodeItem color,
        DrillType drillType,
        DesktopColorInspectorServices services,
        std::function<void()> close,
        QWidget *parent = nullptr);
    ~DesktopColorInspector() override;

    // Saves the shown count and leaves: hidden at once, deleted on a later turn of the event loop
    // (it may be going from inside one of its own clicks).
    void retire();

    [[nodiscard]] ColorDetailsCubit &cubit() const { return *cubit_; }
    [[nodiscard]] QString colorId() const { return colorId_; }
    [[nodiscard]] DrillType drillType() const { return drillType_; }
    [[nodiscard]] QLineEdit *countField() const;
    [[nodiscard]] QAbstractButton *minusButton() const;
    [[nodiscard]] QAbstractButton *plusButton() const;
    [[nodiscard]] QAbstractButton *editButton() const { return edit_; }
    [[nodiscard]] QAbstractButton *closeButton() const { return close_; }
    // The kit rows, in the state's order.
    [[nodiscard]] QList<QAbstractButton *> kitRows() const;

    // The swatch's text and icon colour on a colour: near black on light colours (relative
    // luminance above 0.5), white on dark ones.
    [[nodiscard]] static QColor inkOn(const QColor &color);
    // The title: the name, else the code, else the id.
    [[nodiscard]] static QString titleOf(const ColorCodeItem &color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Swatch;
    class StepButton;
    class CountField;
    class KitRow;

    void render(const ColorDetailsState &state);
    void renderKits(const ColorDetailsState &state);
    void retranslate();
    void restyle();
    void step(bool up);
    void save();
    void openKit(const Project &kit);
    void editColor();

    DesktopColorInspectorServices services_;
    std::function<void()> close_action_;
    QString colorId_;
    DrillType drillType_;
    ColorDetailsCubit *cubit_ = nullptr;
    bool retired_ = false;

    Swatch *swatch_ = nullptr;
    QAbstractButton *edit_ = nullptr;
    QAbstractButton *close_ = nullptr;
    QLabel *title_ = nullptr;
    QLabel *typeLabel_ = nullptr;
    StepButton *minus_ = nullptr;
    StepButton *plus_ = nullptr;
    CountField *count_ = nullptr;
    DesktopSectionHeading *kitsHeading_ = nullptr;
    QLabel *noKits_ = nullptr;
    QWidget *kitsBox_ = nullptr;
    QVBoxLayout *kitsLayout_ = nullptr;
    QList<KitRow *> kitRows_;
    ColorDetailsState shown_;
};

} // namespace mosalo
