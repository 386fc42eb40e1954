#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <string>
#include <string_view>

namespace mosalo {

// The address of a progress photo. A collection's photos live in a few folders of the photo
// host, so the folder (the text up to its last '/') is kept once for all the addresses in it and
// each address keeps only its file name, one byte a character. toString() gives back exactly the
// text the address was made from, so what is stored and uploaded does not change.
//
// It converts to and from QString implicitly, so the field reads like the text it stands for.
class PhotoAddress final {
public:
    PhotoAddress() = default;
    PhotoAddress(const QString &text); // NOLINT(google-explicit-constructor)
    // UTF-8, as QString reads it.
    PhotoAddress(const char *text) // NOLINT(google-explicit-constructor)
        : PhotoAddress(QString::fromUtf8(text))
    {
    }

    [[nodiscard]] QString toString() const;
    [[nodiscard]] std::string toStdString() const;
    operator QString() const { return toString(); } // NOLINT(google-explicit-constructor)

    [[nodiscard]] bool isEmpty() const { return folder_.isEmpty() && name_.isEmpty(); }

    // Equal exactly when the texts are equal.
    friend bool operator==(const PhotoAddress &a, const PhotoAddress &b)
    {
        return a.name_ == b.name_ && a.folder_ == b.folder_;
    }
    friend bool operator==(const PhotoAddress &address, const QString &text);

private:
    // The text up to and including its last '/', shared by every address in that folder; the
    // whole text when the name is not all Latin-1 (then name_ is empty).
    QString folder_;
    // The rest, in Latin-1.
    QByteArray name_;

    friend size_t qHash(const PhotoAddress &address, size_t seed);
};

[[nodiscard]] size_t qHash(const PhotoAddress &address, size_t seed = 0);

} // namespace mosalo
