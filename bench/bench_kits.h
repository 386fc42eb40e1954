#pragma once

#include "models/project.h"
#include "models/tag.h"

#include <QDateTime>

#include <array>
#include <cstdint>

namespace mosalo {

// The benchmarks' collection looks like a person's: kits in every status with the dates that go
// with it, a cover and ten progress photos on the stand-in's photo host, notes, an artist, a
// shop, ten of the account's tags, 40 work sessions and 30 colours. Everything follows from the
// kit's index, so that every run and every process builds the same collection.

// The account's tags; every kit carries kBenchTagsPerKit of them.
constexpr int kBenchTags = 40;
constexpr int kBenchTagsPerKit = 10;

// The photo host's folder of the benchmarks' account when no stand-in tells its own: the
// stand-in's default address.
inline const QString kBenchPhotoFolder = QStringLiteral("http://127.0.0.1:8787/photos/bench");

// The words the kits' names and the tags' labels are made of.
inline constexpr std::array<const char *, 24> kBenchWords { "Rose",
    "Garden",
    "Owl",
    "Sunset",
    "Harbour",
    "Cat",
    "Forest",
    "Lantern",
    "Winter",
    "Peacock",
    "Meadow",
    "Lighthouse",
    "Moon",
    "Dragon",
    "Tulip",
    "Fox",
    "Mandala",
    "Autumn",
    "Village",
    "Butterfly",
    "Ocean",
    "Castle",
    "Koi",
    "Unicorn" };

namespace bench_detail {

// A well-mixed number from the kit's index and a salt (splitmix64's finaliser), so that the
// fields do not move in step as plain remainders would.
constexpr std::uint64_t mix(std::uint64_t index, std::uint64_t salt)
{
    std::uint64_t z = index * 0x9E3779B97F4A7C15ULL + salt * 0xBF58476D1CE4E5B9ULL + 1;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// A number in [0, bound).
constexpr int pick(int index, int salt, int bound)
{
    return static_cast<int>(mix(static_cast<std::uint64_t>(index), static_cast<std::uint64_t>(salt))
        % static_cast<std::uint64_t>(bound));
}

inline constexpr std::array<const char *, 8> kShops { "Diamond Dotz Shop",
    "Craft Corner",
    "Sparkle Art",
    "The Drill Box",
    "Mosaic House",
    "Gem Garden",
    "Artsy Bazaar",
    "Paint Stash" };

inline QString word(int index, int salt)
{
    return QLatin1String(
        kBenchWords.at(static_cast<size_t>(pick(index, salt, kBenchWords.size()))));
}

} // namespace bench_detail

// A photo's address on the photo host, in the form the stand-in serves ("<uuid>.jpg" in the
// account's folder): a kit's cover is its photo 0, its progress photos 1 to 10.
inline QString benchPhotoUrl(const QString &photoFolder, int index, int photo)
{
    return QStringLiteral("%1/%2-0000-4000-8000-%3.jpg")
        .arg(photoFolder)
        .arg(index, 8, 16, QLatin1Char('0'))
        .arg(photo, 12, 16, QLatin1Char('0'));
}

// The account's tag at `position` (0 to kBenchTags - 1).
inline Tag benchTag(int position)
{
    Tag tag;
    tag.id = QStringLiteral("tag-%1").arg(position, 2, 10, QLatin1Char('0'));
    tag.label = QStringLiteral("%1 %2")
                    .arg(QLatin1String(
                        kBenchWords.at(static_cast<size_t>(position) % kBenchWords.size())))
                    .arg(position);
    tag.color = kTagColors.at(static_cast<size_t>(position) % kTagColors.size());
    tag.position = position;
    return tag;
}

// A kit of the benchmarks' collection (see above); its covers and photos are in `photoFolder`.
inline Project makeBenchKit(int index, const QString &photoFolder = kBenchPhotoFolder)
{
    using bench_detail::pick;
    // Most kits of a collection are finished or waiting; a few are on hold or abandoned.
    static constexpr std::array kStatuses { ProjectStatusTypes::notReceived,
        ProjectStatusTypes::receivedNotStarted,
        ProjectStatusTypes::receivedNotStarted,
        ProjectStatusTypes::started,
        ProjectStatusTypes::started,
        ProjectStatusTypes::onHold,
        ProjectStatusTypes::completedKept,
        ProjectStatusTypes::completedKept,
        ProjectStatusTypes::completedKept,
        ProjectStatusTypes::completedSold,
        ProjectStatusTypes::completedGifted,
        ProjectStatusTypes::abandoned };
    const ProjectStatusTypes status
        = kStatuses.at(static_cast<size_t>(pick(index, 1, kStatuses.size())));
    Project kit = Project::createEmptyProject(status);
    ProjectFields &fields = kit.edit();
    fields.documentID = QStringLiteral("kit-%1").arg(index);
    fields.projectName = QStringLiteral("%1 %2 %3")
                             .arg(bench_detail::word(index, 2), bench_detail::word(index, 3))
                             .arg(index);
    fields.imageUrl = benchPhotoUrl(photoFolder, index, 0);
    fields.artistName = QStringLiteral("Artist %1").arg(pick(index, 4, 300));
    fields.obtainedFrom = QLatin1String(
        bench_detail::kShops.at(static_cast<size_t>(pick(index, 5, bench_detail::kShops.size()))));
    fields.obtainedFromUrl = QStringLiteral("https://shop.example/kits/%1").arg(index);
    fields.notes
        = QStringLiteral("Bought for the %1 wall. %2 drills are a little %3; sort the "
                         "%4 colours before starting. Canvas %5.")
              .arg(bench_detail::word(index, 6).toLower(),
                  bench_detail::word(index, 7),
                  pick(index, 8, 2) == 0 ? QStringLiteral("small") : QStringLiteral("dull"),
                  bench_detail::word(index, 9).toLower())
              .arg(index);
    fields.cost = 9.99 + pick(index, 10, 90);
    fields.shippingCost = pick(index, 11, 3) == 0 ? 0.0 : 4.5;
    fields.currency = pick(index, 12, 4) == 0 ? QStringLiteral("USD") : QStringLiteral("EUR");
    fields.drillType = pick(index, 13, 3) == 0 ? DrillType::Square : DrillType::Round;
    fields.dimensions = PictureDimensions {
        30.0 + 10 * pick(index, 14, 8), 40.0 + 10 * pick(index, 15, 8), SizeMeasureUnit::cm
    };
    fields.numberOfColors = 30 + pick(index, 16, 60);
    fields.numberOfDrills = 20'000 + 1000 * pick(index, 17, 100);
    fields.rating = pick(index, 18, 6);

    // Ordered at some time of the last six years; each later step a few days to months after.
    const QDateTime ordered = QDateTime(QDate(2020, 1, 1), QTime(9, 0))
                                  .addDays(pick(index, 19, 6 * 365))
                                  .addSecs(60LL * pick(index, 20, 12 * 60));
    const QDateTime received = ordered.addDays(7 + pick(index, 21, 30));
    const QDateTime started = received.addDays(pick(index, 22, 120));
    const QDateTime ended = started.addDays(40 + pick(index, 23, 200));
    fields.dateOrdered = ordered;
    if (status != ProjectStatusTypes::notReceived)
        fields.dateReceived = received;
    const bool begun = status != ProjectStatusTypes::notReceived
        && status != ProjectStatusTypes::receivedNotStarted;
    if (begun)
        fields.dateStarted = started;
    switch (status) {
    case ProjectStatusTypes::completedKept:
    case ProjectStatusTypes::completedGifted:
        fields.dateFinished = ended;
        break;
    case ProjectStatusTypes::completedSold:
        fields.dateFinished = ended;
        fields.priceSold = 40.0 + pick(index, 24, 100);
        break;
    case ProjectStatusTypes::abandoned:
        fields.dateAbandoned = ended;
        break;
    default:
        break;
    }

    for (int i = 0; i < kBenchTagsPerKit; ++i)
        fields.tags.append(benchTag((pick(index, 25, kBenchTags) + i * 3) % kBenchTags).id);
    // Sittings of half an hour to three hours, one to three days apart, from the start (or, for
    // a kit not begun, from its arrival: a kit put back keeps its sittings).
    QDateTime sitting = (begun ? started : received).addSecs(3600LL * (17 + pick(index, 26, 4)));
    for (int i = 0; i < 40; ++i) {
        const qint64 seconds = 60LL * (30 + pick(index, 100 + i, 150));
        WorkLogRecord session;
        session.recordId = QStringLiteral("session-%1-%2").arg(index).arg(i);
        session.timeStarted = sitting;
        session.timeEnded = sitting.addSecs(seconds + 60LL * pick(index, 200 + i, 20));
        session.activeDuration = std::chrono::milliseconds(seconds * 1000);
        fields.workLogRecords.append(session);
        sitting = sitting.addDays(1 + pick(index, 300 + i, 3));
    }
    // Thirty colours of the DMC range, each kit its own.
    const int firstColor = 150 + pick(index, 27, 700);
    for (int i = 0; i < 30; ++i) {
        BagsRequiredRecord bags;
        bags.drillType = fields.drillType;
        bags.colorId = QString::number(firstColor + i * 7);
        bags.bagsRequired = 1 + pick(index, 400 + i, 12) * 0.5;
        fields.bagsRequired.append(bags);
    }
    for (int i = 0; i < 10; ++i) {
        ProgressImageRecord photo;
        photo.imageUrl = benchPhotoUrl(photoFolder, index, 1 + i);
        photo.title = QStringLiteral("Progress %1").arg(i + 1);
        photo.dateUploaded = (begun ? started : received).addDays(4 * i);
        fields.progressImages.append(photo);
    }
    return kit;
}

} // namespace mosalo
