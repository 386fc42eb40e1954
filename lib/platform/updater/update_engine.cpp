/*
 * Formats an engine error recursively, for example "Failed [MosaloUpdater 3] Offline [Net 7]".
 */
#include "update_engine.h"

namespace mosalo {

QString UpdateEngineError::text() const
{
    QString result = QStringLiteral("%1 [%2 %3]").arg(description, domain).arg(code);
    if (underlying)
        result += QLatin1Char(' ') + underlying->text();
    return result;
}

} // namespace mosalo
