/*
 * Turns an RSS update feed into a list of releases and picks the one to offer for a platform and a
 * running version. readAppcast() streams the document from root to channel to item; each item is
 * first gathered as raw strings and then checked by itemFrom(). A fault of the whole document
 * throws AppcastError, while an unusable item is logged and left out. bestUpdate() relies on
 * compareVersions() twice, to rank the items and to test the winner against the running version.
 */
#include "appcast.h"

#include "utils/logger.h"

#include <QXmlStreamReader>

#include <algorithm>

namespace mosalo {

namespace {

// The namespace of the release attributes, matched by its address whatever the prefix.
constexpr auto kReleaseNamespace
    = QLatin1StringView("http://www.andymatuschak.org/xml-namespaces/sparkle");
// The platform of an item that names none.
constexpr auto kDefaultOs = QLatin1StringView("macos");
// Bounds on the work one feed may cause.
constexpr qsizetype kMaxDocumentBytes = 4 * 1024 * 1024;
constexpr int kMaxItems = 1000;

[[noreturn]] void refuse(const QString &reason)
{
    throw AppcastError(reason.toStdString());
}

// What one <item> gave before it is checked.
struct RawItem {
    // Values from child elements and from the enclosure are kept apart, so that itemFrom() can
    // prefer the enclosure's whatever order they come in.
    QString elementVersion;
    QString elementDisplayVersion;
    bool hasEnclosure = false;
    QString url;
    QString enclosureVersion;
    QString enclosureDisplayVersion;
    QString length;
    QString edSignature;
    QString os;
};

bool isReleaseElement(const QXmlStreamReader &xml, QLatin1StringView name)
{
    return xml.namespaceUri() == kReleaseNamespace && xml.name() == name;
}

QString releaseAttribute(const QXmlStreamAttributes &attributes, QLatin1StringView name)
{
    return attributes.value(kReleaseNamespace, name).toString().trimmed();
}

// Reads the children of the <item> the reader stands on, up to its end tag.
RawItem readItemElement(QXmlStreamReader &xml)
{
    RawItem item;
    while (xml.readNextStartElement()) {
        // The first enclosure counts; a further one falls through to the last branch and is
        // skipped.
        if (xml.namespaceUri().isEmpty() && xml.name() == u"enclosure" && !item.hasEnclosure) {
            const QXmlStreamAttributes attributes = xml.attributes();
            item.hasEnclosure = true;
            item.url = attributes.value(QLatin1StringView("url")).toString().trimmed();
            item.length = attributes.value(QLatin1StringView("length")).toString().trimmed();
            item.enclosureVersion = releaseAttribute(attributes, QLatin1StringView("version"));
            item.enclosureDisplayVersion
                = releaseAttribute(attributes, QLatin1StringView("shortVersionString"));
            item.edSignature = releaseAttribute(attributes, QLatin1StringView("edSignature"));
            item.os = releaseAttribute(attributes, QLatin1StringView("os"));
            // Each branch must read up to the end tag of its element, or the next
            // readNextStartElement() would descend into it instead of moving to its sibling.
            xml.skipCurrentElement();
        } else if (isReleaseElement(xml, QLatin1StringView("version"))) {
            item.elementVersion
                = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        } else if (isReleaseElement(xml, QLatin1StringView("shortVersionString"))) {
            item.elementDisplayVersion
                = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        } else {
            xml.skipCurrentElement();
        }
    }
    return item;
}

// The archive's address: relative to the feed's, spaces written as %20, http or https only.
std::optional<QUrl> archiveUrlOf(const QString &text, const QUrl &feedUrl)
{
    QString escaped = text;
    // Strict mode rejects a raw space, so it is escaped before parsing. With a feed at
    // /app/feed.xml, "App 2.zip" resolves to /app/App%202.zip.
    escaped.replace(u' ', QStringLiteral("%20"));
    const QUrl reference(escaped, QUrl::StrictMode);
    if (escaped.isEmpty() || !reference.isValid())
        return std::nullopt;
    const QUrl url = feedUrl.resolved(reference);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        return std::nullopt;
    return url;
}

std::optional<AppcastItem> itemFrom(const RawItem &raw, const QUrl &feedUrl, int position)
{
    // Checked before the rest so that the later messages can name the version.
    const QString version
        = raw.enclosureVersion.isEmpty() ? raw.elementVersion : raw.enclosureVersion;
    if (version.isEmpty()) {
        logger().w(QStringLiteral("Update feed item %1 left out: it has no version").arg(position));
        return std::nullopt;
    }
    if (!raw.hasEnclosure) {
        logger().w(QStringLiteral("Update feed item %1 (version %2) left out: it has no archive")
                       .arg(position)
                       .arg(version));
        return std::nullopt;
    }
    const std::optional<QUrl> url = archiveUrlOf(raw.url, feedUrl);
    if (!url) {
        // Version and address go in through one arg() call; with chained calls, a "%3" inside the
        // version would be taken for a placeholder.
        logger().w(QStringLiteral(
            "Update feed item %1 (version %2) left out: its archive address is not http or "
            "https: %3")
                       .arg(position)
                       .arg(version, raw.url));
        return std::nullopt;
    }
    // The length is optional: a missing, malformed, overflowing or negative value does not drop
    // the item but becomes 0.
    bool isNumber = false;
    const qint64 length = raw.length.toLongLong(&isNumber);
    QString displayVersion = raw.enclosureDisplayVersion.isEmpty() ? raw.elementDisplayVersion
                                                                   : raw.enclosureDisplayVersion;
    return AppcastItem {
        .version = version,
        .displayVersion = displayVersion.isEmpty() ? version : displayVersion,
        .archiveUrl = *url,
        .length = isNumber && length > 0 ? length : 0,
        .edSignature = raw.edSignature,
        .os = raw.os.isEmpty() ? QString(kDefaultOs) : raw.os,
    };
}

// Reads the children of the <channel> the reader stands on, adding its releases to `items`.
void readChannel(
    QXmlStreamReader &xml, const QUrl &feedUrl, int &itemCount, std::vector<AppcastItem> &items)
{
    while (xml.readNextStartElement()) {
        if (!xml.namespaceUri().isEmpty() || xml.name() != u"item") {
            xml.skipCurrentElement();
            continue;
        }
        // Counts the items that are left out as well, and across channels, since the caller passes
        // the same counter each time. The item after the 1000th refuses the whole feed.
        if (++itemCount > kMaxItems)
            refuse(QStringLiteral("The update feed has more than %1 items").arg(kMaxItems));
        const RawItem raw = readItemElement(xml);
        // The item may be only half read. The error stays set in the reader, and readAppcast()
        // throws for it.
        if (xml.hasError())
            return;
        if (std::optional<AppcastItem> item = itemFrom(raw, feedUrl, itemCount))
            items.push_back(std::move(*item));
    }
}

// Moves to the document's root element; refuses a document type that declares entities, whose
// expansion the feed never needs.
bool readToRootElement(QXmlStreamReader &xml)
{
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        // The document type comes before the root element, so entities are refused before any text
        // that uses them is read. A document type without entity declarations passes.
        case QXmlStreamReader::DTD:
            if (!xml.entityDeclarations().isEmpty())
                refuse(QStringLiteral("The update feed declares entities, which are not allowed"));
            break;
        case QXmlStreamReader::StartElement:
            return true;
        default:
            break;
        }
    }
    return false;
}

[[noreturn]] void refuseMalformed(const QXmlStreamReader &xml)
{
    refuse(QStringLiteral("The update feed is not well-formed XML (line %1, column %2): %3")
               .arg(xml.lineNumber())
               .arg(xml.columnNumber())
               .arg(xml.errorString()));
}

} // namespace

std::vector<AppcastItem> readAppcast(const QByteArray &document, const QUrl &feedUrl)
{
    if (document.size() > kMaxDocumentBytes)
        refuse(QStringLiteral("The update feed is larger than %1 MB")
                   .arg(kMaxDocumentBytes / (1024 * 1024)));
    if (document.trimmed().isEmpty())
        refuse(QStringLiteral("The update feed is empty"));
    QXmlStreamReader xml(document);
    if (!readToRootElement(xml))
        refuseMalformed(xml);
    if (!xml.namespaceUri().isEmpty() || xml.name() != u"rss")
        refuse(QStringLiteral("The update feed is not an RSS feed (its root element is <%1>)")
                   .arg(xml.qualifiedName()));

    std::vector<AppcastItem> items;
    int itemCount = 0;
    bool hasChannel = false;
    while (xml.readNextStartElement()) {
        if (xml.namespaceUri().isEmpty() && xml.name() == u"channel") {
            hasChannel = true;
            readChannel(xml, feedUrl, itemCount, items);
        } else {
            xml.skipCurrentElement();
        }
    }
    // Whatever follows the root element must be well-formed too.
    while (!xml.atEnd() && !xml.hasError())
        xml.readNext();
    // The reading loops merely stop at an XML error, so one met in any of them is raised here.
    // Throwing drops the items gathered so far: a truncated feed gives an error and not a partial
    // list.
    if (xml.hasError())
        refuseMalformed(xml);
    if (!hasChannel)
        refuse(QStringLiteral("The update feed is an RSS document without a channel"));
    return items;
}

namespace {

enum class PartKind { number, text, separator };

// Holds views into the version string that was split, so that string has to outlive the parts.
struct VersionPart {
    PartKind kind = PartKind::text;
    // A number's digits without leading zeros, so that any length compares without overflow.
    QStringView text;
};

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

PartKind kindOf(QChar c)
{
    if (isAsciiDigit(c))
        return PartKind::number;
    // To Qt, symbols such as "+" are not punctuation, so they count as text.
    if (c.isSpace() || c.isPunct())
        return PartKind::separator;
    return PartKind::text;
}

// The parts of a version: runs of digits, runs of other text, and every separator on its own.
// Anything from a "-" on (past the first character) is a suffix that does not count.
std::vector<VersionPart> splitVersion(QStringView version)
{
    // Searching from index 1 keeps a leading "-". "1.2-rc1" is cut to "1.2" and so compares equal
    // to it.
    if (const qsizetype dash = version.indexOf(u'-', 1); dash > 0)
        version = version.first(dash);
    std::vector<VersionPart> parts;
    qsizetype start = 0;
    while (start < version.size()) {
        // "1.05b2" gives 1, ".", 5, "b" and 2. Two periods in a row give two parts, and "00" keeps
        // one zero, so a number is never empty.
        const PartKind kind = kindOf(version[start]);
        qsizetype end = start + 1;
        if (kind != PartKind::separator) {
            while (end < version.size() && kindOf(version[end]) == kind)
                ++end;
        }
        QStringView text = version.sliced(start, end - start);
        if (kind == PartKind::number) {
            while (text.size() > 1 && text.front() == u'0')
                text = text.sliced(1);
        }
        parts.push_back({ kind, text });
        start = end;
    }
    return parts;
}

bool isPeriod(const VersionPart &part)
{
    return part.kind == PartKind::separator && part.text == u".";
}

qsizetype leadingNumbersAndPeriods(const std::vector<VersionPart> &parts)
{
    const auto end = std::find_if(parts.begin(), parts.end(), [](const VersionPart &part) {
        return part.kind != PartKind::number && !isPeriod(part);
    });
    return end - parts.begin();
}

// Pads the shorter leading run of numbers and periods with zeros and periods shaped like the
// longer one, so that "1.0" and "1.0.0" become the same.
void balance(std::vector<VersionPart> &a, std::vector<VersionPart> &b)
{
    // The padding goes in right after the leading run and before any suffix. For "1.0b1" against
    // "1.0.0" the runs have 3 and 5 parts, so "." and "0" are inserted at index 3 and the first
    // becomes "1.0.0b1", which then ranks as a pre-release. Runs of equal length get no padding.
    const qsizetype countA = leadingNumbersAndPeriods(a);
    const qsizetype countB = leadingNumbersAndPeriods(b);
    std::vector<VersionPart> &shorter = countA < countB ? a : b;
    const std::vector<VersionPart> &longer = countA < countB ? b : a;
    const qsizetype from = std::min(countA, countB);
    const qsizetype to = std::max(countA, countB);
    std::vector<VersionPart> padding;
    for (qsizetype at = from; at < to; ++at) {
        padding.push_back(longer[at].kind == PartKind::number
                ? VersionPart { PartKind::number, u"0" }
                : VersionPart { PartKind::separator, u"." });
    }
    shorter.insert(shorter.begin() + from, padding.begin(), padding.end());
}

int sign(int value)
{
    return (value > 0) - (value < 0);
}

// Between parts of different kinds a number wins over anything, and a separator over text.
int kindRank(PartKind kind)
{
    switch (kind) {
    case PartKind::text:
        return 0;
    case PartKind::separator:
        return 1;
    case PartKind::number:
        return 2;
    }
    return 0;
}

int compareParts(const VersionPart &a, const VersionPart &b)
{
    if (a.kind != b.kind)
        return sign(kindRank(a.kind) - kindRank(b.kind));
    switch (a.kind) {
    case PartKind::number:
        // Leading zeros are gone, so more digits mean a larger number: 10 beats 9. At equal
        // length, text order is the same as numeric order.
        if (a.text.size() != b.text.size())
            return a.text.size() < b.text.size() ? -1 : 1;
        return sign(a.text.compare(b.text));
    case PartKind::text:
        return sign(a.text.compare(b.text, Qt::CaseSensitive));
    case PartKind::separator:
        // Which separator it is does not matter: "1.0b.2" and "1.0b_2" compare equal.
        return 0;
    }
    return 0;
}

bool hasDigit(const QString &version)
{
    return std::any_of(version.begin(), version.end(), isAsciiDigit);
}

} // namespace

// Gives 1 when a is newer, -1 when b is newer and 0 when they rank the same; the first differing
// part decides.
int compareVersions(const QString &a, const QString &b)
{
    std::vector<VersionPart> partsA = splitVersion(a);
    std::vector<VersionPart> partsB = splitVersion(b);
    balance(partsA, partsB);
    const std::size_t common = std::min(partsA.size(), partsB.size());
    for (std::size_t at = 0; at < common; ++at) {
        if (const int order = compareParts(partsA[at], partsB[at]); order != 0)
            return order;
    }
    if (partsA.size() == partsB.size())
        return 0;
    // Equal as far as the shorter goes: text after it marks a pre-release of the shorter
    // ("1.0b1" before "1.0"); anything else makes the longer newer ("1.0.1" after "1.0").
    const bool aIsLonger = partsA.size() > partsB.size();
    // "1.0b1" is newer than "1.0b", since a number follows. Differences within the leading numbers
    // are settled in the loop above, because balance() has already made "1.0" into "1.0.0" when it
    // meets "1.0.1".
    const VersionPart &next = aIsLonger ? partsA[common] : partsB[common];
    const int longerOrder = next.kind == PartKind::text ? -1 : 1;
    return aIsLonger ? longerOrder : -longerOrder;
}

std::optional<AppcastItem> bestUpdate(
    const std::vector<AppcastItem> &items, const QString &platform, const QString &runningVersion)
{
    // A version such as "dev" would be padded to "0.0dev" against "1.0" and rank below it, so
    // ordinary releases would look like updates.
    if (!hasDigit(runningVersion)) {
        logger().w(QStringLiteral("No update chosen: the running version \"%1\" has no number")
                       .arg(runningVersion));
        return std::nullopt;
    }
    const AppcastItem *best = nullptr;
    for (const AppcastItem &item : items) {
        // An exact, case-sensitive match; items without a platform were already given the default
        // by itemFrom().
        if (item.os != platform)
            continue;
        if (!hasDigit(item.version)) {
            logger().w(QStringLiteral("Update feed item with version \"%1\" left out: the "
                                      "version has no number")
                           .arg(item.version));
            continue;
        }
        // Strictly newer, so of several equal versions the first in the feed is kept.
        if (!best || compareVersions(item.version, best->version) > 0)
            best = &item;
    }
    // An equal version is no update either: "2.0.0" is not offered to a running "2.0", and an
    // older release never is.
    if (!best || compareVersions(best->version, runningVersion) <= 0)
        return std::nullopt;
    return *best;
}

} // namespace mosalo
