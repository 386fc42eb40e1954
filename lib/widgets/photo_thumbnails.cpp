/*
 * Loads photos, decodes them on worker threads and keeps the scaled pixmaps in memory, one per
 * address, pixel size, ratio and fit. thumbnail() answers at once from entries_ or starts load(),
 * which ends in finish(); that stores the pixmap or records the failure and emits changed(), the
 * cue for views to ask again. Ready entries stand in both entries_ and lru_, and heldBytes_ is
 * their sum, so the three have to change together. They have no lock: calls belong on the UI
 * thread.
 */
#include "widgets/photo_thumbnails.h"

#include "services/photos_api.h"
#include "utils/clock.h"
#include "utils/service_addresses.h"

#include <QCoro/QCoroFuture>
#include <QImageReader>
#include <QRect>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <utility>

namespace mosalo {

QImage readScaledPhoto(const QString &file, QSize pixels, PhotoThumbnails::Fit fit)
{
    QImageReader reader(file);
    reader.setAutoTransform(true);
    const QSize source = reader.size();
    // When the format does not tell its size up front, or no target is given, the picture is read
    // at full size.
    if (source.isValid() && !source.isEmpty() && !pixels.isEmpty()) {
        // The reader scales before it turns the picture, so the factor comes from the turned
        // size and applies to the stored one.
        const bool turned
            = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
        // A photo stored 4000 x 3000 and turned is 3000 x 4000. To cover 750 x 750, across is 0.25
        // and down 0.1875, so the factor is 0.25: it is read at 1000 x 750 and comes out 750 x
        // 1000.
        const QSize oriented = turned ? source.transposed() : source;
        const double across = double(pixels.width()) / oriented.width();
        const double down = double(pixels.height()) / oriented.height();
        const double factor = fit == PhotoThumbnails::Fit::contain ? std::min(across, down)
                                                                   : std::max(across, down);
        if (factor < 1.0)
            reader.setScaledSize(QSize(std::max(1, int(std::ceil(source.width() * factor))),
                std::max(1, int(std::ceil(source.height() * factor)))));
    }
    return reader.read();
}

namespace {
// The picture of the file scaled to cover `pixels` and cropped to it around its centre (or
// scaled to fit inside it, or stretched to it, as `fit` says), turned as its orientation says; a
// null image when the file is not a picture this build reads.
QImage decodeCover(const QString &file, QSize pixels, PhotoThumbnails::Fit fit)
{
    using Fit = PhotoThumbnails::Fit;
    // This read only limits the decoding work; the scaling below gives the exact size and also
    // enlarges a photo smaller than the box.
    const QImage image = readScaledPhoto(file, pixels, fit);
    if (image.isNull())
        return {};
    if (fit == Fit::contain)
        return image.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (fit == Fit::fill)
        return image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage covered
        = image.scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    // A covered picture of 750 x 1000 for a 750 x 750 box is cropped from y = 125, losing 125 rows
    // above and below.
    const QRect middle((covered.width() - pixels.width()) / 2,
        (covered.height() - pixels.height()) / 2,
        pixels.width(),
        pixels.height());
    return covered.copy(middle);
}

// The cover of one address, or a null image when it could not be loaded or read. Touches only
// its arguments, so it may outlive the thumbnails that started it.
QCoro::Task<QImage> loadCover(
    PhotoThumbnails::FileLoader loader, QString url, QSize pixels, PhotoThumbnails::Fit fit)
{
    QString file;
    try {
        auto loading = loader(url); // named: GCC 12 mishandles temporaries of awaited expressions
        file = co_await loading;
    } catch (const std::exception &) {
        co_return QImage();
    }
    // The job captures copies, since it runs on a pool thread. It makes a QImage and not a
    // QPixmap, which belongs to the UI thread.
    auto job = [file, pixels, fit] { return decodeCover(file, pixels, fit); };
    QFuture<QImage> decoding = QtConcurrent::run(std::move(job));
    co_return co_await decoding;
}
} // namespace

// Hashes the same five values that Key's equality compares; a field added to Key takes part in
// equality by itself but has to be added here by hand.
size_t qHash(const PhotoThumbnails::Key &key, size_t seed) noexcept
{
    return qHashMulti(seed,
        key.imageUrl,
        key.pixels.width(),
        key.pixels.height(),
        key.devicePixelRatio,
        int(key.fit));
}

PhotoThumbnails::PhotoThumbnails(FileLoader loader, QObject *parent)
    : PhotoThumbnails(std::move(loader), Settings {}, parent)
{
}

PhotoThumbnails::PhotoThumbnails(FileLoader loader, Settings settings, QObject *parent)
    : QObject(parent)
    , loader_(std::move(loader))
    , settings_(std::move(settings))
    , alive_(std::make_shared<bool>(true))
{
    if (settings_.photoHost.isEmpty())
        settings_.photoHost = serviceAddresses().photoHost;
}

// Loads still waiting hold their own share of this flag; they read it on resuming and return
// before they touch a member.
PhotoThumbnails::~PhotoThumbnails()
{
    *alive_ = false;
}

PhotoThumbnails::Image PhotoThumbnails::thumbnail(
    const QString &imageUrl, QSize size, qreal devicePixelRatio, Fit fit)
{
    // Written as a negated comparison so that a NaN ratio is turned away too.
    if (imageUrl.isEmpty() || size.isEmpty() || !(devicePixelRatio > 0) || !loader_)
        return { Status::failed, {} };
    // Failures are kept by address alone, so one failed load answers for every box size and fit
    // until the wait is over.
    if (const auto failed = failedAt_.constFind(imageUrl); failed != failedAt_.constEnd()) {
        if (appClock().nowMs() - *failed < settings_.retryFailedAfter.count())
            return { Status::failed, {} };
        failedAt_.erase(failed);
    }
    // A 65 x 48 box at a ratio of 1.5 asks for 98 x 72 pixels; rounding up keeps the pixmap from
    // falling short of the box.
    const Key key { imageUrl,
        QSize(int(std::ceil(size.width() * devicePixelRatio)),
            int(std::ceil(size.height() * devicePixelRatio))),
        devicePixelRatio,
        fit };
    if (const auto found = entries_.find(key); found != entries_.end()) {
        if (found->status == Status::ready) {
            // Splicing moves the list node without invalidating iterators, so found->used still
            // points at it.
            lru_.splice(lru_.begin(), lru_, found->used);
            return { found->status, found->pixmap };
        }
        return { Status::loading, standIn(key) };
    }
    // The entry goes in before the load starts: a second request for the same key then finds it
    // loading and starts no other, and finish() drops a result that has no entry.
    entries_.insert(key, Entry {});
    // The coroutine starts running here and goes on after the task object is dropped. It may
    // change entries_, hence the fresh lookup afterwards.
    [[maybe_unused]] auto loading = load(key);
    // A loader that fails at once has already settled the entry.
    const auto found = entries_.constFind(key);
    if (found == entries_.constEnd())
        return { Status::failed, {} };
    if (found->status != Status::loading)
        return { found->status, found->pixmap };
    return { Status::loading, standIn(key) };
}

QCoro::Task<> PhotoThumbnails::load(Key key)
{
    // Copied into the coroutine's frame, because the object may be destroyed during an await; each
    // await is followed by a check of the flag before any member is used.
    const std::shared_ptr<bool> alive = alive_;
    const FileLoader loader = loader_;
    const QString thumbnailUrl = thumbnailUrlFor(key.imageUrl, settings_.photoHost);
    auto loadingThumbnail = loadCover(loader, thumbnailUrl, key.pixels, key.fit);
    QImage image = co_await loadingThumbnail;
    if (!*alive)
        co_return;
    // A thumbnail that is missing or unreadable gives way to the full photo.
    if (image.isNull() && thumbnailUrl != key.imageUrl) {
        auto loadingPhoto = loadCover(loader, key.imageUrl, key.pixels, key.fit);
        image = co_await loadingPhoto;
        if (!*alive)
            co_return;
    }
    finish(key, image);
}

QPixmap PhotoThumbnails::standIn(const Key &key) const
{
    // Only a pixmap of the same fit will do: a cropped cover drawn as contain would show the wrong
    // part and proportions.
    const auto last = lastReady_.constFind(key.imageUrl);
    if (last == lastReady_.constEnd() || last->fit != key.fit)
        return {};
    const auto entry = entries_.constFind(*last);
    return entry != entries_.constEnd() && entry->status == Status::ready ? entry->pixmap
                                                                          : QPixmap();
}

void PhotoThumbnails::finish(const Key &key, const QImage &image)
{
    const auto found = entries_.find(key);
    if (found == entries_.end())
        return;
    if (image.isNull()) {
        // Removing the entry lets a request made after the retry wait start a new load.
        entries_.erase(found);
        failedAt_.insert(key.imageUrl, appClock().nowMs());
    } else {
        found->status = Status::ready;
        found->pixmap = QPixmap::fromImage(image);
        found->pixmap.setDevicePixelRatio(key.devicePixelRatio);
        // 98 x 72 pixels at a depth of 32 bits count as 28,224 bytes.
        found->bytes = qint64(found->pixmap.width()) * found->pixmap.height()
            * std::max(1, found->pixmap.depth()) / 8;
        lru_.push_front(key);
        found->used = lru_.begin();
        lastReady_.insert(key.imageUrl, key);
        heldBytes_ += found->bytes;
        evict();
    }
    // Emitted last, so that a view asking again from its slot finds the entry settled.
    Q_EMIT changed(key.imageUrl);
}

void PhotoThumbnails::evict()
{
    // Entries still loading are not in lru_ and so are never dropped here. The loop stops at one
    // entry, which after finish() is the newest.
    while (heldBytes_ > settings_.maxBytes && lru_.size() > 1) {
        const auto oldest = entries_.find(lru_.back());
        lru_.pop_back();
        if (oldest == entries_.end())
            continue;
        heldBytes_ -= oldest->bytes;
        if (const auto last = lastReady_.constFind(oldest.key().imageUrl);
            last != lastReady_.constEnd() && *last == oldest.key())
            lastReady_.erase(last);
        entries_.erase(oldest);
    }
}

} // namespace mosalo
