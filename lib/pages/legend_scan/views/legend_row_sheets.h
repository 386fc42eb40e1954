#pragma once

#include "pages/legend_scan/legend_review.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <variant>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace mosalo {

class LegendButtonPair;

// What the row forms give back; a form closed without a choice gives none.
struct LegendRowUseCode {
    QString code;
    bool operator==(const LegendRowUseCode &) const = default;
};
struct LegendRowAskCustom {
    QString code; // the trimmed typed code, in no colour list
    bool operator==(const LegendRowAskCustom &) const = default;
};
struct LegendRowUseNewColor {
    LegendNewColor color;
    bool operator==(const LegendRowUseNewColor &) const = default;
};
struct LegendRowLeaveOut {
    bool operator==(const LegendRowLeaveOut &) const = default;
};
using LegendRowChoice
    = std::variant<LegendRowUseCode, LegendRowAskCustom, LegendRowUseNewColor, LegendRowLeaveOut>;

// Carries out a form's choice for the row at `index`: settle with the code or the new colour, or
// reopen the row when it is left out. A request for a custom colour is the caller's (it opens
// the custom colour form): false then.
bool applyLegendRowChoice(const LegendRowChoice &choice,
    int index,
    const std::function<void(int, const QString &)> &settle,
    const std::function<void(int, const LegendNewColor &)> &settleWithNewColor,
    const std::function<void(int)> &reopen);

// The boxes of a row piece: the row's box, or, expanded, one box height above and below it too
// (clamped to the picture), with the row as the band of that part. None when the box has no size.
struct LegendRowPiece {
    QRectF part;
    std::optional<double> bandTop;
    std::optional<double> bandBottom;
};
[[nodiscard]] std::optional<LegendRowPiece> legendRowPiece(const QRectF &box, bool expanded);

// The frame the row forms share: an optional drag handle (the phone's sheets), the title with a
// close button, the scrolling content and the footer. The form closes through its route.
class LegendSheetFrame : public QWidget {
    Q_OBJECT
public:
    LegendSheetFrame(bool handle, QWidget *parent);

protected:
    void setTitle(const QString &title);
    [[nodiscard]] QVBoxLayout *content() const { return content_; }
    void setFooter(QWidget *footer);
    void closeWith(const LegendRowChoice &choice);
    virtual void retranslate() = 0;
    void changeEvent(QEvent *event) override;

private:
    QLabel *title_ = nullptr;
    QAbstractButton *close_ = nullptr;
    QVBoxLayout *content_ = nullptr;
    QVBoxLayout *footer_ = nullptr;
};

// One row to check: the photo around the row, what was read, the candidates as options, a field
// for another code, and Leave it out / Use <code> (or Add as a custom color for a code in no
// list).
class LegendRowSheet final : public LegendSheetFrame {
    Q_OBJECT
public:
    LegendRowSheet(QImage picture,
        LegendReviewRow row,
        LegendReview review,
        bool handle,
        QWidget *parent = nullptr);

    // The candidate shown selected: none while a code is typed.
    [[nodiscard]] std::optional<QString> selectedCandidate() const;
    [[nodiscard]] QLineEdit *codeField() const { return field_; }
    [[nodiscard]] QPushButton *primaryButton() const { return primary_; }
    [[nodiscard]] QPushButton *leaveOutButton() const { return secondary_; }
    [[nodiscard]] QList<QAbstractButton *> candidateOptions() const { return options_; }

protected:
    void retranslate() override;

private:
    void refresh();
    void choose();
    [[nodiscard]] QString typed() const;

    QImage picture_;
    LegendReviewRow row_;
    LegendReview review_;
    std::optional<QString> selected_;
    QLabel *hint_ = nullptr;
    QList<QAbstractButton *> options_;
    QLabel *fieldLabel_ = nullptr;
    QLineEdit *field_ = nullptr;
    QLabel *found_ = nullptr;
    QPushButton *secondary_ = nullptr;
    QPushButton *primary_ = nullptr;
    LegendButtonPair *pair_ = nullptr;
};

// A code in no colour list: the code (prefilled), and either the colour of a code found in the
// lists (Use <code>) or a name and a colour for a new custom colour (Add custom color).
class LegendCustomColorSheet final : public LegendSheetFrame {
    Q_OBJECT
public:
    LegendCustomColorSheet(QImage picture,
        LegendReviewRow row,
        LegendReview review,
        QString startCode,
        bool handle,
        QWidget *parent = nullptr);

    // The code handed in, else the row's code, else what the photo read, else empty.
    [[nodiscard]] static QString startingCode(const LegendReviewRow &row, const QString &given);

    [[nodiscard]] QLineEdit *codeField() const { return code_; }
    [[nodiscard]] QLineEdit *nameField() const { return name_; }
    [[nodiscard]] QPushButton *primaryButton() const { return primary_; }
    [[nodiscard]] QPushButton *chooseColorButton() const { return choose_; }
    // Sets the chosen colour as the colour dialog would.
    void setChosenColor(const std::optional<QColor> &color);

protected:
    void retranslate() override;

private:
    void refresh();
    void choose();
    void pickColor();

    QImage picture_;
    LegendReviewRow row_;
    LegendReview review_;
    QString startCode_;
    std::optional<QColor> chosen_;
    QLabel *text_ = nullptr;
    QLabel *codeLabel_ = nullptr;
    QLineEdit *code_ = nullptr;
    QWidget *foundLine_ = nullptr;
    QLabel *found_ = nullptr;
    QLabel *inLists_ = nullptr;
    QWidget *newFields_ = nullptr;
    QLabel *nameLabel_ = nullptr;
    QLineEdit *name_ = nullptr;
    QWidget *swatch_ = nullptr;
    QLabel *colorLabel_ = nullptr;
    QLabel *swatchHint_ = nullptr;
    QPushButton *choose_ = nullptr;
    QPushButton *secondary_ = nullptr;
    QPushButton *primary_ = nullptr;
    LegendButtonPair *pair_ = nullptr;
};

} // namespace mosalo
