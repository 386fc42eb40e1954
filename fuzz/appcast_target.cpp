#include "fuzz_support.h"

#include "platform/updater/appcast.h"

#include <QUrl>

#include <string>
#include <vector>

namespace mosalo {

namespace {

const QUrl kFeedUrl(QStringLiteral("https://updates.example.com/desktop/linux/appcast.xml"));

int sign(int value)
{
    return (value > 0) - (value < 0);
}

// The comparator orders like an order: every version equals itself, and swapping two versions
// swaps the answer.
void checkComparison(const QString &a, const QString &b)
{
    if (compareVersions(a, a) != 0)
        fuzz::fail("A version does not equal itself: " + a.toStdString());
    if (sign(compareVersions(a, b)) != -sign(compareVersions(b, a)))
        fuzz::fail("Versions compare differently when swapped: " + a.toStdString() + " and "
            + b.toStdString());
}

// Every release read is one that may be offered: a version, an http or https archive, a size
// that is not negative and a platform.
void checkItem(const AppcastItem &item)
{
    const QString scheme = item.archiveUrl.scheme().toLower();
    if (item.version.isEmpty() || item.displayVersion.isEmpty() || item.os.isEmpty())
        fuzz::fail("A release was read without a version or platform");
    if (!item.archiveUrl.isValid() || (scheme != u"http" && scheme != u"https"))
        fuzz::fail("A release was read with an archive address that is not http or https: "
            + item.archiveUrl.toString().toStdString());
    if (item.length < 0)
        fuzz::fail("A release was read with a negative size");
}

} // namespace

int fuzzAppcast(const std::uint8_t *data, std::size_t size)
{
    const QByteArray document(reinterpret_cast<const char *>(data), qsizetype(size));
    // The input's two halves as version texts, whatever the feed reader makes of it.
    const QString text = QString::fromUtf8(document);
    checkComparison(text.left(text.size() / 2), text.mid(text.size() / 2));

    std::vector<AppcastItem> items;
    try {
        items = readAppcast(document, kFeedUrl);
    } catch (const AppcastError &) {
        return 0;
    }
    for (const AppcastItem &item : items)
        checkItem(item);
    for (std::size_t at = 1; at < items.size() && at < 50; ++at)
        checkComparison(items[at - 1].version, items[at].version);
    const std::optional<AppcastItem> best
        = bestUpdate(items, QStringLiteral("linux"), QStringLiteral("1.0"));
    if (best && compareVersions(best->version, QStringLiteral("1.0")) <= 0)
        fuzz::fail("An update was chosen that is not newer: " + best->version.toStdString());
    return 0;
}

} // namespace mosalo
