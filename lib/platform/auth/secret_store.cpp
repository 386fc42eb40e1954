#include "platform/auth/secret_store.h"

#include "utils/logger.h"

#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

namespace mosalo {

QCoro::Task<std::optional<QByteArray>> MemorySecretStore::read(QString key)
{
    if (const auto found = secrets_.constFind(key); found != secrets_.cend())
        co_return found.value();
    co_return std::nullopt;
}

QCoro::Task<> MemorySecretStore::write(QString key, QByteArray secret)
{
    secrets_.insert(key, secret);
    co_return;
}

QCoro::Task<> MemorySecretStore::remove(QString key)
{
    secrets_.remove(key);
    co_return;
}

namespace {
// Whether a failed job means "no usable keychain here" rather than "nothing stored".
bool keychainUnavailable(QKeychain::Error error)
{
    return error != QKeychain::NoError && error != QKeychain::EntryNotFound;
}

// The error text is written after the await, so the caller's string must outlive it; the callers
// keep it in their own coroutine frame.
QCoro::Task<QKeychain::Error> run(QKeychain::Job *job, QString &errorText)
{
    // QtKeychain jobs delete themselves after finishing by default. The caller's unique_ptr owns
    // this one, and its error and data are read after the signal.
    job->setAutoDelete(false);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    errorText = job->errorString();
    co_return job->error();
}
} // namespace

KeychainSecretStore::KeychainSecretStore(QString service)
    : service_(std::move(service))
{
}

void KeychainSecretStore::fallBack(const QString &reason)
{
    if (fallingBack_)
        return;
    fallingBack_ = true;
    logger().w(
        "The system keychain is not available; the sign-in is kept for this run only: " + reason);
}

QCoro::Task<std::optional<QByteArray>> KeychainSecretStore::read(QString key)
{
    if (fallingBack_)
        co_return co_await memory_.read(key);
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(service_);
    job->setKey(key);
    QString errorText;
    const auto error = co_await run(job.get(), errorText);
    if (error == QKeychain::NoError)
        co_return job->binaryData();
    if (keychainUnavailable(error)) {
        fallBack(errorText);
        co_return co_await memory_.read(key);
    }
    co_return std::nullopt;
}

QCoro::Task<> KeychainSecretStore::write(QString key, QByteArray secret)
{
    if (!fallingBack_) {
        auto job = std::make_unique<QKeychain::WritePasswordJob>(service_);
        job->setKey(key);
        job->setBinaryData(secret);
        QString errorText;
        const auto error = co_await run(job.get(), errorText);
        if (error == QKeychain::NoError)
            co_return;
        // The secret that the keychain refused goes on to memory below, so a later read in this
        // run finds it.
        fallBack(errorText);
    }
    co_await memory_.write(key, secret);
}

QCoro::Task<> KeychainSecretStore::remove(QString key)
{
    co_await memory_.remove(key);
    if (fallingBack_)
        co_return;
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(service_);
    job->setKey(key);
    QString errorText;
    const auto error = co_await run(job.get(), errorText);
    if (keychainUnavailable(error))
        fallBack(errorText);
}

} // namespace mosalo
