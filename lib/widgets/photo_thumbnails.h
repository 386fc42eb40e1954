#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <chrono>
#include <functional>
#include <list>
#include <memory>

namespace mosalo {

// Decoded, scaled covers for views and delegates, held in memory.
class PhotoThumbnails final : public QObject {
    Q_OBJECT
public:
    enum class Status { loading, ready, failed };
    // How a photo fills its box: cover scales it to fill the box and crops what overflows
    // around the centre; contain scales it to fit whole inside the box (the pixmap then has the
    // photo's proportions); fill stretches it to the box.
    enum class Fit { cover, contain, fill };
    struct Image {
        Status status = Status::loading;
        // While loading, the photo at another size when one is held (draw it scaled to the
        // box), so that a resized view does not blink; null otherwise.
        QPixmap pixmap;
    };
    // The local file of an address (AppImageCacheManager::getSingleFile in the program; tests may
    // replace it).
    using FileLoader = std::function<QCoro::Task<QString>(QString url)>;

    struct Settings {
        // The decoded pixmaps kept, in bytes; the least recently shown go first (the newest
        // stays even when it alone is larger). A 1600 x 1000 window covered with pictures at a
        // device pixel ratio of 2 is 25.6 MB, so 64 MB keeps more than two screens of covers;
        // anything more only grows the program while a large library is scrolled through.
        qint64 maxBytes = 64LL * 1024 * 1024;
        // How long an address that failed is answered as failed before it is fetched again.
        std::chrono::milliseconds retryFailedAfter { 5 * 60'000 };
        // The photo host whose addresses have thumbnails; empty for the program's own.
        QString photoHost;
    };

    explicit PhotoThumbnails(FileLoader loader, QObject *parent = nullptr);
    PhotoThumbnails(FileLoader loader, Settings settings, QObject *parent = nullptr);
    ~PhotoThumbnails() override;

    // The photo's thumbnail (thumbnailUrlFor; the full photo when the thumbnail fails), scaled
    // (and for cover cropped) as `fit` says for a box of `size` logical pixels at
    // `devicePixelRatio` (the pixmap carries that ratio); starts loading it (decoding off the UI
    // thread) when it is not held; never blocks. An empty address, an empty box or a ratio that
    // is not positive answers failed at once.
    [[nodiscard]] Image thumbnail(
        const QString &imageUrl, QSize size, qreal devicePixelRatio, Fit fit = Fit::cover);

    // The loader the photos come through, for views that read a full photo's file themselves.
    [[nodiscard]] const FileLoader &fileLoader() const { return loader_; }

    // The bytes of the pixmaps held now.
    [[nodiscard]] qint64 heldBytes() const { return heldBytes_; }

Q_SIGNALS:
    // An address asked for has loaded or failed: views showing it repaint.
    void changed(const QString &imageUrl);

private:
    struct Key {
        QString imageUrl;
        QSize pixels;
        qreal devicePixelRatio = 1;
        Fit fit = Fit::cover;
        bool operator==(const Key &) const = default;
    };
    friend size_t qHash(const Key &key, size_t seed) noexcept;
    using Lru = std::list<Key>;
    struct Entry {
        Status status = Status::loading;
        QPixmap pixmap;
        qint64 bytes = 0;
        // Where the entry is in lru_ once it is ready.
        Lru::iterator used;
    };

    QCoro::Task<> load(Key key);
    void finish(const Key &key, const QImage &image);
    [[nodiscard]] QPixmap standIn(const Key &key) const;
    void evict();

    FileLoader loader_;
    Settings settings_;
    QHash<Key, Entry> entries_;
    // Ready entries, most recently shown first.
    Lru lru_;
    qint64 heldBytes_ = 0;
    // The box of each address that became ready last, for a stand-in while another box of the
    // same fit loads.
    QHash<QString, Key> lastReady_;
    // Addresses whose photo failed to load, with the time (ms) of the failure.
    QHash<QString, qint64> failedAt_;
    std::shared_ptr<bool> alive_;
};

// The picture of the file turned as its orientation says, read no larger than `fit` into
// `pixels` needs (never enlarged); a null image when it is not a picture this build reads.
[[nodiscard]] QImage readScaledPhoto(const QString &file, QSize pixels, PhotoThumbnails::Fit fit);

} // namespace mosalo
