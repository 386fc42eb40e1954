#include "desktop/projects/desktop_kit_photo_crop.h"

#include "pages/projects/kit_photo.h"
#include "pages/projects/kit_photo_crop_page.h"
#include "styles/app_theme.h"
#include "widgets/navigator.h"
#include "widgets/rounded_frame.h"

#include <algorithm>

namespace mosalo {

namespace {

constexpr QSize kMaxSize { 900, 720 };
constexpr int kMargin = 32;
constexpr int kRadius = 12;

// The crop dialog takes all the room it may: 900 by 720 at most and 32 clear of the window's
// edges, centred. A click outside does not close it; Escape does.
class KitPhotoCropRoute final : public Route {
public:
    explicit KitPhotoCropRoute(QWidget *content)
        : Route(content, options())
    {
    }

    [[nodiscard]] QRect contentGeometry(const QSize &overlay) const override
    {
        const QSize size(std::clamp(overlay.width() - 2 * kMargin, 0, kMaxSize.width()),
            std::clamp(overlay.height() - 2 * kMargin, 0, kMaxSize.height()));
        return { QPoint(
                     (overlay.width() - size.width()) / 2, (overlay.height() - size.height()) / 2),
            size };
    }

private:
    static Options options()
    {
        Options options;
        options.name = QStringLiteral("Kit Photo Crop");
        options.barrierColor = AppTheme::of().desktop().barrier;
        options.barrierDismissible = false;
        options.escapeDismisses = true;
        return options;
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
    auto *frame = new RoundedFrame(page, [](const ThemeData &roles) {
        return RoundedFrame::Look {
            roles.scheme.surface, roles.scheme.outlineVariant, kRadius, false
        };
    });
    frame->setObjectName(QStringLiteral("kitPhotoCropDialog"));
    auto showing = navigator->push(RouteHandle<QString>(new KitPhotoCropRoute(frame)));
    co_return co_await showing;
}

} // namespace mosalo
