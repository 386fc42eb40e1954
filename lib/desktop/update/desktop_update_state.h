#pragma once

#include <QString>

#include <optional>
#include <variant>

namespace mosalo {

// What the program knows of its own update, as the update prompts and the sidebar's restart
// item show it. Equal when of the same kind with equal fields.
struct DesktopUpdateState {
    struct Unavailable {
        bool operator==(const Unavailable &) const = default;
    };
    struct UpToDate {
        bool operator==(const UpToDate &) const = default;
    };
    struct Checking {
        bool operator==(const Checking &) const = default;
    };
    struct Downloading {
        QString version;
        int percent = 0;
        bool operator==(const Downloading &) const = default;
    };
    struct ReadyToRestart {
        QString version;
        bool operator==(const ReadyToRestart &) const = default;
    };
    // `stage` is "check", "download" or "restart".
    struct Failed {
        QString stage;
        bool operator==(const Failed &) const = default;
    };
    using Kind = std::variant<Unavailable, UpToDate, Checking, Downloading, ReadyToRestart, Failed>;

    Kind kind = Unavailable {};

    static DesktopUpdateState unavailable() { return { Unavailable {} }; }
    static DesktopUpdateState upToDate() { return { UpToDate {} }; }
    static DesktopUpdateState checking() { return { Checking {} }; }
    static DesktopUpdateState downloading(QString version, int percent)
    {
        return { Downloading { std::move(version), percent } };
    }
    static DesktopUpdateState readyToRestart(QString version)
    {
        return { ReadyToRestart { std::move(version) } };
    }
    static DesktopUpdateState failed(QString stage) { return { Failed { std::move(stage) } }; }

    template <class T>
    [[nodiscard]] bool is() const
    {
        return std::holds_alternative<T>(kind);
    }
    template <class T>
    [[nodiscard]] const T *as() const
    {
        return std::get_if<T>(&kind);
    }
    // The version of a downloaded update while the state is readyToRestart.
    [[nodiscard]] std::optional<QString> readyVersion() const;

    // "DesktopUpdateState.downloading(version: 2.0.0, percent: 55)" and so on.
    [[nodiscard]] QString toString() const;
    bool operator==(const DesktopUpdateState &) const = default;
};

[[nodiscard]] size_t qHash(const DesktopUpdateState &state, size_t seed = 0);

// How urgently the maker asks this version to be updated, in this order.
enum class DesktopUpdateUrgency { none, recommended, required };

// "none", "recommended" or "required": the wire and preference form.
[[nodiscard]] QString urgencyName(DesktopUpdateUrgency urgency);
[[nodiscard]] std::optional<DesktopUpdateUrgency> urgencyFromName(const QString &name);
// "DesktopUpdateUrgency.required".
[[nodiscard]] QString toString(DesktopUpdateUrgency urgency);

} // namespace mosalo
