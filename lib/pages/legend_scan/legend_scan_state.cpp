/*
 * Turns the scan's enums and its state variant into the fixed words that analytics receive, and
 * service failures into the problems the failure step shows. The functions are pure lookups
 * without shared state. A changed word changes what is reported, not what the person sees.
 */
#include "pages/legend_scan/legend_scan_state.h"

#include "utils/overloaded.h"

namespace mosalo {

QString toWireText(LegendScanProblem problem)
{
    // There is no default case, so a compiler that checks enum switches can point out an
    // enumerator left out. A value outside the list falls through to "server".
    switch (problem) {
    case LegendScanProblem::tooSmall:
        return QStringLiteral("too_small");
    case LegendScanProblem::nothingFound:
        return QStringLiteral("nothing_found");
    case LegendScanProblem::offline:
        return QStringLiteral("offline");
    case LegendScanProblem::server:
        return QStringLiteral("server");
    case LegendScanProblem::limit:
        return QStringLiteral("limit");
    case LegendScanProblem::badImage:
        return QStringLiteral("bad_image");
    }
    return QStringLiteral("server");
}

// tooSmall and nothingFound never come from here: they describe an answer that did arrive, and
// readPicture() picks them itself.
LegendScanProblem problemOf(LegendScanFailure failure)
{
    switch (failure) {
    case LegendScanFailure::offline:
        return LegendScanProblem::offline;
    case LegendScanFailure::server:
        return LegendScanProblem::server;
    case LegendScanFailure::limit:
        return LegendScanProblem::limit;
    case LegendScanFailure::badImage:
        return LegendScanProblem::badImage;
    }
    return LegendScanProblem::server;
}

QString toWireText(LegendScanEntry entry)
{
    return entry == LegendScanEntry::emptyKit ? QStringLiteral("empty_kit")
                                              : QStringLiteral("colors_button");
}

QString stepOf(const LegendScanState &state)
{
    // The visit compiles only while each alternative of the variant has a handler, so a new state
    // needs its word here.
    return std::visit(overloaded {
                          [](const LegendScanTips &) { return QStringLiteral("tips"); },
                          [](const LegendScanCropping &) { return QStringLiteral("crop"); },
                          [](const LegendScanReading &) { return QStringLiteral("reading"); },
                          [](const LegendScanChecking &) { return QStringLiteral("check"); },
                          [](const LegendScanFailed &) { return QStringLiteral("failed"); },
                      },
        state);
}

} // namespace mosalo
