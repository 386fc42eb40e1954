#include "models/photo_address.h"

#include <QHashFunctions>
#include <QLatin1String>
#include <QSet>

#include <algorithm>
#include <mutex>

namespace mosalo {

namespace {

// The folders are kept once each while there are few of them; past that an address keeps its
// own copy, so that text from outside cannot grow the set without bound.
constexpr qsizetype kMaxSharedFolders = 256;

QString sharedFolder(const QString &folder)
{
    static std::mutex mutex;
    static QSet<QString> folders;
    const std::lock_guard lock(mutex);
    if (const auto found = folders.constFind(folder); found != folders.cend())
        return *found;
    if (folders.size() < kMaxSharedFolders)
        folders.insert(folder);
    return folder;
}

bool isLatin1(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
}

} // namespace

PhotoAddress::PhotoAddress(const QString &text)
{
    const qsizetype nameStart = text.lastIndexOf(u'/') + 1;
    const QStringView name = QStringView(text).sliced(nameStart);
    if (!isLatin1(name)) {
        folder_ = text;
        return;
    }
    if (nameStart > 0)
        folder_ = sharedFolder(text.first(nameStart));
    name_ = name.toLatin1();
}

QString PhotoAddress::toString() const
{
    if (name_.isEmpty())
        return folder_;
    return folder_ + QLatin1String(name_);
}

std::string PhotoAddress::toStdString() const
{
    std::string text = folder_.toStdString();
    // Latin-1 in UTF-8: one byte below 0x80, two above.
    text.reserve(text.size() + static_cast<size_t>(name_.size()) * 2);
    for (const char c : name_) {
        const auto unit = static_cast<unsigned char>(c);
        if (unit < 0x80) {
            text.push_back(c);
        } else {
            text.push_back(static_cast<char>(0xC0 | unit >> 6));
            text.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
        }
    }
    return text;
}

bool operator==(const PhotoAddress &address, const QString &text)
{
    const QStringView view(text);
    return view.size() == address.folder_.size() + address.name_.size()
        && view.startsWith(address.folder_)
        && view.sliced(address.folder_.size()) == QLatin1String(address.name_);
}

size_t qHash(const PhotoAddress &address, size_t seed)
{
    return qHashMulti(seed, address.folder_, address.name_);
}

} // namespace mosalo
