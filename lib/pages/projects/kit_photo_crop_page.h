#pragma once

#include "models/picture_dimensions.h"
#include "pages/projects/kit_photo.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace mosalo {

class KitCheckCropPage;

// The long side of a kit's canvas divided by its short side, when both are numbers above 0;
// otherwise none (a free crop frame).
[[nodiscard]] std::optional<double> kitPhotoFrameRatio(
    const std::optional<PictureDimensions> &size);

// Crops a kit's cover: loads the photo at `coverUrl` through the loader (callers pass
// kitPhotoFile) and shows "Crop" with a progress indicator meanwhile, the failure with Retry
// when it could not be loaded, then the crop view framed to the kit's proportions. Closes with
// the cropped picture file, or none when the person left; through the closer when one is set,
// else through its route (RouteHandle<QString>). Its object name is "kitPhotoCrop".
class KitPhotoCropPage final : public QWidget {
    Q_OBJECT
public:
    using Closer = std::function<void(std::optional<QString> file)>;
    enum class Phase { loading, failed, cropping };
    Q_ENUM(Phase)

    KitPhotoCropPage(QString coverUrl,
        std::optional<PictureDimensions> size,
        KitPhotoLoader loader,
        QWidget *parent = nullptr);
    ~KitPhotoCropPage() override;

    void setCloser(Closer closer) { closer_ = std::move(closer); }
    [[nodiscard]] Phase phase() const { return phase_; }
    // The crop view once the photo is there.
    [[nodiscard]] KitCheckCropPage *cropView() const { return cropView_; }

Q_SIGNALS:
    void phaseChanged(mosalo::KitPhotoCropPage::Phase phase);

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> load();
    void showStatus(Phase phase);
    void showCropView(const QString &file);
    void finish(std::optional<QString> file);
    void retranslate();
    void setPhase(Phase phase);

    QString coverUrl_;
    std::optional<PictureDimensions> size_;
    KitPhotoLoader loader_;
    Closer closer_;
    Phase phase_ = Phase::loading;
    // Counts loads, so that only the latest one's result counts.
    int loadGeneration_ = 0;
    QVBoxLayout *column_ = nullptr;
    QWidget *status_ = nullptr;
    QLabel *title_ = nullptr;
    QWidget *progress_ = nullptr;
    QLabel *message_ = nullptr;
    QPushButton *retry_ = nullptr;
    KitCheckCropPage *cropView_ = nullptr;
};

} // namespace mosalo
