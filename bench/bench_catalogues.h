#pragma once

#include "services/color_codes_service.h"
#include "support/await_task.h"

namespace mosalo::bench {

// The shipped colour catalogues, loaded once for the whole program.
inline ColorCodesService &catalogues()
{
    static ColorCodesService service;
    static const bool loaded = [] {
        test::awaitTask(service.loaded());
        return true;
    }();
    Q_UNUSED(loaded)
    return service;
}

} // namespace mosalo::bench
