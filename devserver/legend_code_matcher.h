#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace mosalo::devserver {

// Matches the text read in a legend's code column against the colour catalogues the program
// ships: exactly, through the letters and digits a reader confuses ("3I0" is 310, "A8O1" is
// AB01), or by the nearest codes when neither fits.
class LegendCodeMatcher {
public:
    enum class Kind {
        // The text is a catalogue code.
        exact,
        // The text became a catalogue code by swapping confusable characters only.
        corrected,
        // Not a code, but near some: `candidates` holds them, nearest first.
        near,
        // Nothing in any catalogue is near it.
        unknown,
    };
    struct Match {
        Kind kind = Kind::unknown;
        // The catalogue code settled on: the text's for exact and corrected, the nearest for near.
        QString code;
        // The codes the text could be, nearest first then in catalogue order.
        QStringList candidates;
    };

    // `codes` in the order the catalogues list them, the first catalogue first; duplicates count
    // once. Letter case does not count.
    explicit LegendCodeMatcher(const QStringList &codes);
    // The codes of the catalogues the program ships (DMC first).
    [[nodiscard]] static const LegendCodeMatcher &shipped();

    // `text` as read; spaces and signs around it do not count.
    [[nodiscard]] Match match(const QString &text) const;
    // Whether `text` could be a code at all: a short run of letters and digits holding a digit, or
    // a code of a catalogue.
    [[nodiscard]] bool looksLikeCode(const QString &text) const;
    // The text as codes are compared: letters and digits only, in capitals.
    [[nodiscard]] static QString normalized(const QString &text);

    // At most this many candidates are offered.
    static constexpr int kMaxCandidates = 5;

private:
    QStringList keys_; // normalized, catalogue order
    QStringList codes_; // as the catalogues write them, same order
    QHash<QString, int> index_;
};

} // namespace mosalo::devserver
