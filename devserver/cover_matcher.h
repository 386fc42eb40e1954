#pragma once

#include <QHash>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class QIODevice;
class QImage;
class QThreadPool;

namespace mosalo::devserver {

// How the stand-in's kit check tells whether two pictures show the same kit cover.
//
// A picture's print is taken from the picture squeezed to 72 × 64 pixels (its proportions are
// not kept, so that a crop or a photo taken a little askew still lines up):
// - its shape, a 64-bit difference hash: the grey picture averaged down to 9 × 8 cells, one bit
//   per pair of neighbours in a row, set when the left cell is brighter than the right one by
//   more than kCoverFlatDifference grey levels (so that a flat area gives the same bits whatever
//   JPEG noise it carries);
// - its colours, the share of its pixels in each of 4 × 4 × 4 bins of red, green and blue.
//
// Two prints are as close as the Hamming distance of their shapes (0 to 64 bits differ) and
// the overlap of their colour shares (0 to 1; the sum of the smaller share of each bin). The
// distance decides; the colours break ties and keep a picture of another colour scheme from a
// strong match:
//
// | level    | distance                | colour overlap |
// |----------|-------------------------|----------------|
// | strong   | at most 10              | at least 0.6   |
// | possible | at most 18              | at least 0.35  |
// | weak     | at most 24              | any            |
//
// A new photo of a cover (scaled, re-encoded at a low JPEG quality, cropped by a few per cent on
// each side) stays within a few bits of the cover's print; two unrelated pictures differ in
// about half of the 64 bits. The score, (64 − distance + overlap) / 65, orders the matches:
// closest first, the colours deciding between equal distances.

inline constexpr int kCoverStrongDistance = 10;
inline constexpr double kCoverStrongColours = 0.6;
inline constexpr int kCoverPossibleDistance = 18;
inline constexpr double kCoverPossibleColours = 0.35;
inline constexpr int kCoverWeakDistance = 24;
inline constexpr double kCoverFlatDifference = 2.0;
inline constexpr int kCoverColourBins = 64;

// Pictures with more pixels than this are refused by the size their header announces, before
// any of them is decoded.
inline constexpr qint64 kCoverMaxPixels = 40'000'000;
// Pictures narrower or lower than this carry too little to compare.
inline constexpr int kCoverMinSide = 16;

struct CoverPrint {
    quint64 shape = 0;
    std::array<double, kCoverColourBins> colours {};

    bool operator==(const CoverPrint &) const = default;
};

// Why a picture gives no print.
enum class CoverRefusal { unreadable, tooManyPixels, tooSmall };

enum class CoverLevel { strong, possible, weak };

struct CoverLikeness {
    int distance = 64;
    double colours = 0.0;
    double score = 0.0;
    // None when the two are not alike enough to be named.
    std::optional<CoverLevel> level;
};

// The print of a decoded picture; tooSmall for a picture under kCoverMinSide on a side.
[[nodiscard]] std::variant<CoverPrint, CoverRefusal> coverPrintOf(const QImage &picture);
// Reads a picture from `device` (of `format`, or any format Qt reads when empty) and takes its
// print. The size in the picture's header is checked first: a picture of more than
// kCoverMaxPixels is refused without being decoded, and a large one is shrunk while it is
// decoded (JPEG decodes at an eighth of its size for little more than the cost of reading it).
[[nodiscard]] std::variant<CoverPrint, CoverRefusal> readCoverPrint(
    QIODevice &device, const QByteArray &format = {});
[[nodiscard]] int coverDistance(quint64 a, quint64 b);
[[nodiscard]] CoverLikeness compareCovers(const CoverPrint &picture, const CoverPrint &cover);
[[nodiscard]] QString coverLevelText(CoverLevel level);

// The prints of stored cover photos, each file read once and kept by its path. Photo files are
// never rewritten under the same name (every upload gets a new one), so a kept print stays true
// for as long as its file exists. Files not read before are read on a few worker threads.
class CoverPrintStore final {
public:
    CoverPrintStore();
    ~CoverPrintStore();
    CoverPrintStore(const CoverPrintStore &) = delete;
    CoverPrintStore &operator=(const CoverPrintStore &) = delete;

    // The prints of the files at `paths`, in their order: none for a file that is not (or no
    // longer) there; a refusal for one that does not read as a picture.
    [[nodiscard]] std::vector<std::optional<std::variant<CoverPrint, CoverRefusal>>> printsOf(
        const QStringList &paths);
    // Forgets the prints of the files below `folder`.
    void forgetBelow(const QString &folder);
    [[nodiscard]] qsizetype size() const { return prints_.size(); }

private:
    QHash<QString, std::variant<CoverPrint, CoverRefusal>> prints_;
    // Made when the first file is read.
    std::unique_ptr<QThreadPool> readers_;
};

} // namespace mosalo::devserver
