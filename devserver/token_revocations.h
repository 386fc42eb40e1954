#pragma once

#include <QObject>
#include <QString>

#include <optional>

struct sqlite3;

namespace mosalo::devserver {

// From when on each account's tokens count, as the real identity service keeps it per account:
// a password change moves that moment to the change, so every token issued before it stops
// working, and a deleted account's tokens never count again. An account it holds nothing for
// keeps every token signed for it (tokenFor's accounts in tests and tools). Kept in
// "auth.sqlite" of the data folder, so a restart forgets nothing. It never checks signatures:
// that is TokenSigner's job, and RequestAuth asks both.
class TokenRevocations final : public QObject {
    Q_OBJECT
public:
    // Throws std::runtime_error when the file cannot be opened.
    explicit TokenRevocations(const QString &dataFolder, QObject *parent = nullptr);
    ~TokenRevocations() override;

    struct Entry {
        // Tokens issued before this second (since the epoch) no longer count.
        qint64 validSinceSecs = 0;
        bool isAccountDeleted = false;
    };
    [[nodiscard]] std::optional<Entry> entryFor(const QString &uid) const;

    // Tokens of `uid` issued before `validSinceSecs` stop counting; a later moment never moves
    // back.
    void revokeIssuedBefore(const QString &uid, qint64 validSinceSecs);
    // No token of `uid` counts any more, and whatever is kept for the account is to go.
    void revokeForDeletedAccount(const QString &uid);

Q_SIGNALS:
    // Some tokens of `uid` stopped counting. Sent before accountDeleted.
    void tokensRevoked(const QString &uid);
    void accountDeleted(const QString &uid);

private:
    bool write(const char *sql, const QString &uid, qint64 validSinceSecs);

    sqlite3 *db_ = nullptr;
};

} // namespace mosalo::devserver
