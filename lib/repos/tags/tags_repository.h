#pragma once

#include "models/tag.h"
#include "utils/replaying_value.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace mosalo {

// The account's tags in the order of their positions, and the changes the tag editors make to
// them. The list is published on tagsStream(), which starts empty and replays its latest list;
// lookups read that list. It never touches kits: a kit keeps the ids of its tags itself.
class TagsRepository : public QObject {
    Q_OBJECT
public:
    explicit TagsRepository(QObject *parent = nullptr);

    // Connect to changed(), then read value().
    [[nodiscard]] ReplayingValue<QList<Tag>> &tagsStream() { return tags_; }
    [[nodiscard]] const QList<Tag> &currentTags() const { return tags_.value(); }

    [[nodiscard]] std::optional<Tag> tagById(const QString &id) const;
    // Compared case-insensitively; the caller passes a normalised label.
    [[nodiscard]] std::optional<Tag> tagByLabel(const QString &label) const;

    // The new tag, or the existing one with that label; none when the label is not valid.
    virtual QCoro::Task<std::optional<Tag>> createTag(QString label, TagColor color) = 0;
    // True when the tag holds the given values afterwards; false when the change was refused.
    virtual QCoro::Task<bool> updateTag(Tag tag) = 0;
    virtual QCoro::Task<> deleteTag(QString id) = 0;
    virtual QCoro::Task<> reorderTags(QStringList orderedIds) = 0;

    // Ends the stream: nothing is published afterwards. Safe to call more than once.
    virtual void close();
    [[nodiscard]] bool isClosed() const { return tags_.isClosed(); }

protected:
    // Publishes `tags` unless the repository was closed.
    void onTags(QList<Tag> tags);

private:
    ReplayingValue<QList<Tag>> tags_;
};

} // namespace mosalo
