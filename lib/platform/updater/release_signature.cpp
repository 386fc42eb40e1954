#include "release_signature.h"

namespace mosalo {

// Placeholder until the signature check lands.
ReleaseSignatureCheck checkReleaseSignature(const QString &, const QString &, const QString &)
{
    return ReleaseSignatureCheck::mismatch;
}

ReleaseSignatureCheck checkReleaseSignature(const QByteArray &, const QString &, const QString &)
{
    return ReleaseSignatureCheck::mismatch;
}

} // namespace mosalo
