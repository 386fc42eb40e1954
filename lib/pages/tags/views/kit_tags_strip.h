#pragma once

#include "models/tag.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace mosalo {
class Icon;
class TagAddChip;
class TagChip;
class TagsRepository;

// All of one kit's tags as regular chips, in the order of the account's tag list (ids of
// deleted tags show nothing), followed by an add chip, in lines that wrap. It follows the tags
// repository itself, so a renamed, recoloured or deleted tag shows at once; the kit's ids come
// from its owner, who passes them again when the kit changes. As a card (the kit page) it is an
// elevated rounded card with a tag icon before the chips; flat (the kit editor) it has only a
// little room above and below. The whole strip is one button that runs `open` (which opens the
// tags sheet); without `open` it does nothing.
class KitTagsStrip final : public QWidget {
    Q_OBJECT
public:
    // `tags` may be null: the strip then shows no tags.
    KitTagsStrip(TagsRepository *tags,
        QStringList tagIds,
        std::function<void()> open,
        bool card,
        QWidget *parent = nullptr);
    ~KitTagsStrip() override;

    void setTagIds(const QStringList &tagIds);
    [[nodiscard]] const QStringList &tagIds() const { return tagIds_; }
    // The kit's tags as shown, in the account's order.
    [[nodiscard]] const QList<Tag> &shownTags() const { return shown_; }
    [[nodiscard]] bool isCard() const { return card_; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override; // language and theme changes

private:
    void retranslate();
    // Shows the kit's tags from the repository's current list, reusing the chips on screen.
    void render();
    // Places the items in lines for `width` (moving them when `apply`); gives the height.
    int arrange(int width, bool apply) const;
    [[nodiscard]] QList<QWidget *> items() const;
    void activate();

    QPointer<TagsRepository> repository_;
    QStringList tagIds_;
    std::function<void()> open_;
    bool card_ = false;
    QList<Tag> shown_;
    Icon *tagIcon_ = nullptr;
    QList<TagChip *> chips_;
    TagAddChip *addChip_ = nullptr;
    bool hovered_ = false;
    bool pressed_ = false;
};

} // namespace mosalo
