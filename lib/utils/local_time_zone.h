#pragma once

namespace mosalo {

// While TZ is unset, glibc checks /etc/localtime again on every local-time conversion, which
// made converting a large collection's dates cost more than its JSON. Naming the same zone file
// in TZ keeps the zone in memory; a change of the system zone then applies at the next start.
// Call it first thing in main, before anything reads the time. A TZ that is already set stays.
void pinLocalTimeZone();

} // namespace mosalo
