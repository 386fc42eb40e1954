/*
 * Reduces pictures to small prints and rates how alike two prints are. A picture passes from its
 * header's size through the decoder to the squeezed image, and from there into one shape and one
 * set of colour shares; any step that fails ends the path with a refusal. Comparing works on
 * finished prints alone. The store keeps each outcome by path, refusals included, so that a later
 * call reads just the files it has no entry for.
 */
#include "cover_matcher.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QImage>
#include <QImageReader>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <bit>
#include <cmath>

namespace mosalo::devserver {

namespace {
// The squeezed picture: 8 × 8 pixels for each of the 9 × 8 cells of the difference hash.
constexpr int kPrintCellsAcross = 9;
constexpr int kPrintCellsDown = 8;
constexpr int kPrintCellSide = 8;
constexpr int kPrintWidth = kPrintCellsAcross * kPrintCellSide;
constexpr int kPrintHeight = kPrintCellsDown * kPrintCellSide;
// A large picture is decoded at about four times the squeezed size.
const QSize kPrintDecodeBox(4 * kPrintWidth, 4 * kPrintHeight);
// At most this many threads read covers at once: enough to keep a first check short, few enough
// to leave the machine to the program under test.
constexpr int kPrintReaderThreads = 4;

// Runs on the store's reader threads and touches no shared state. A file that vanished after the
// store's existence check gives a refusal here.
std::variant<CoverPrint, CoverRefusal> readCoverFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return CoverRefusal::unreadable;
    return readCoverPrint(file);
}
} // namespace

std::variant<CoverPrint, CoverRefusal> coverPrintOf(const QImage &picture)
{
    // A null image measures 0 × 0, so without this check first a failed decode would be reported
    // as tooSmall.
    if (picture.isNull())
        return CoverRefusal::unreadable;
    if (picture.width() < kCoverMinSide || picture.height() < kCoverMinSide)
        return CoverRefusal::tooSmall;
    // The loop below reads each scan line as QRgb values, which needs 32-bit pixels whatever
    // format the picture came in.
    const QImage squeezed
        = picture.convertToFormat(QImage::Format_RGB32)
              .scaled(kPrintWidth, kPrintHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    CoverPrint print;
    std::array<double, kPrintCellsAcross * kPrintCellsDown> grey {};
    for (int y = 0; y < kPrintHeight; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(squeezed.constScanLine(y));
        for (int x = 0; x < kPrintWidth; ++x) {
            const QRgb pixel = line[x];
            const int red = qRed(pixel);
            const int green = qGreen(pixel);
            const int blue = qBlue(pixel);
            // Integer division finds the cell: the pixel at x = 17, y = 9 lies in column 2 of row
            // 1 and adds to grey[11].
            grey[(y / kPrintCellSide) * kPrintCellsAcross + x / kPrintCellSide]
                += 0.299 * red + 0.587 * green + 0.114 * blue;
            // The top two bits of each channel pick the bin: red 200, green 130 and blue 10 give
            // 3, 2 and 0, so bin 3 × 16 + 2 × 4 + 0 = 56.
            print.colours[(red >> 6) * 16 + (green >> 6) * 4 + (blue >> 6)] += 1.0;
        }
    }
    constexpr double cellPixels = kPrintCellSide * kPrintCellSide;
    for (int row = 0; row < kPrintCellsDown; ++row) {
        // Stops one cell early, since nine cells in a row make eight pairs.
        for (int column = 0; column + 1 < kPrintCellsAcross; ++column) {
            const double left = grey[row * kPrintCellsAcross + column] / cellPixels;
            const double right = grey[row * kPrintCellsAcross + column + 1] / cellPixels;
            // Row 2, column 3 sets bit 2 × 8 + 3 = 19. A lead of exactly 2.0 leaves the bit clear,
            // as does a brighter right cell.
            if (left - right > kCoverFlatDifference)
                print.shape |= quint64(1) << (row * (kPrintCellsAcross - 1) + column);
        }
    }
    // Counts become shares of the 4608 pixels, so 1152 pixels in one bin give 0.25.
    for (double &share : print.colours)
        share /= double(kPrintWidth * kPrintHeight);
    return print;
}

std::variant<CoverPrint, CoverRefusal> readCoverPrint(QIODevice &device, const QByteArray &format)
{
    QImageReader reader(&device, format);
    // Turns a photo as its orientation tag says. The size limits below treat both sides alike, so
    // a quarter turn does not change their outcome.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid())
        return CoverRefusal::unreadable;
    // Widened before multiplying: 50,000 × 50,000 would overflow an int.
    if (qint64(size.width()) * size.height() > kCoverMaxPixels)
        return CoverRefusal::tooManyPixels;
    if (size.width() < kCoverMinSide || size.height() < kCoverMinSide)
        return CoverRefusal::tooSmall;
    // Shrinks when both sides exceed the 288 × 256 box, and keeps both at least that long: 4000 ×
    // 3000 decodes at about 341 × 256. A 2000 × 200 strip is decoded whole.
    if (size.width() > kPrintDecodeBox.width() && size.height() > kPrintDecodeBox.height())
        reader.setScaledSize(size.scaled(kPrintDecodeBox, Qt::KeepAspectRatioByExpanding));
    return coverPrintOf(reader.read());
}

int coverDistance(quint64 a, quint64 b)
{
    return std::popcount(a ^ b);
}

CoverLikeness compareCovers(const CoverPrint &picture, const CoverPrint &cover)
{
    CoverLikeness likeness;
    likeness.distance = coverDistance(picture.shape, cover.shape);
    double overlap = 0.0;
    for (int bin = 0; bin < kCoverColourBins; ++bin)
        overlap += std::min(picture.colours[bin], cover.colours[bin]);
    // Rounding in the shares can carry the sum slightly past 1.
    likeness.colours = std::clamp(overlap, 0.0, 1.0);
    // A full overlap weighs as much as one bit: distance 10 with overlap 0.65 scores 54.65 / 65,
    // about 0.84.
    likeness.score = (64.0 - likeness.distance + likeness.colours) / 65.0;
    // Tested from the strictest level down, so poor colours lower a close shape: distance 8 is
    // possible at overlap 0.4 and weak at 0.2. Beyond 24 bits the level stays empty.
    if (likeness.distance <= kCoverStrongDistance && likeness.colours >= kCoverStrongColours)
        likeness.level = CoverLevel::strong;
    else if (likeness.distance <= kCoverPossibleDistance
        && likeness.colours >= kCoverPossibleColours)
        likeness.level = CoverLevel::possible;
    else if (likeness.distance <= kCoverWeakDistance)
        likeness.level = CoverLevel::weak;
    return likeness;
}

QString coverLevelText(CoverLevel level)
{
    switch (level) {
    case CoverLevel::strong:
        return QStringLiteral("strong");
    case CoverLevel::possible:
        return QStringLiteral("possible");
    case CoverLevel::weak:
        break;
    }
    return QStringLiteral("weak");
}

// Defined here, where QThreadPool is a complete type, because the header just declares it and the
// unique_ptr must be able to delete it.
CoverPrintStore::CoverPrintStore() = default;
CoverPrintStore::~CoverPrintStore() = default;

std::vector<std::optional<std::variant<CoverPrint, CoverRefusal>>> CoverPrintStore::printsOf(
    const QStringList &paths)
{
    QStringList unread;
    QSet<QString> seen;
    for (const QString &path : paths) {
        // A missing file gets no entry, so a later call looks for it again. The set keeps a path
        // listed twice from being read twice.
        if (!prints_.contains(path) && !seen.contains(path) && QFileInfo::exists(path)) {
            seen.insert(path);
            unread.append(path);
        }
    }
    if (!unread.isEmpty()) {
        if (!readers_) {
            readers_ = std::make_unique<QThreadPool>();
            readers_->setMaxThreadCount(
                std::clamp(QThread::idealThreadCount(), 1, kPrintReaderThreads));
        }
        // Results come back in the order of `unread`, which lets the loop below pair them by
        // index. The caller waits here, and the workers do not touch prints_.
        const QList<std::variant<CoverPrint, CoverRefusal>> read
            = QtConcurrent::blockingMapped<QList<std::variant<CoverPrint, CoverRefusal>>>(
                readers_.get(), unread, readCoverFile);
        for (qsizetype index = 0; index < unread.size(); ++index)
            prints_.insert(unread[index], read[index]);
    }
    std::vector<std::optional<std::variant<CoverPrint, CoverRefusal>>> prints;
    prints.reserve(std::size_t(paths.size()));
    for (const QString &path : paths) {
        const auto kept = prints_.constFind(path);
        // A released photo's print goes with its file.
        if (kept == prints_.cend() || !QFileInfo::exists(path)) {
            // Also drops an entry whose file vanished during the read. `kept` must not be used
            // after this.
            prints_.remove(path);
            prints.emplace_back(std::nullopt);
        } else {
            prints.emplace_back(*kept);
        }
    }
    return prints;
}

void CoverPrintStore::forgetBelow(const QString &folder)
{
    // The closing slash keeps "covers/1" from also matching "covers/10/a.jpg". The match is on
    // text, so the folder must be spelled as in the stored paths.
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    prints_.removeIf([&prefix](const auto &entry) { return entry.key().startsWith(prefix); });
}

} // namespace mosalo::devserver
