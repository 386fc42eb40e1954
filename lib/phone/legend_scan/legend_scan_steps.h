#pragma once

#include "l10n/localized_text.h"
#include "pages/legend_scan/legend_scan_state.h"
#include "services/legend_scan/legend_scan_models.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QPushButton;
class QToolButton;

namespace mosalo {

class LegendCropController;
class LegendPicturePart;
class PaletteText;

// The bar above the scan's phone steps: a close button and the title, on the page's surface, or
// in white on the dark steps.
class LegendScanAppBar final : public QWidget {
    Q_OBJECT
public:
    LegendScanAppBar(LocalizedText title, bool dark, QWidget *parent = nullptr);

    [[nodiscard]] QToolButton *closeButton() const { return close_; }
    [[nodiscard]] QString title() const;

Q_SIGNALS:
    void closeClicked();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    LocalizedText titleText_;
    bool dark_ = false;
    QToolButton *close_ = nullptr;
    PaletteText *title_ = nullptr;
};

// The first step: what a legend is, three tips for a readable photo, and the two ways to take
// one (the camera, the gallery).
class LegendTipsView final : public QWidget {
    Q_OBJECT
public:
    explicit LegendTipsView(QWidget *parent = nullptr);

Q_SIGNALS:
    void closeClicked();
    void takePhotoClicked();
    void galleryClicked();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void restyle();

    struct Tip {
        PaletteText *title = nullptr;
        PaletteText *text = nullptr;
    };
    QList<Tip> tips_;
    QPushButton *take_ = nullptr;
    QPushButton *gallery_ = nullptr;
    PaletteText *note_ = nullptr;
};

// The crop step, dark in both themes: the photo under a free crop frame, a turn button, Retake
// and "Read colors". The cut picture goes to `read`; a photo that does not decode to
// `unreadable`.
class LegendCropView final : public QWidget {
    Q_OBJECT
public:
    LegendCropView(QString photo,
        std::function<void()> retake,
        std::function<void(QImage)> read,
        std::function<void()> unreadable,
        QWidget *parent = nullptr);
    ~LegendCropView() override;

    [[nodiscard]] const QString &photo() const { return photo_; }
    [[nodiscard]] LegendCropController &controller() const { return *controller_; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void follow();
    void decode();
    void readNow();

    QString photo_;
    LegendCropController *controller_;
    std::function<void()> retake_;
    std::function<void(QImage)> read_;
    std::function<void()> unreadable_;
    PaletteText *title_ = nullptr;
    QToolButton *close_ = nullptr;
    QToolButton *turn_ = nullptr;
    PaletteText *hint_ = nullptr;
    QPushButton *retakeButton_ = nullptr;
    QPushButton *readButton_ = nullptr;
};

// The reading step, dark in both themes: the picture under a veil, a progress ring, what is
// happening, and Cancel (back to the crop).
class LegendReadingView final : public QWidget {
    Q_OBJECT
public:
    explicit LegendReadingView(const QImage &picture, QWidget *parent = nullptr);

Q_SIGNALS:
    void cancelClicked();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    PaletteText *reading_ = nullptr;
    PaletteText *hint_ = nullptr;
    QPushButton *cancel_ = nullptr;
};

// A failure of the scan: the picture, the problem's icon, title, text, points to check and note,
// and its actions in the order the problem gives them (the first filled, the second outlined,
// any further one a link).
class LegendFailureView final : public QWidget {
    Q_OBJECT
public:
    LegendFailureView(const QImage &picture, LegendScanProblem problem, QWidget *parent = nullptr);

    [[nodiscard]] LegendScanProblem problem() const { return problem_; }
    // The action buttons, in display order.
    [[nodiscard]] const QList<QPushButton *> &actionButtons() const { return buttons_; }

Q_SIGNALS:
    void closeClicked();
    void actionChosen(LegendFailureAction action);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void restyle();

    LegendScanProblem problem_;
    QWidget *iconBox_ = nullptr;
    PaletteText *title_ = nullptr;
    PaletteText *text_ = nullptr;
    QList<PaletteText *> checks_;
    PaletteText *note_ = nullptr;
    QList<LegendFailureAction> actions_;
    QList<QPushButton *> buttons_;
};

} // namespace mosalo
