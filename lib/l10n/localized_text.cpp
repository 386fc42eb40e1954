/*
 * Resolves a text when asked: a reader needs the installed catalogue, a fixed text does not.
 */
#include "l10n/localized_text.h"

#include "l10n/app_localizations.h"

namespace mosalo {

QString LocalizedText::text(const QObject *context) const
{
    return read_ ? read_(AppLocalizations::of(context)) : fixed_;
}

} // namespace mosalo
