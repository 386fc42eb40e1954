/*
 * Holds the table of fuzz targets, finds one by its name, and turns the exception in flight into
 * readable text for a finding.
 */
#include "fuzz_targets.h"

#include <cxxabi.h>

#include <array>
#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

namespace mosalo {

namespace {

// The table has static storage, so the span and the pointers handed out stay valid while the
// program runs.
constexpr std::array kTargets {
    FuzzTarget { "kit_json", fuzzKitJson },
    FuzzTarget { "project_row", fuzzProjectRow },
    FuzzTarget { "stored_project_row", fuzzStoredProjectRow },
    FuzzTarget { "custom_colors", fuzzCustomColors },
    FuzzTarget { "sync_line", fuzzSyncLine },
    FuzzTarget { "color_table", fuzzColorTable },
    FuzzTarget { "message_template", fuzzMessageTemplate },
    FuzzTarget { "kit_symbols", fuzzKitSymbols },
    FuzzTarget { "appcast", fuzzAppcast },
};

std::string demangled(const char *name)
{
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free.
    const std::unique_ptr<char, void (*)(void *)> readable(
        abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && readable ? std::string(readable.get()) : std::string(name);
}

} // namespace

std::span<const FuzzTarget> fuzzTargets()
{
    return kTargets;
}

const FuzzTarget *fuzzTargetNamed(std::string_view name)
{
    for (const FuzzTarget &target : kTargets) {
        if (name == target.name)
            return &target;
    }
    return nullptr;
}

std::string describeCurrentException()
{
    const std::type_info *type = abi::__cxa_current_exception_type();
    if (!type)
        return "no exception";
    const std::string typeName = demangled(type->name());
    try {
        // A bare throw with no exception in flight would end the program, so the null check has to
        // come before it. Rethrowing gives access to what(): a std::invalid_argument holding "bad"
        // becomes "std::invalid_argument: bad".
        throw;
    } catch (const std::exception &error) {
        return typeName + ": " + error.what();
    } catch (...) {
        return typeName;
    }
}

} // namespace mosalo
