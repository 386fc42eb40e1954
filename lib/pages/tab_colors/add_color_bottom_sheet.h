#pragma once

#include "models/color_code_item.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace mosalo {

class CustomColorsRepository;
class ColorPickButton;

// The phone layout's editor of a custom colour: code, name and an optional colour; adds a new
// colour, or changes `existing`. The code must not be empty (blanks pass); both texts are
// stored exactly as typed. It closes itself and gives no result.
class AddColorBottomSheet final : public QWidget {
    Q_OBJECT
public:
    AddColorBottomSheet(CustomColorsRepository &repository,
        std::optional<ColorCodeItem> existing,
        QWidget *parent = nullptr);
    ~AddColorBottomSheet() override;

    // The colour the sheet will store: none until one is picked (or the edited one has one).
    [[nodiscard]] std::optional<QColor> chosenColor() const;

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void retranslate();
    void restyle();
    void setCodeError(bool error);
    void pickColor();
    static QCoro::Task<> pickColorFor(QPointer<AddColorBottomSheet> sheet, QColor start);
    void confirm();

    CustomColorsRepository &repository_;
    std::optional<ColorCodeItem> existing_;
    QColor color_;
    bool colorChosen_ = false;
    bool saved_ = false;
    QLabel *title_ = nullptr;
    QLabel *codeCaption_ = nullptr;
    QLabel *nameCaption_ = nullptr;
    QLineEdit *code_ = nullptr;
    QLineEdit *name_ = nullptr;
    ColorPickButton *colorButton_ = nullptr;
    QPushButton *cancel_ = nullptr;
    QPushButton *confirm_ = nullptr;
};

// Opens the sheet as a modal bottom sheet over `context`'s nearest navigator; completes when it
// has closed.
QCoro::Task<> showAddColorBottomSheet(
    QWidget *context, CustomColorsRepository &repository, std::optional<ColorCodeItem> existing);

} // namespace mosalo
