#pragma once

#include "repos/sponsor_tier_source.h"
#include "services/preference.h"

#include <QString>

#include <memory>
#include <optional>

namespace mosalo {
class MosaSharedPreferences;
class SqlWatch;
class SyncDatabase;

// The signed-in account's tier as its synced row last gave it, so that the next start shows it
// before the row is read.
inline const auto kSponsorTier
    = accountScoped(Preference<std::optional<QString>> { QStringLiteral("sponsor_tier") });

// The account's sponsor tier, which only the maker's backend writes (configuration row
// "<uid>:sponsor"). The last tier read is cached in the "sponsor_tier" preference so that it
// shows at once on the next start; an unreadable row never changes the tier shown.
class SponsorService final : public SponsorTierSource {
    Q_OBJECT
public:
    // Without a user id or a database only the cached tier is shown.
    SponsorService(std::shared_ptr<SyncDatabase> database,
        MosaSharedPreferences &preferences,
        std::optional<QString> uid,
        QObject *parent = nullptr);
    ~SponsorService() override;

    // Shows the cached tier, then follows the synchronised row.
    void initialize();

    [[nodiscard]] SponsorTier currentTier() const override { return tier_; }

    // Stops following the row; no tier is announced afterwards. Safe to call more than once.
    void close();
    [[nodiscard]] bool isClosed() const { return closed_; }

private:
    void publish(SponsorTier tier);

    std::shared_ptr<SyncDatabase> database_;
    MosaSharedPreferences &preferences_;
    std::optional<QString> uid_;
    std::unique_ptr<SqlWatch> watch_;
    SponsorTier tier_ = SponsorTier::none;
    bool closed_ = false;
};

} // namespace mosalo
