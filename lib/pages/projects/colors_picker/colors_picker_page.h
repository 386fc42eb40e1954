#pragma once

#include "pages/projects/colors_picker/colors_picker_bloc.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace mosalo {

class ColorsPickerList;

// The phone layout's colour picker (the desktop shows its picker dialog instead): a bar with
// close, the number picked and confirm, a search header pulled down from above the list, and
// the picker's sections as rows to tick. With "this kit's colours only" on, a section lists
// the kit's colours at opening and those ticked during this visit. Confirm writes the choice
// and closes the page; close and the back gesture (Escape) write nothing.
class ColorsPickerPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 50;
    static constexpr int kHeaderWithChipHeight = 98;

    explicit ColorsPickerPage(ColorsPickerBloc &bloc, QWidget *parent = nullptr);
    ~ColorsPickerPage() override;

    [[nodiscard]] ColorsPickerList &list() const { return *list_; }
    [[nodiscard]] bool isKitOnly() const { return kitOnly_; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void render();
    void retranslate();
    // Gives the icons the theme's colours.
    void restyle();
    void setKitOnly(bool kitOnly);
    QCoro::Task<> confirm();
    void cancel();

    ColorsPickerBloc &bloc_;
    // The kit's colours at opening.
    const QStringList kitColorIds_;
    bool kitOnly_ = false;
    bool confirming_ = false;
    QToolButton *close_ = nullptr;
    QLabel *title_ = nullptr;
    QToolButton *confirm_ = nullptr;
    QLineEdit *search_ = nullptr;
    QAction *searchIcon_ = nullptr;
    QToolButton *clear_ = nullptr;
    QPushButton *kitOnlyChip_ = nullptr;
    ColorsPickerList *list_ = nullptr;
};

// The page with its own ColorsPickerBloc over the kit `kitId`, started with `colorIds` (the
// colour ids of the kit's colour list) and closed when the wrapper goes.
class ColorsPickerPageWrapper final : public QWidget {
    Q_OBJECT
public:
    ColorsPickerPageWrapper(ColorsPickerServices services,
        QString kitId,
        QStringList colorIds,
        QWidget *parent = nullptr);
    ~ColorsPickerPageWrapper() override;

    [[nodiscard]] ColorsPickerBloc &bloc() const { return *bloc_; }
    [[nodiscard]] ColorsPickerPage &page() const { return *page_; }

private:
    std::unique_ptr<ColorsPickerBloc> bloc_;
    ColorsPickerPage *page_ = nullptr;
};

// Shows the page over the whole window on the navigator of `caller`, as the route "Colors
// Picker", without waiting for it. Does nothing without a navigator.
void pushColorsPickerPage(
    QWidget *caller, ColorsPickerServices services, QString kitId, QStringList colorIds);

} // namespace mosalo
