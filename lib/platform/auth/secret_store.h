#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>

namespace mosalo {

// Keeps small secrets (the sign-in session's refresh token) across restarts. Implementations
// never write a secret in the clear to a file and never log one.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    // Absent when nothing is stored under `key` or the store cannot be read.
    virtual QCoro::Task<std::optional<QByteArray>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QByteArray secret) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
};

// Keeps secrets for the life of the process only: for tests, and where no keychain answers.
class MemorySecretStore final : public SecretStore {
public:
    QCoro::Task<std::optional<QByteArray>> read(QString key) override;
    QCoro::Task<> write(QString key, QByteArray secret) override;
    QCoro::Task<> remove(QString key) override;

private:
    QHash<QString, QByteArray> secrets_;
};

// The system keychain through QtKeychain, under the service name "Mosalo". When the keychain
// does not answer (no secret service on the machine), it warns once and keeps the secrets in
// memory for the rest of the run instead.
class KeychainSecretStore final : public SecretStore {
public:
    explicit KeychainSecretStore(QString service = QStringLiteral("Mosalo"));

    QCoro::Task<std::optional<QByteArray>> read(QString key) override;
    QCoro::Task<> write(QString key, QByteArray secret) override;
    QCoro::Task<> remove(QString key) override;

    [[nodiscard]] bool isFallingBack() const { return fallingBack_; }

private:
    void fallBack(const QString &reason);

    QString service_;
    bool fallingBack_ = false;
    MemorySecretStore memory_;
};

} // namespace mosalo
