#pragma once

#include "l10n/message_format.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace mosalo {
class AppLocalizations;
}

namespace mosalo::test {

// Calls the accessor of `key` on `l10n` with `args` (numbers as qint64 or double, texts as
// QString); absent for a key the catalogue does not have. Generated with the catalogue, so that
// a test can reach every message by its key.
[[nodiscard]] std::optional<QString> renderMessageByKey(
    const AppLocalizations &l10n, const QString &key, const QVariantList &args);

// Every key, in catalogue order.
[[nodiscard]] QStringList messageKeys();

// A value parameter as a caller passes it: a number stays a number, anything else is text.
inline MessageValue valueOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
        return MessageValue(value.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
        return MessageValue(value.toLongLong());
    default:
        return MessageValue(value.toString());
    }
}

} // namespace mosalo::test
