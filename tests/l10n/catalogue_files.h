#pragma once

#include "l10n/message_format.h"
#include "l10n/message_template.h"
#include "utils/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <string>
#include <vector>

namespace mosalo::test {

// A text the key tables give for a language other than English.
struct GivenRow {
    QString key;
    QString locale;
    QString text;
};

// A message the catalogue must define, with its number of parameters.
struct ListedKey {
    QString key;
    int parameterCount = 0;
};

// The six catalogue files and the given rows as they are in the source tree, read at run time
// so that a test can report every fault, where the generator stops at the first file.
class CatalogueFiles final {
public:
    // Read once per test run.
    [[nodiscard]] static const CatalogueFiles &instance();

    // "en" first, then the other languages in the order of the supported locales.
    [[nodiscard]] static QStringList languages();
    [[nodiscard]] const Json &file(const QString &language) const;
    // The English keys in catalogue order.
    [[nodiscard]] const QStringList &keys() const { return keys_; }
    [[nodiscard]] std::vector<MessageParameter> parameters(const QString &key) const;
    // The template of `key` in `language` with the build's addresses in place of the settings
    // it names, absent when the file lacks it or it is not text.
    [[nodiscard]] std::optional<std::string> text(
        const QString &language, const QString &key) const;
    [[nodiscard]] const QList<GivenRow> &givenRows() const { return givenRows_; }
    [[nodiscard]] bool isGiven(const QString &language, const QString &key) const;
    // The messages the catalogue must define, from the checked-in key list.
    [[nodiscard]] const QList<ListedKey> &listedKeys() const { return listedKeys_; }

private:
    CatalogueFiles();
    QList<Json> files_;
    QStringList keys_;
    QList<GivenRow> givenRows_;
    QList<ListedKey> listedKeys_;
};

// Fills a template straight from its parsed form, independently of the generated code, so that
// the two can be compared. `args` holds qint64 for int, double for num and double, QString for
// String; a value is whatever a caller passes.
[[nodiscard]] QString renderTemplate(const std::string &text,
    Language language,
    const std::vector<MessageParameter> &parameters,
    const QVariantList &args);

// Argument lists that reach every plural form and select case of the catalogue's messages.
[[nodiscard]] QList<QVariantList> sampleArguments(const std::vector<MessageParameter> &parameters);

} // namespace mosalo::test
