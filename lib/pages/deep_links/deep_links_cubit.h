#pragma once

#include "blocs/state_holder.h"
#include "pages/app_actions/app_actions_api.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <variant>

namespace mosalo {

// A recognised incoming link. A plain DeepLinkData is a promotion link; the subclasses name the
// other kinds. Links are compared by identity: every received link is a new object, so the same
// text received twice is handled twice.
class DeepLinkData {
public:
    enum class Kind { promotion, tab, product, cartOpen };

    explicit DeepLinkData(std::optional<QString> tabId = std::nullopt)
        : tabId(std::move(tabId))
    {
    }
    virtual ~DeepLinkData() = default;

    [[nodiscard]] virtual Kind kind() const { return Kind::promotion; }
    // "DeepLinkTab(tabId: stats)"; an absent tab id reads "null".
    [[nodiscard]] QString toString() const;

    std::optional<QString> tabId;
};

class DeepLinkTab final : public DeepLinkData {
public:
    using DeepLinkData::DeepLinkData;
    [[nodiscard]] Kind kind() const override { return Kind::tab; }
};

class DeepLinkProduct final : public DeepLinkData {
public:
    using DeepLinkData::DeepLinkData;
    [[nodiscard]] Kind kind() const override { return Kind::product; }
};

class DeepLinkCartOpen final : public DeepLinkData {
public:
    using DeepLinkData::DeepLinkData;
    [[nodiscard]] Kind kind() const override { return Kind::cartOpen; }
};

using DeepLink = std::shared_ptr<const DeepLinkData>;

struct DeepLinkDataX {
    // The tab id of cart and product links: no tab of this program has it.
    static inline const QString kShopTab = QStringLiteral("shop_tab");
    // Recognises the link shapes of the system (cart, product, tab, promotion part); none for
    // any other link.
    [[nodiscard]] static DeepLink generateFromLink(const QString &link);
};

struct DeepLinksInitialState {
    bool operator==(const DeepLinksInitialState &) const = default;
};
// A recognised link that no shell has acted on yet.
struct DeepLinkAvailableNotOpened {
    DeepLink deepLinkData;
    bool operator==(const DeepLinkAvailableNotOpened &) const = default;
};
// A recognised link whose tab part a shell has handled; it stays until the next link.
struct DeepLinkAvailableTabOpened {
    DeepLink deepLinkData;
    bool operator==(const DeepLinkAvailableTabOpened &) const = default;
};

// Equal when of the same kind and carrying the same link object.
struct DeepLinksState {
    std::variant<DeepLinksInitialState, DeepLinkAvailableNotOpened, DeepLinkAvailableTabOpened>
        value;
    bool operator==(const DeepLinksState &) const = default;
    [[nodiscard]] QString toString() const;
};

// Where incoming links come from: the host hands each link in as it arrives, and the link that
// started the program before the holder is initialised.
class DeepLinkSource final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    [[nodiscard]] const std::optional<QString> &initialLink() const { return initialLink_; }
    void setInitialLink(std::optional<QString> link) { initialLink_ = std::move(link); }
    void deliver(const QString &link) { Q_EMIT linkReceived(link); }
    void reportError(const QString &message) { Q_EMIT errorOccurred(message); }

Q_SIGNALS:
    void linkReceived(const QString &link);
    void errorOccurred(const QString &message);

private:
    std::optional<QString> initialLink_;
};

// The incoming links of the whole run. A recognised link becomes linkAvailableNotOpened for a
// shell to act on; any other link is opened with the system's handler, but only when it is a
// web address: a file, script or custom-scheme link from outside is dropped.
class DeepLinksCubit final : public StateHolder<DeepLinksState> {
    Q_OBJECT
public:
    explicit DeepLinksCubit(
        DeepLinkSource &source, UrlOpener openUrl = systemUrlOpener(), QObject *parent = nullptr);

    // Follows the source's links, then handles the link that started the program, if any.
    void initialize();
    void onNewLinkReceived(const QString &link);
    // A shell acted on `link`: a tab link is finished, any other kind stays available.
    void onTabPartProcessed(const DeepLink &link);

private:
    DeepLinkSource &source_;
    UrlOpener openUrl_;
};

} // namespace mosalo
