#include "desktop/projects/desktop_kit_photo_crop.h"

#include "desktop/widgets/desktop_page_routes.h"
#include "pages/projects/kit_photo.h"
#include "pages/projects/kit_photo_crop_page.h"
#include "widgets/navigator.h"
#include "widgets/rounded_frame.h"

namespace mosalo {

namespace {

constexpr QSize kCropMaxSize { 900, 720 };
constexpr int kCropMargin = 32;

// The crop dialog takes all the room it may: 900 by 720 at most and 32 clear of the window's
// edges, centred. A click outside does not close it; Escape does.
class KitPhotoCropRoute final : public Route {
public:
    explicit KitPhotoCropRoute(QWidget *content)
        : Route(content,
            desktopDialogOptions(QStringLiteral("Kit Photo Crop"),
                /*barrierDismissible=*/false,
                /*escapeDismisses=*/true))
    {
    }

    [[nodiscard]] QRect contentGeometry(const QSize &overlay) const override
    {
        return roomFillingGeometry(overlay, kCropMaxSize, kCropMargin);
    }
};

} // namespace

QCoro::Task<std::optional<QString>> showDesktopKitPhotoCrop(
    QWidget *caller, QString coverUrl, std::optional<PictureDimensions> size)
{
    Navigator *navigator = caller ? Navigator::of(caller) : nullptr;
    if (!navigator)
        co_return std::nullopt;
    auto *page = new KitPhotoCropPage(std::move(coverUrl), std::move(size), kitPhotoFile);
    RoundedFrame *frame = desktopDialogPanel(page, QStringLiteral("kitPhotoCropDialog"));
    auto showing = navigator->push(RouteHandle<QString>(new KitPhotoCropRoute(frame)));
    co_return co_await showing;
}

} // namespace mosalo
