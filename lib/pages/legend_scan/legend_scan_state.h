#pragma once

#include "pages/legend_scan/legend_review.h"
#include "services/legend_scan/legend_scan_models.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QString>

#include <functional>
#include <variant>

namespace mosalo {

// Why a scan shows its failure step; the failure views give each its title, text and actions.
enum class LegendScanProblem { tooSmall, nothingFound, offline, server, limit, badImage };
// "too_small", "nothing_found", "offline", "server", "limit", "bad_image".
[[nodiscard]] QString toWireText(LegendScanProblem problem);
// The problem of the same name as the service failure.
[[nodiscard]] LegendScanProblem problemOf(LegendScanFailure failure);

// What the failure views offer. Both layouts carry them out alike: retake, cropAgain and retry
// call the holder's operation of that name; pickByHand calls leave() and closes the scan with
// LegendScanPickByHand.
enum class LegendFailureAction { retake, cropAgain, retry, pickByHand };

// Where the scan was started: the empty state of a kit without colours, or the add-colours
// control (always on the desktop).
enum class LegendScanEntry { emptyKit, colorsButton };
// "empty_kit", "colors_button".
[[nodiscard]] QString toWireText(LegendScanEntry entry);

// The states of one scan. Pictures are QImage values (implicitly shared), so each state holds
// its own handle.
struct LegendScanTips {
    bool operator==(const LegendScanTips &) const = default;
};

struct LegendScanCropping {
    // The picked photo file.
    QString photo;

    bool operator==(const LegendScanCropping &) const = default;
};

struct LegendScanReading {
    // The cropped picture being read.
    QImage image;

    bool operator==(const LegendScanReading &) const = default;
};

struct LegendScanChecking {
    QImage image;
    LegendReview review;
    // True while the colours are being added: the review cannot change, add() cannot start
    // again, and the views keep their close controls (close button, Cancel, Escape) disabled.
    bool adding = false;

    bool operator==(const LegendScanChecking &) const = default;
};

struct LegendScanFailed {
    QImage image;
    LegendScanProblem problem = LegendScanProblem::server;

    bool operator==(const LegendScanFailed &) const = default;
};

using LegendScanState = std::variant<LegendScanTips,
    LegendScanCropping,
    LegendScanReading,
    LegendScanChecking,
    LegendScanFailed>;

// "tips", "crop", "reading", "check" or "failed": the step analytics name.
[[nodiscard]] QString stepOf(const LegendScanState &state);

// What adding gave: how many colours became new colours of the kit, how many saved symbols carry
// a letter, an outline or a picture, and the undo (takes the added colours off the kit again;
// new custom colours and saved symbols stay). The undo may outlive the scan.
struct LegendColorsAdded {
    int count = 0;
    int symbolsSaved = 0;
    std::function<QCoro::Task<>()> undo;
};

// What a scan's page or dialog gives its opener; none when the person just closed it.
struct LegendScanAdded {
    LegendColorsAdded added;
};
struct LegendScanPickByHand { };
using LegendScanResult = std::variant<LegendScanAdded, LegendScanPickByHand>;

} // namespace mosalo
