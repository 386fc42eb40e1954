#pragma once

#include "pages/legend_scan/legend_review.h"
#include "pages/legend_scan/views/legend_row_sheets.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;
class QScrollArea;

namespace mosalo {

class LegendScanAppBar;
class PaletteText;

// What the phone check list asks of the scan.
struct LegendCheckActions {
    std::function<void()> close;
    std::function<void(int index)> toggle;
    std::function<void(int index, const QString &code)> settle;
    std::function<void(int index, const LegendNewColor &color)> settleWithNewColor;
    std::function<void(int index)> reopen;
    std::function<void(int index, const LegendSymbolChoice &choice)> chooseSymbol;
    std::function<void()> add;
};

// The phone's check step: the picture's thumbnail with the rows found, the rows in sections (to
// check, ready to add, already in this kit), and a bottom bar with the rows to check left out
// and the add button. Open rows are settled with a candidate or through the row sheets; a row's
// symbol through the symbol sheet. It keeps copies of the picture and the review it shows and
// nothing else: every change goes out through the actions, and the next review comes back.
class LegendCheckView final : public QWidget {
    Q_OBJECT
public:
    LegendCheckView(QImage picture,
        LegendReview review,
        bool adding,
        LegendCheckActions actions,
        QWidget *parent = nullptr);

    void setReview(QImage picture, LegendReview review, bool adding);
    [[nodiscard]] const LegendReview &review() const { return review_; }
    [[nodiscard]] QPushButton *addButton() const { return add_; }

    // The sheets of a row: the row sheet (then the custom colour sheet when it asks for one),
    // the custom colour sheet, and the symbol sheet.
    void openRow(int index);
    void openCustomColor(int index, const QString &code);
    void openSymbol(int index);
    // The whole picture, to zoom and pan ("Legend Photo").
    void viewPhoto();

protected:
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> openRowNow(LegendReviewRow row);
    QCoro::Task<> openCustomColorNow(LegendReviewRow row, QString code);
    QCoro::Task<> openSymbolNow(LegendReviewRow row);
    void apply(int index, const LegendRowChoice &choice);
    void render();
    [[nodiscard]] QWidget *openRowView(const LegendReviewRow &row, QWidget *parent);
    [[nodiscard]] QWidget *settledRowView(const LegendReviewRow &row, QWidget *parent);
    [[nodiscard]] QWidget *readyRowView(const LegendReviewRow &row, QWidget *parent);
    [[nodiscard]] QWidget *inKitRowView(const LegendReviewRow &row, QWidget *parent);
    [[nodiscard]] QWidget *rowSwatch(const LegendReviewRow &row, QWidget *parent);

    QImage picture_;
    LegendReview review_;
    bool adding_ = false;
    LegendCheckActions actions_;
    LegendScanAppBar *bar_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    PaletteText *notAdded_ = nullptr;
    QPushButton *add_ = nullptr;
};

} // namespace mosalo
