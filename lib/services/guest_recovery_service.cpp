/*
 * Sends one request to win back a lost guest account and turns whatever happens into a
 * RecoveryAnswer. requestRecovery() is the outer shell that logs exceptions and converts them to
 * RecoveryUnreachable; exchange() does the work and may throw. It asks the two text providers one
 * after the other, posts the JSON body and lets parseAnswer() read a 200 answer. The service may
 * be destroyed during any of these waits, so exchange() checks for that after each one.
 */
#include "services/guest_recovery_service.h"

#include "build_settings.h"
#include "platform/json_reply.h"
#include "utils/json.h"
#include "utils/logger.h"
#include "utils/service_addresses.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

#include <stdexcept>

namespace mosalo {

namespace {
const QString kRecoveryPath = QStringLiteral("/api/auth/recover-guest");

// The request could not be sent or got no answer.
class RecoveryFailed final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Takes the place of an empty provider, so that exchange() can call both providers without testing
// them; calling an empty std::function would throw.
GuestRecoveryService::TextProvider noText()
{
    return []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
}

// The text of a member, or absent when it is missing or not a text.
std::optional<std::string> textMember(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

// The answer a 200 body gives. Throws MalformedAnswer for a body that is not a JSON object.
RecoveryAnswer parseAnswer(const QByteArray &body)
{
    // Bad syntax shows up as a discarded value here, which is why it is tested before the type of
    // the answer.
    const Json answer = parseJsonOrDiscarded(body);
    if (answer.is_discarded())
        throw MalformedAnswer("the answer is not JSON: " + textExcerpt(body));
    if (!answer.is_object())
        throw MalformedAnswer("the answer is not a JSON object: " + jsonExcerpt(answer));
    // An absent or non-text result equals none of the words below and ends as RecoveryUnreachable.
    const auto result = textMember(answer, "result");
    if (result == "token") {
        const auto token = textMember(answer, "token");
        // A "token" answer with a missing or empty token falls through to RecoveryUnreachable, so
        // a RecoveryToken made here is never empty.
        if (token && !token->empty())
            return RecoveryToken { QString::fromStdString(*token) };
    } else if (result == "registered") {
        return RecoveryRegistered {};
    } else if (result == "no") {
        // A refusal without a reason, or with null, gives "unknown"; the text "expired" would be
        // passed on as it is.
        const auto reason = answer.find("reason");
        if (reason == answer.end() || reason->is_null())
            return RecoveryRefused { QStringLiteral("unknown") };
        // A reason that is not a text is kept as its (bounded) JSON text.
        return RecoveryRefused { QString::fromStdString(
            reason->is_string() ? reason->get<std::string>() : jsonExcerpt(*reason)) };
    }
    return RecoveryUnreachable {};
}
} // namespace

// The time limit is not set here and keeps its default of 10000 ms.
GuestRecoverySettings GuestRecoverySettings::fromBuild()
{
    GuestRecoverySettings settings;
    settings.apiHost = serviceAddresses().apiHost;
    settings.platform = QString::fromUtf8(build::kPlatform);
    return settings;
}

GuestRecoveryService::GuestRecoveryService(GuestRecoverySettings settings,
    TextProvider installationId,
    TextProvider attestationToken,
    QObject *parent)
    : QObject(parent)
    , settings_(std::move(settings))
    , installationId_(installationId ? std::move(installationId) : noText())
    , attestationToken_(attestationToken ? std::move(attestationToken) : noText())
    , network_(std::make_unique<QNetworkAccessManager>())
{
    // kRecoveryPath brings its own leading slash, so a host ending in "//" loses both of its
    // slashes.
    while (settings_.apiHost.endsWith(QLatin1Char('/')))
        settings_.apiHost.chop(1);
}

GuestRecoveryService::~GuestRecoveryService() = default;

QCoro::Task<RecoveryAnswer> GuestRecoveryService::requestRecovery(QString appVersion, QString uid)
{
    try {
        auto pending = exchange(std::move(appVersion), std::move(uid));
        co_return co_await pending;
    } catch (const std::exception &error) {
        logger().w(QStringLiteral("recover-guest failed: ") + QString::fromUtf8(error.what()));
    } catch (...) {
        // The providers are supplied from outside and may throw something not derived from
        // std::exception; this keeps the promise that no failure reaches the caller.
        logger().w("recover-guest failed: an unknown error");
    }
    co_return RecoveryUnreachable {};
}

QCoro::Task<RecoveryAnswer> GuestRecoveryService::exchange(QString appVersion, QString uid)
{
    // Members may be read after a co_await only once this guard has been tested again.
    QPointer<GuestRecoveryService> self(this);
    auto pendingInstallationId = installationId_();
    const std::optional<QString> installationId = co_await pendingInstallationId;
    // requestRecovery() turns this into RecoveryUnreachable without reading a member, so the path
    // also works when the service is gone.
    if (!self)
        throw RecoveryFailed("the recovery service was closed");
    auto pendingAttestation = attestationToken_();
    const std::optional<QString> attestation = co_await pendingAttestation;
    if (!self)
        throw RecoveryFailed("the recovery service was closed");

    // A missing installation identifier is sent as an empty text, so "installId" is present in
    // every request; a missing attestation token leaves its header out instead.
    const Json body { { "uid", uid.toStdString() },
        { "platform", settings_.platform.toStdString() },
        { "appVersion", appVersion.toStdString() },
        { "installId", installationId.value_or(QString()).toStdString() } };
    // No authorization header: the guest's session is what was lost.
    QNetworkRequest request { QUrl(settings_.apiHost + kRecoveryPath) };
    request.setRawHeader("content-type", "application/json");
    if (attestation)
        request.setRawHeader(kAttestationHeader, attestation->toUtf8());
    // The limit applies to the HTTP transfer alone; the waits for the two providers above are not
    // covered by it.
    request.setTransferTimeout(static_cast<int>(settings_.timeout.count()));
    ReplyPtr reply(network_->post(request, QByteArray::fromStdString(body.dump())));
    co_await reply.get();
    // The network manager goes with the service, so this test has to come before the reply is
    // read.
    if (!self)
        throw RecoveryFailed("the recovery service was closed");
    const int status = httpStatusOf(*reply);
    // Zero is treated as no HTTP answer at all. A status such as 503 is handled further down,
    // although Qt sets an error on the reply for it too.
    if (status == 0) {
        const auto error = reply->error();
        // Only the transfer time-out cancels the request while the service lives.
        if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError)
            throw RecoveryFailed(
                "no answer within " + std::to_string(settings_.timeout.count()) + " ms");
        throw RecoveryFailed(reply->errorString().toStdString());
    }
    // Returning instead of throwing keeps this to one log entry, since requestRecovery() logs each
    // exception it catches.
    if (status != 200) {
        logger().w(QStringLiteral("recover-guest responded %1").arg(status));
        co_return RecoveryUnreachable {};
    }
    // A MalformedAnswer thrown here is caught and logged by requestRecovery().
    co_return parseAnswer(reply->readAll());
}

} // namespace mosalo
