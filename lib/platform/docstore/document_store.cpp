/*
 * Formats the text as "[code] message" before the code moves into its field.
 */
#include "platform/docstore/document_store.h"

namespace mosalo {

DocumentStoreException::DocumentStoreException(QString code, const QString &message)
    : std::runtime_error(QStringLiteral("[%1] %2").arg(code, message).toStdString())
    , code_(std::move(code))
{
}

} // namespace mosalo
