#pragma once

#include "fuzz_targets.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

// What the targets share; not part of the entry points.

namespace mosalo::fuzz {

// How much of an input or of a written document a finding quotes.
inline constexpr std::size_t kShownLength = 2000;

[[nodiscard]] inline std::string_view textOf(const std::uint8_t *data, std::size_t size)
{
    return { reinterpret_cast<const char *>(data), size };
}

// Throws FuzzFinding "<what>".
[[noreturn]] inline void fail(const std::string &what)
{
    throw FuzzFinding(what);
}

// Runs a step that must not fail for an input the reader has already accepted (writing a kit
// that read, reading back what was written); a failure becomes a FuzzFinding naming the step.
template <class Step>
decltype(auto) mustSucceed(const char *step, Step &&run)
{
    try {
        return run();
    } catch (const FuzzFinding &) {
        throw;
    } catch (...) {
        fail(std::string(step) + " failed: " + describeCurrentException());
    }
}

} // namespace mosalo::fuzz
