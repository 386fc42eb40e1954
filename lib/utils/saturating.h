#pragma once

#include <chrono>
#include <cstdint>
#include <limits>

namespace mosalo {

// Sums and differences of counts that come from stored data, held at the ends of the range
// instead of overflowing: a kit with absurd durations shows an absurd total, never a wrapped one.
[[nodiscard]] constexpr std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) noexcept
{
    std::int64_t result = 0;
    if (__builtin_add_overflow(a, b, &result))
        return b > 0 ? std::numeric_limits<std::int64_t>::max()
                     : std::numeric_limits<std::int64_t>::min();
    return result;
}

[[nodiscard]] constexpr std::int64_t saturatingSub(std::int64_t a, std::int64_t b) noexcept
{
    std::int64_t result = 0;
    if (__builtin_sub_overflow(a, b, &result))
        return b < 0 ? std::numeric_limits<std::int64_t>::max()
                     : std::numeric_limits<std::int64_t>::min();
    return result;
}

template <class Rep, class Period>
[[nodiscard]] constexpr std::chrono::duration<Rep, Period> saturatingAdd(
    std::chrono::duration<Rep, Period> a, std::chrono::duration<Rep, Period> b) noexcept
{
    return std::chrono::duration<Rep, Period>(saturatingAdd(a.count(), b.count()));
}

template <class Rep, class Period>
[[nodiscard]] constexpr std::chrono::duration<Rep, Period> saturatingSub(
    std::chrono::duration<Rep, Period> a, std::chrono::duration<Rep, Period> b) noexcept
{
    return std::chrono::duration<Rep, Period>(saturatingSub(a.count(), b.count()));
}

} // namespace mosalo
