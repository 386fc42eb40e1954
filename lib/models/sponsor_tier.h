#pragma once

#include <QString>

#include <optional>

namespace mosalo {

// The mark of a user's support that the maker's backend records for an account. Stored (in the
// synchronised configuration row and the "sponsor_tier" preference) by its text form; renaming
// one shows existing sponsors as none.
enum class SponsorTier { none, ruby, sapphire, diamond };

// "ruby", "sapphire", "diamond"; none for none.
[[nodiscard]] std::optional<QString> sponsorTierText(SponsorTier tier);
// The tier of a text form; any other text, and none, give none.
[[nodiscard]] SponsorTier sponsorTierFromText(const std::optional<QString> &text);

} // namespace mosalo
