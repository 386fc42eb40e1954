#pragma once

#include "platform/sync/sync_types.h"

#include <QPointer>
#include <QString>

#include <chrono>
#include <optional>
#include <stdexcept>

namespace mosalo {
class AuthClient;
struct IdTokenResult;

// A sync upload the maker's API did not accept: an answer outside 200 to 299, a body that is
// not a JSON object, a transport failure or no answer in time. The batch stays queued.
class SyncUploadError final : public std::runtime_error {
public:
    explicit SyncUploadError(const QString &message, std::optional<int> status = std::nullopt);
    // The HTTP status of the answer, absent when there was none.
    [[nodiscard]] std::optional<int> status() const { return status_; }

private:
    std::optional<int> status_;
};

// The application's side of the sync client for one account: it gives the client the sync
// service's credentials and posts the queued changes to the maker's API in batches, cut by count
// and by size. A change the service refuses as too large on its own is taken out of the queue and
// reported to the database (SyncDatabase::reportRefusedUpload), so the rest goes on. It is tied
// to one user id for its whole life and never sends while another account (or nobody) is
// signed in, so one account's changes never travel with another account's token.
class MosaSyncConnector final : public SyncBackendConnector {
public:
    static constexpr int kBatchSize = 50;
    // Half of the 1 MiB that the maker's API reads of a request: room for what a proxy on the
    // way may add, and for a service whose limit is counted in another way. A service that
    // still finds a batch too large (413) gets it again cut in halves, down to one change.
    static constexpr qsizetype kMaxBatchBytes = 512 * 1024;

    struct Options {
        QString apiHost; // base address of the maker's API, no trailing slash needed
        QString syncServiceUrl; // endpoint handed to the sync client
        // A request without an answer by then is abandoned and the batch stays queued for the
        // sync client's next attempt.
        std::chrono::milliseconds uploadTimeout { 60'000 };
        // The largest request body a batch is cut to; a single change larger than that is sent
        // on its own.
        qsizetype maxBatchBytes = kMaxBatchBytes;
    };

    // The build's addresses and a 60 s upload time-out.
    [[nodiscard]] static Options defaultOptions();

    MosaSyncConnector(QString uid, AuthClient &auth, Options options = defaultOptions());

    [[nodiscard]] const QString &uid() const { return uid_; }

    QCoro::Task<std::optional<SyncCredentials>> fetchCredentials() override;
    QCoro::Task<> uploadData(SyncDatabase &database) override;

private:
    struct Answer;

    void requirePinnedUser() const;
    QCoro::Task<IdTokenResult> pinnedUserToken(bool forceRefresh);
    // False when the service refused the body as too large (413).
    QCoro::Task<bool> uploadBatch(const QByteArray &body);
    QCoro::Task<Answer> post(const QByteArray &body, const QString &token);

    QString uid_;
    QPointer<AuthClient> auth_;
    Options options_;
};

} // namespace mosalo
