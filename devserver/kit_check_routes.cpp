/*
 * Compares a posted JPEG with the stored cover photos of one account's kits and answers with the
 * most similar ones. check() runs the request through a fixed series of gates (token, query, body,
 * picture, hourly count), then collects cover paths from the sync store, gets their prints from
 * prints_, and ranks the likenesses. Each comparison leaves a record in checks_ that a later
 * request can name as its parent. Deleting an account clears its counts, records and prints
 * through forgetAccount().
 */
#include "kit_check_routes.h"

#include "cover_matcher.h"
#include "json_response.h"
#include "photo_routes.h"
#include "sync_store.h"
#include "token_revocations.h"
#include "utils/json.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>
#include <QtDebug>

#include <algorithm>
#include <string>
#include <vector>

namespace mosalo::devserver {

namespace {
using KitCheckStatus = QHttpServerResponder::StatusCode;

const QString kKitCheckRoute = QStringLiteral("/api/kit-check");
constexpr qint64 kKitCheckHourMs = 3'600'000;

// Wire texts the service takes; the program's client sends exactly these.
const QStringList kKitCheckSources = { QStringLiteral("search_icon"),
    QStringLiteral("paste"),
    QStringLiteral("drop"),
    QStringLiteral("editor") };

QHttpServerResponse kitCheckError(KitCheckStatus status, const std::string &reason)
{
    return jsonResponse(Json { { "error", reason } }, status);
}

// Why the query of a check is not the service's, or empty when it is.
std::string kitCheckQueryProblem(const QUrlQuery &query)
{
    // The first problem found is the one reported, in the order source, platform, version. The
    // version only has to be present and may be empty, while the platform needs a value.
    for (const char *key : { "source", "platform", "version" }) {
        if (!query.hasQueryItem(QString::fromLatin1(key)))
            return std::string("expected the query parameter ") + key;
    }
    if (!kKitCheckSources.contains(query.queryItemValue(QStringLiteral("source"))))
        return "expected source search_icon, paste, drop or editor";
    if (query.queryItemValue(QStringLiteral("platform")).isEmpty())
        return "expected a platform";
    return {};
}

// A query parameter that narrows the check; an empty one counts as absent.
std::optional<QString> optionalQueryItem(const QUrlQuery &query, const QString &key)
{
    // Fully decoded, so that an id sent percent-encoded compares equal to the plain id held in the
    // store or in checks_.
    const QString value = query.queryItemValue(key, QUrl::FullyDecoded);
    return value.isEmpty() ? std::nullopt : std::optional(value);
}

bool isJpegPicture(const QHttpServerRequest &request)
{
    const QByteArray contentType = request.value("content-type").toLower();
    // Drops parameters, so "image/jpeg; q=1" counts as "image/jpeg". The body must also start with
    // the JPEG marker bytes, as the header alone proves nothing about the content.
    const QByteArray mediaType = contentType.split(';').front().trimmed();
    return mediaType == "image/jpeg" && request.body().startsWith("\xFF\xD8\xFF");
}

// One compared kit, for ordering the answer.
struct KitLikeness {
    QString projectId;
    CoverLikeness likeness;
};
} // namespace

// The auth object is copied but the store is held by reference, so the store must outlive this
// object. The route handler captures this, so the object must also live for as long as the server
// can call the route.
KitCheckRoutes::KitCheckRoutes(QHttpServer &http,
    const RequestAuth &auth,
    SyncStore &store,
    QString dataFolder,
    QObject *parent)
    : QObject(parent)
    , auth_(auth)
    , store_(store)
    , dataFolder_(std::move(dataFolder))
    , prints_(std::make_unique<CoverPrintStore>())
    , clock_([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    connect(&auth_.revocations(),
        &TokenRevocations::accountDeleted,
        this,
        &KitCheckRoutes::forgetAccount);
    http.route(kKitCheckRoute,
        QHttpServerRequest::Method::Post,
        [this](const QHttpServerRequest &request) { return check(request); });
}

KitCheckRoutes::~KitCheckRoutes() = default;

qsizetype KitCheckRoutes::keptPrints() const
{
    return prints_->size();
}

bool KitCheckRoutes::admitCheck(const QString &uid)
{
    const qint64 now = clock_();
    QList<qint64> &times = recentChecks_[uid];
    // A sliding window, not a fixed hour: a check made at time 0 still counts at 3599999 ms and is
    // dropped at 3600000. A refused attempt is not appended, so retrying does not lengthen the
    // wait.
    times.removeIf([now](qint64 time) { return now - time >= kKitCheckHourMs; });
    if (times.size() >= hourlyLimit_)
        return false;
    times.append(now);
    return true;
}

QHttpServerResponse KitCheckRoutes::check(const QHttpServerRequest &request)
{
    const auto uid = auth_.userIdOf(request);
    if (!uid)
        return kitCheckError(KitCheckStatus::Unauthorized, "unauthorized");
    // Recorded before the query and body are checked, so lastCheck() also shows requests that are
    // refused below. A header sent twice keeps only its last value, because insert() replaces.
    KitCheckSeen seen {
        request.url().path(), request.url().query(QUrl::FullyEncoded), {}, request.body()
    };
    for (const auto &[name, value] : request.headers())
        seen.headers.insert(QString::fromUtf8(name).toLower(), QString::fromUtf8(value));
    lastCheck_ = std::move(seen);

    const QUrlQuery query(request.url());
    if (const std::string problem = kitCheckQueryProblem(query); !problem.empty())
        return kitCheckError(KitCheckStatus::BadRequest, problem);
    if (request.body().isEmpty())
        return kitCheckError(KitCheckStatus::BadRequest, "expected a picture");
    if (!isJpegPicture(request))
        return kitCheckError(KitCheckStatus::UnsupportedMediaType, "expected a JPEG picture");
    // A scripted answer still needs a well-formed request and still uses up the hourly count, but
    // the picture is not decoded and no record is added to checks_.
    if (scriptedAnswer_) {
        if (!admitCheck(*uid))
            return kitCheckError(KitCheckStatus::TooManyRequests, "too many kit checks this hour");
        return QHttpServerResponse(QByteArrayLiteral("application/json"),
            scriptedAnswer_->second,
            static_cast<KitCheckStatus>(scriptedAnswer_->first));
    }

    QBuffer buffer;
    buffer.setData(request.body());
    buffer.open(QIODevice::ReadOnly);
    const auto read = readCoverPrint(buffer, "jpeg");
    if (const auto *refusal = std::get_if<CoverRefusal>(&read)) {
        switch (*refusal) {
        case CoverRefusal::tooManyPixels:
            return kitCheckError(
                KitCheckStatus::PayloadTooLarge, "the picture has too many pixels");
        case CoverRefusal::tooSmall:
            return kitCheckError(KitCheckStatus::BadRequest, "the picture is too small to compare");
        // Leaves the switch for the general answer below, so each refusal ends in a return and the
        // code after this block has a print to work with.
        case CoverRefusal::unreadable:
            break;
        }
        return kitCheckError(KitCheckStatus::BadRequest, "the picture could not be read");
    }
    // Counted once the picture is known to be one, so that a refused request costs nothing.
    if (!admitCheck(*uid))
        return kitCheckError(KitCheckStatus::TooManyRequests, "too many kit checks this hour");
    const CoverPrint &picture = std::get<CoverPrint>(read);

    const std::optional<QString> exclude = optionalQueryItem(query, QStringLiteral("exclude"));
    // Each kit that is not excluded ends up in exactly one of checked, withoutPhoto and preparing.
    // Five kits, of which one is excluded, one has no image URL, one names a photo not yet stored
    // and two have readable covers, give checked 2, withoutPhoto 1 and preparing 1.
    int withoutPhoto = 0;
    int preparing = 0;
    QStringList coverIds;
    QStringList coverPaths;
    for (const auto &[projectId, imageUrl] :
        store_.textColumn(*uid, QStringLiteral("projects"), QStringLiteral("imageUrl"))) {
        if (exclude && projectId == *exclude)
            continue;
        const std::optional<QString> path = imageUrl && !imageUrl->isEmpty()
            ? storedPhotoPath(dataFolder_, *uid, *imageUrl)
            : std::nullopt;
        // A cover held elsewhere cannot be compared here: the stand-in reaches nothing outside.
        if (!path) {
            ++withoutPhoto;
            continue;
        }
        // The two lists grow together, and covers below is read with the same index, so an id and
        // its path must be added as a pair.
        coverIds.append(projectId);
        coverPaths.append(*path);
    }
    std::vector<KitLikeness> alike;
    int checked = 0;
    const auto covers = prints_->printsOf(coverPaths);
    for (qsizetype index = 0; index < coverIds.size(); ++index) {
        const auto &cover = covers[std::size_t(index)];
        // Named by the kit but not (yet) stored: its upload has not arrived.
        if (!cover) {
            ++preparing;
            continue;
        }
        // The cover is stored but gave no print, so it counts as having no photo instead of
        // staying in preparation for ever.
        const auto *print = std::get_if<CoverPrint>(&*cover);
        if (!print) {
            ++withoutPhoto;
            continue;
        }
        ++checked;
        const CoverLikeness likeness = compareCovers(picture, *print);
        // A kit without a level is not similar enough to list, but it has already been counted as
        // checked. This also makes it valid to dereference the level when the answer is written.
        if (likeness.level)
            alike.push_back({ coverIds[index], likeness });
    }
    // Highest score first, with equal scores ordered by project id so that the same data gives the
    // same answer. The cut to kMaxMatches has to follow the sort, or it could drop the best kits.
    std::sort(alike.begin(), alike.end(), [](const KitLikeness &a, const KitLikeness &b) {
        if (a.likeness.score != b.likeness.score)
            return a.likeness.score > b.likeness.score;
        return a.projectId < b.projectId;
    });
    if (alike.size() > std::size_t(kMaxMatches))
        alike.resize(std::size_t(kMaxMatches));

    const QString checkId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    KitCheckRecord record {
        *uid, query.queryItemValue(QStringLiteral("source")), std::nullopt, checkId
    };
    // The root is copied from the parent, so a chain needs no walking: if B refines A and C
    // refines B, both carry A's id as root. A parent that belongs to another account is treated
    // like an unknown one, and the check is still answered as a new root.
    if (const auto parent = optionalQueryItem(query, QStringLiteral("parent"))) {
        const auto earlier = checks_.constFind(*parent);
        if (earlier != checks_.cend() && earlier->uid == *uid) {
            record.parentId = *parent;
            record.rootId = earlier->rootId;
        } else {
            // Checks live in memory: after a restart a crop's parent is not known any more.
            qInfo("A kit check named a parent check it does not know: %s",
                qPrintable(parent->left(64)));
        }
    }
    checks_.insert(checkId, std::move(record));

    Json answer = Json::object();
    answer["checkId"] = checkId.toStdString();
    answer["checked"] = checked;
    answer["withoutPhoto"] = withoutPhoto;
    answer["preparing"] = preparing;
    // This reference points into answer, so the other keys are set first and none is added while
    // it is in use.
    Json &matches = answer["matches"] = Json::array();
    for (const KitLikeness &kit : alike) {
        matches.push_back(Json { { "level", coverLevelText(*kit.likeness.level).toStdString() },
            { "projectId", kit.projectId.toStdString() },
            { "score", kit.likeness.score } });
    }
    return jsonResponse(answer);
}

// Runs on accountDeleted. Records of other accounts stay, and the prints are found by the
// account's own folder, "photos/" followed by the uid, below the data folder.
void KitCheckRoutes::forgetAccount(const QString &uid)
{
    recentChecks_.remove(uid);
    checks_.removeIf([&uid](const auto &entry) { return entry.value().uid == uid; });
    prints_->forgetBelow(QDir(dataFolder_).filePath(QStringLiteral("photos/") + uid));
}

} // namespace mosalo::devserver
