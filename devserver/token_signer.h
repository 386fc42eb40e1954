#pragma once

#include "utils/json_fwd.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace mosalo::devserver {

// Signs and checks the stand-in's ID tokens: "header.payload.signature", each part base64url
// without padding, signed with Ed25519. The key pair is made once and kept in the data folder,
// so tokens stay valid across restarts of the stand-in.
class TokenSigner final {
public:
    // Loads the key pair from `dataFolder`, or makes and stores one. Throws std::runtime_error
    // when the folder cannot hold it.
    static std::shared_ptr<TokenSigner> openIn(const QString &dataFolder);

    [[nodiscard]] QString sign(const Json &claims) const;
    // The claims of a token whose signature holds and whose "exp", when it has one, lies after
    // `nowSecs`.
    [[nodiscard]] std::optional<Json> verify(const QString &token, qint64 nowSecs) const;

private:
    TokenSigner(QByteArray publicKey, QByteArray secretKey);

    QByteArray publicKey_;
    QByteArray secretKey_;
};

} // namespace mosalo::devserver
