#pragma once

#include "pages/legend_scan/legend_review.h"
#include "pages/legend_scan/views/legend_row_sheets.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QList>
#include <QString>

#include <optional>

class QAbstractButton;
class QLineEdit;
class QPushButton;

namespace mosalo {

class KitSymbolSwatch;
class PaletteText;

// The row forms as the phone shows them: modal bottom sheets with a drag handle, at most 90 % of
// the window high, on the sheet colour with the top corners rounded. Each completes with the
// form's result, or none when the sheet was closed without one.
[[nodiscard]] QCoro::Task<std::optional<LegendRowChoice>> showLegendRowSheet(
    QWidget *caller, QImage picture, LegendReview review, LegendReviewRow row);
[[nodiscard]] QCoro::Task<std::optional<LegendRowChoice>> showLegendCustomColorSheet(
    QWidget *caller, QString code, QImage picture, LegendReview review, LegendReviewRow row);
[[nodiscard]] QCoro::Task<std::optional<LegendSymbolChoice>> showLegendSymbolSheet(
    QWidget *caller, QImage picture, LegendReviewRow row);

// The symbol of one row that has a read symbol: as read, as in the photo, none, or typed (at most
// three characters), closed with "Use this symbol".
class LegendSymbolSheet final : public LegendSheetFrame {
    Q_OBJECT
public:
    enum class Pick { asRead, asInPhoto, none };

    LegendSymbolSheet(QImage picture, LegendReviewRow row, bool handle, QWidget *parent = nullptr);

    // The option shown selected; none while a symbol is typed.
    [[nodiscard]] std::optional<Pick> selected() const;
    // What "Use this symbol" gives now.
    [[nodiscard]] LegendSymbolChoice choice() const;
    [[nodiscard]] QList<QAbstractButton *> options() const { return options_; }
    [[nodiscard]] QLineEdit *symbolField() const { return field_; }
    [[nodiscard]] QPushButton *useButton() const { return use_; }

protected:
    void retranslate() override;

private:
    void refresh();
    [[nodiscard]] QString typed() const;
    [[nodiscard]] bool hasDrawnSymbol() const;

    QImage picture_;
    LegendReviewRow row_;
    Pick picked_ = Pick::asRead;
    QList<Pick> picks_;
    QList<QAbstractButton *> options_;
    PaletteText *fieldLabel_ = nullptr;
    QLineEdit *field_ = nullptr;
    KitSymbolSwatch *typedSwatch_ = nullptr;
    QPushButton *use_ = nullptr;
};

} // namespace mosalo
