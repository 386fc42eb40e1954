#pragma once

#include "pages/projects/project_colors_state.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;

namespace mosalo {

class ProjectColorLabel;
class ProjectColorSwatch;

// One choosable amount of the leftovers page: a rounded button at least 48 × 40 around its
// label, filled with the primary colour and a white label when selected, else on the palette's
// surface with an outline. Assistive technology hears one checkable button with its own name.
class LeftoversAmountChip final : public QAbstractButton {
    Q_OBJECT
public:
    LeftoversAmountChip(QString label, QWidget *parent = nullptr);

    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const { return selected_; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override;

private:
    bool selected_ = false;
};

// The amounts a colour's chips offer, in their order.
inline const QList<double> kLeftoverChipAmounts { 0.0, 0.5, 1.0, 2.0 };

// One colour of the leftovers page: swatch, label and spares now, the amount chips and "Other",
// and, while it is open, the typed-amount field. It shows what the page gives it and reports
// taps and typing.
class LeftoversColorRow final : public QWidget {
    Q_OBJECT
public:
    explicit LeftoversColorRow(const ProjectColor &color, QWidget *parent = nullptr);

    void setColor(const ProjectColor &color);
    // The colour's amount and, when its typed-amount field is open, the field's text.
    void setEntry(double amount, const std::optional<QString> &typed);

    [[nodiscard]] const QString &colorId() const { return color_.item.colorId; }
    [[nodiscard]] LeftoversAmountChip *chip(int index) const { return chips_.at(index); }
    [[nodiscard]] LeftoversAmountChip *otherChip() const { return other_; }
    // The typed-amount field, none while it is closed.
    [[nodiscard]] QLineEdit *amountField() const { return field_; }

Q_SIGNALS:
    void picked(double amount);
    void otherTapped();
    void typed(const QString &text);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void restyle();
    void openField(const QString &text);
    void closeField();

    ProjectColor color_;
    ProjectColorSwatch *swatch_ = nullptr;
    ProjectColorLabel *label_ = nullptr;
    QLabel *spares_ = nullptr;
    QList<LeftoversAmountChip *> chips_;
    LeftoversAmountChip *other_ = nullptr;
    QWidget *typedRow_ = nullptr;
    QLabel *amountCaption_ = nullptr;
    QLabel *amountSuffix_ = nullptr;
    QLineEdit *field_ = nullptr;
    QWidget *divider_ = nullptr;
};

} // namespace mosalo
