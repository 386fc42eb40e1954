#pragma once

#include <QString>
#include <QUuid>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace mosalo {

// The id of a work session. A collection holds hundreds of thousands of them, so the usual forms
// are kept without a string of their own: a UUID written in lower case with hyphens as its 16
// bytes, a short ASCII text (the ten letters this program makes, at most 15 characters) in
// place. Any other text (upper case, braces, long or not ASCII) is kept as it stands. Either way
// toString() gives back exactly the text the id was made from, so what is stored and uploaded
// does not change.
//
// It converts to and from QString implicitly, so the field reads like the text it stands for.
class WorkSessionId final {
public:
    // The empty text.
    WorkSessionId() = default;
    WorkSessionId(const QString &text); // NOLINT(google-explicit-constructor)
    // UTF-8, as QString reads it.
    WorkSessionId(const char *text) // NOLINT(google-explicit-constructor)
        : WorkSessionId(QString::fromUtf8(text))
    {
    }
    // From UTF-8, as the JSON readers hand texts over; invalid sequences read as U+FFFD, as
    // QString::fromUtf8 reads them.
    [[nodiscard]] static WorkSessionId fromUtf8(std::string_view text);

    [[nodiscard]] QString toString() const;
    [[nodiscard]] std::string toStdString() const;
    operator QString() const { return toString(); } // NOLINT(google-explicit-constructor)

    // How the id is held.
    enum class Form { uuid, shortText, text };
    [[nodiscard]] Form form() const { return static_cast<Form>(value_.index()); }
    [[nodiscard]] bool isEmpty() const;

    // Equal exactly when the texts are equal.
    friend bool operator==(const WorkSessionId &a, const WorkSessionId &b)
    {
        return a.value_ == b.value_;
    }
    friend bool operator==(const WorkSessionId &id, const QString &text);

    // The longest text held in place.
    static constexpr size_t kMaxShortText = 15;

private:
    struct ShortText {
        std::array<char, kMaxShortText> characters {};
        uint8_t length = 0;
        bool operator==(const ShortText &) const = default;
    };
    static_assert(sizeof(ShortText) == 16);

    std::variant<QUuid, ShortText, QString> value_ { ShortText {} };

    template <class Text>
    static std::variant<QUuid, ShortText, QString> held(const Text &text);

    friend size_t qHash(const WorkSessionId &id, size_t seed);
};

[[nodiscard]] size_t qHash(const WorkSessionId &id, size_t seed = 0);

} // namespace mosalo
