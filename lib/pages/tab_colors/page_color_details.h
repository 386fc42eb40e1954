#pragma once

#include "models/color_code_item.h"
#include "models/project.h"
#include "models/project_enums.h"
#include "pages/tab_colors/color_details_cubit.h"

#include <QList>
#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace mosalo {

class CustomColorsRepository;
class DrillsStockRepository;
class PhotoThumbnails;
class ProjectsFlow;
class ProjectsRepository;

struct PageColorDetailsServices {
    DrillsStockRepository &stock;
    ProjectsRepository &projects;
    CustomColorsRepository &customColors;
    PhotoThumbnails &photos;
    // Opens a kit from its row; none leaves the rows without an action.
    ProjectsFlow *flow = nullptr;
};

// The phone layout's page of one colour: the bags in stock under a drill type (typed or
// stepped by half bags) and the kits that need the colour with that type. The count is saved
// when the page goes and before a kit is opened from it.
class PageColorDetails final : public QWidget {
    Q_OBJECT
public:
    // The count field takes at most this many characters.
    static constexpr int kStockTextLength = 5;

    PageColorDetails(
        ColorDetailsCubit &cubit, PageColorDetailsServices services, QWidget *parent = nullptr);
    // Saves the shown count.
    ~PageColorDetails() override;

    [[nodiscard]] QLineEdit &stockField() const { return *stockField_; }
    [[nodiscard]] QComboBox &drillTypes() const { return *drillTypes_; }
    [[nodiscard]] QLabel &title() const { return *title_; }
    // Shown only for a custom colour.
    [[nodiscard]] QToolButton &editButton() const { return *edit_; }
    // The kit rows, in the state's order.
    [[nodiscard]] QList<QWidget *> kitRows() const { return kitRows_; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void render();
    void renderKits();
    void retranslate();
    void restyle();
    void openKit(const Project &kit);

    ColorDetailsCubit &cubit_;
    PageColorDetailsServices services_;
    QToolButton *back_ = nullptr;
    QLabel *title_ = nullptr;
    QToolButton *edit_ = nullptr;
    QWidget *controls_ = nullptr;
    QLabel *drillTypeLabel_ = nullptr;
    QComboBox *drillTypes_ = nullptr;
    QLabel *bagsLabel_ = nullptr;
    QToolButton *minus_ = nullptr;
    QLineEdit *stockField_ = nullptr;
    QToolButton *plus_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QVBoxLayout *contentColumn_ = nullptr;
    QLabel *kitsHeading_ = nullptr;
    QVBoxLayout *kitsColumn_ = nullptr;
    QList<QWidget *> kitRows_;
    QList<Project> shownKits_;
    std::optional<QString> shownCode_;
    bool hasShownKits_ = false;
};

// The page with its own ColorDetailsCubit for the colour and drill type, closed when the
// wrapper goes (after the page has saved).
class PageColorDetailsWithBloc final : public QWidget {
    Q_OBJECT
public:
    PageColorDetailsWithBloc(ColorCodeItem color,
        DrillType drillType,
        PageColorDetailsServices services,
        QWidget *parent = nullptr);
    ~PageColorDetailsWithBloc() override;

    [[nodiscard]] ColorDetailsCubit &cubit() const { return *cubit_; }
    [[nodiscard]] PageColorDetails &page() const { return *page_; }

private:
    std::unique_ptr<ColorDetailsCubit> cubit_;
    PageColorDetails *page_ = nullptr;
};

// Shows the page over the whole window on the navigator of `caller`, as the route "Projects For
// Color", without waiting for it. Does nothing without a navigator.
void pushPageColorDetails(
    QWidget *caller, ColorCodeItem color, DrillType drillType, PageColorDetailsServices services);

} // namespace mosalo
