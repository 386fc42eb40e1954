#pragma once

#include "models/known_account.h"
#include "services/preference.h"
#include "utils/json_fwd.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

class QSettings;

namespace mosalo {

// A stored value whose type differs from the accessor's. Every key has one value form, so only
// a foreign writer of the preferences file can cause it.
class PreferenceTypeError final : public std::runtime_error {
public:
    PreferenceTypeError(const QString &key, const QString &expected);
    [[nodiscard]] const QString &key() const { return key_; }

private:
    QString key_;
};

// The one typed front over the device's preference file: every local setting of the
// application. A feature declares its settings as Preference constants beside its state holder
// and reads and writes them through get() and set(); the program-wide settings of start-up and
// sign-in (theme, language, known accounts, the signed-in account) keep accessors of their own.
// Reads and writes are served from memory at once; the file is written later (or on sync()).
// Nothing can be read or written before initialize() has completed.
class MosaSharedPreferences final : public QObject {
    Q_OBJECT
public:
    // `filePath` is the INI file; the application passes defaultFilePath().
    explicit MosaSharedPreferences(QString filePath, QObject *parent = nullptr);
    ~MosaSharedPreferences() override;

    // "preferences.ini" in the application's configuration folder.
    [[nodiscard]] static QString defaultFilePath();

    QCoro::Task<bool> initialize();
    [[nodiscard]] bool isInitialized() const { return settings_ != nullptr; }
    // Completes once initialize() has, at once when it already has; for code that may run
    // before start-up has finished.
    QCoro::Task<> initialized();

    // The stored value, or the preference's default when nothing is stored; PreferenceTypeError
    // when the file holds another form.
    template <PreferenceValue T>
    [[nodiscard]] T get(const Preference<T> &preference) const
    {
        return value<T>(preference.name).value_or(preference.defaultValue);
    }
    template <PreferenceValue T>
    [[nodiscard]] std::optional<T> get(const Preference<std::optional<T>> &preference) const
    {
        return value<T>(preference.name);
    }
    template <PreferenceValue T>
    void set(const Preference<T> &preference, const std::type_identity_t<T> &value)
    {
        setValue(preference.name, value);
    }
    // Absent removes the stored value.
    template <PreferenceValue T>
    void set(const Preference<std::optional<T>> &preference,
        const std::optional<std::type_identity_t<T>> &value)
    {
        if (value)
            setValue(preference.name, *value);
        else
            remove(preference.name);
    }
    template <class T>
    [[nodiscard]] bool contains(const Preference<T> &preference) const
    {
        return contains(preference.name);
    }

    // The stored value, absent when the key is not in the store; PreferenceTypeError when it
    // holds another form than T.
    template <PreferenceValue T>
    [[nodiscard]] std::optional<T> value(const QString &key) const;
    template <PreferenceValue T>
    void setValue(const QString &key, const T &value);
    void remove(const QString &key);
    [[nodiscard]] bool contains(const QString &key) const;
    [[nodiscard]] QStringList keys() const;
    // Writes pending changes to the file now; false when the file could not be written.
    bool sync();

    [[nodiscard]] QString themeMode() const;
    void setThemeMode(const QString &mode);
    // Gives an install its first theme without touching a theme the user chose.
    void saveDefaultThemeIfUnset();

    [[nodiscard]] std::optional<QString> selectedLanguage() const;
    void setSelectedLanguage(const std::optional<QString> &code);
    // Removes a stored theme or language that is not a JSON text (a file edited by hand),
    // with a log line each, so that the start and every later read take it as never chosen.
    void forgetUnreadableThemeAndLanguage();

    // Newest first, at most ten.
    [[nodiscard]] QList<KnownAccount> knownAccounts() const;
    void rememberAccount(const QString &accountType, const QString &uid);
    void markKnownAccount(const QString &uid);

    [[nodiscard]] std::optional<QString> signedInAccountType() const;
    void setSignedInAccountType(const std::optional<QString> &type);
    [[nodiscard]] std::optional<QString> signedInEmail() const;
    void setSignedInEmail(const std::optional<QString> &email);
    // The account type to resume with after a sign-in was lost.
    [[nodiscard]] std::optional<QString> lostSessionAccountType() const;

    [[nodiscard]] std::optional<QString> recoveryPendingUid() const;
    void clearRecoveryPendingUid();

    [[nodiscard]] std::optional<qint64> firstLaunchTimestamp() const;
    void setFirstLaunchTimestamp(qint64 timestamp);
    // True only on the very first start of the installation, which it records.
    bool firstStartCheck();

    // After an account was deleted: removes what belonged to it (the settings declared
    // accountScoped, and the sign-in's own), keeps the device's settings and other accounts'
    // keys.
    void clearAccountScopedPrefs(const QString &uid);

Q_SIGNALS:
    void initializationCompleted();

private:
    [[nodiscard]] QSettings &store(const QString &key) const;
    template <PreferenceValue T>
    void setOrRemove(const QString &key, const std::optional<T> &value);
    // Text of a key whose damaged content must never fail the reader: absent on a foreign type.
    [[nodiscard]] std::optional<QString> textOrAbsent(const QString &key) const;
    [[nodiscard]] std::optional<Json> jsonOrAbsent(const QString &key) const;
    void saveKnownAccounts(const QList<KnownAccount> &accounts);
    void forgetKnownAccount(const QString &uid);

    QString filePath_;
    std::unique_ptr<QSettings> settings_; // set once by initialize()
};

} // namespace mosalo
