/*
 * Matches a colour code as read from a printed legend against a list of known codes, allowing for
 * characters that look alike. Both sides are first reduced to upper-case letters and digits by
 * normalized(). match() then tries an exact lookup, next a single code reachable by look-alike
 * swaps alone, and last a ranked list of near codes. shipped() supplies one shared matcher built
 * from the bundled catalogues.
 */
#include "legend_code_matcher.h"

#include <QFile>
#include <QSet>
#include <QtDebug>

#include <algorithm>
#include <utility>
#include <vector>

namespace mosalo::devserver {

namespace {
// Pairs of characters a reader takes for each other in printed codes; a swap within a pair costs
// half an edit.
constexpr std::pair<char, char> kConfusable[] = {
    { '0', 'O' },
    { '0', 'D' },
    { '0', 'Q' },
    { '0', 'U' },
    { '1', 'I' },
    { '1', 'L' },
    { '1', 'J' },
    { '1', 'T' },
    { '2', 'Z' },
    { '4', 'A' },
    { '5', 'S' },
    { '6', 'G' },
    { '6', 'B' },
    { '7', 'T' },
    { '8', 'B' },
    { '9', 'G' },
    { '9', 'Q' },
};

// Works in both directions but does not chain: 0 pairs with O and with D, yet O and D are not a
// pair.
bool confusable(QChar a, QChar b)
{
    for (const auto &[x, y] : kConfusable) {
        if ((a == QLatin1Char(x) && b == QLatin1Char(y))
            || (a == QLatin1Char(y) && b == QLatin1Char(x)))
            return true;
    }
    return false;
}

// Edit distance in half edits: a confusable swap 1, any other change 2.
int distance(const QString &a, const QString &b)
{
    // Keeps two rows of the edit table instead of the whole of it. previous[j] is the cost of
    // turning the characters of a handled so far into the first j of b. From "310", "31O" costs 1
    // (a look-alike swap), "311" costs 2 (a real change) and "3100" costs 2 (an insertion).
    const qsizetype n = a.size();
    const qsizetype m = b.size();
    std::vector<int> previous(size_t(m + 1));
    std::vector<int> current(size_t(m + 1));
    for (qsizetype j = 0; j <= m; ++j)
        previous[size_t(j)] = int(2 * j);
    for (qsizetype i = 1; i <= n; ++i) {
        current[0] = int(2 * i);
        for (qsizetype j = 1; j <= m; ++j) {
            const QChar x = a[i - 1];
            const QChar y = b[j - 1];
            const int swap = x == y ? 0 : (confusable(x, y) ? 1 : 2);
            current[size_t(j)] = std::min({ previous[size_t(j - 1)] + swap,
                previous[size_t(j)] + 2,
                current[size_t(j - 1)] + 2 });
        }
        // The finished row moves into previous, which is why the result is read from there; this
        // also holds when a is empty and the loop never runs.
        std::swap(previous, current);
    }
    return previous[size_t(m)];
}

// Whether `code` differs from `text` only by confusable swaps.
bool onlyConfusable(const QString &text, const QString &code)
{
    if (text.size() != code.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != code[i] && !confusable(text[i], code[i]))
            return false;
    }
    return true;
}

QStringList shippedCodes()
{
    QStringList codes;
    for (const char *name : { "dmc_colors", "dd_colors", "ab_colors", "fairy_dust_colors" }) {
        QFile file(QStringLiteral(":/devserver/catalogues/%1.csv").arg(QLatin1String(name)));
        if (!file.open(QIODevice::ReadOnly)) {
            // One missing catalogue is logged and skipped, and the others still load.
            qWarning("The colour catalogue %s is missing from the stand-in", name);
            continue;
        }
        file.readLine(); // the heading
        while (!file.atEnd()) {
            // colorId;colorCode;colorName;color, texts in double quotes
            const QList<QByteArray> fields = file.readLine().split(';');
            // Skips blank and cut-off lines. Only the second field is used, so a semicolon inside
            // a later quoted text does no harm. A line starting 1;"310";"Black" yields 310.
            if (fields.size() < 2)
                continue;
            QByteArray code = fields[1].trimmed();
            if (code.startsWith('"') && code.endsWith('"') && code.size() >= 2)
                code = code.mid(1, code.size() - 2);
            if (!code.isEmpty())
                codes.append(QString::fromUtf8(code));
        }
    }
    return codes;
}
} // namespace

LegendCodeMatcher::LegendCodeMatcher(const QStringList &codes)
{
    for (const QString &code : codes) {
        const QString key = normalized(code);
        // Codes that normalise to the same key are kept once, and the first in the list wins, so
        // the order of the catalogues decides which spelling is returned. keys_ and codes_ grow
        // together, and index_ holds the position shared by both.
        if (key.isEmpty() || index_.contains(key))
            continue;
        index_.insert(key, int(keys_.size()));
        keys_.append(key);
        codes_.append(code);
    }
}

const LegendCodeMatcher &LegendCodeMatcher::shipped()
{
    // Built on the first call and kept for the rest of the program, so the catalogues are read
    // once.
    static const LegendCodeMatcher matcher(shippedCodes());
    return matcher;
}

QString LegendCodeMatcher::normalized(const QString &text)
{
    QString result;
    result.reserve(text.size());
    // "b-52 00" becomes "B5200"; text made only of punctuation or spaces becomes empty, which the
    // callers treat as no code.
    for (const QChar c : text) {
        if (c.isLetterOrNumber())
            result.append(c.toUpper());
    }
    return result;
}

bool LegendCodeMatcher::looksLikeCode(const QString &text) const
{
    const QString key = normalized(text);
    // The limit applies to known codes as well. Within it, a key without digits passes only if it
    // is in the list, so ordinary short words are turned away.
    if (key.isEmpty() || key.size() > 6)
        return false;
    if (index_.contains(key))
        return true;
    return std::any_of(key.cbegin(), key.cend(), [](QChar c) { return c.isDigit(); });
}

LegendCodeMatcher::Match LegendCodeMatcher::match(const QString &text) const
{
    Match result;
    const QString key = normalized(text);
    if (key.isEmpty())
        return result;
    if (index_.contains(key)) {
        result.kind = Kind::exact;
        result.code = codes_[index_.value(key)];
        return result;
    }
    // Nearest codes: at most one real edit away, or any number of confusable swaps.
    std::vector<std::pair<int, int>> near; // distance, catalogue position
    QList<int> swapped;
    for (int i = 0; i < keys_.size(); ++i) {
        const QString &code = keys_[i];
        // Two or more characters of difference in length cost at least 4, above the limit of 2
        // below, so skipping these codes loses no match and saves the table.
        if (qAbs(code.size() - key.size()) > 1)
            continue;
        if (onlyConfusable(key, code)) {
            swapped.append(i);
            // Stored as 0 however many swaps there are, so these codes sort ahead of those with a
            // real edit. "8OO" against "800" has two swaps, a distance of 2, but ranks first.
            near.emplace_back(0, i);
            continue;
        }
        const int d = distance(key, code);
        if (d <= 2)
            near.emplace_back(d, i);
    }
    // Only a single candidate is corrected outright, even if other codes are one edit away. "B1"
    // could be "61" or "81", since B pairs with both 6 and 8; with both in the list the result is
    // near and offers the two.
    if (swapped.size() == 1) {
        result.kind = Kind::corrected;
        result.code = codes_[swapped.front()];
        return result;
    }
    if (near.empty())
        return result;
    // Pairs sort by distance and then by position, so equal distances keep the catalogue order and
    // the cut at kMaxCandidates drops the least likely.
    std::sort(near.begin(), near.end());
    result.kind = Kind::near;
    for (const auto &[d, i] : near) {
        if (result.candidates.size() == kMaxCandidates)
            break;
        result.candidates.append(codes_[i]);
    }
    // near is not empty here, so there is a first candidate, and it doubles as the best guess.
    result.code = result.candidates.front();
    return result;
}

} // namespace mosalo::devserver
