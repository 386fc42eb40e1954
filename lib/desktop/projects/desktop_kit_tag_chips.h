#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace mosalo {
class DesktopTextLine;
class DesktopWrapLayout;
class PersonTagsScope;
class TagChip;

// One kit's tags as desktop chips that wrap onto further lines, 5 apart both ways, in the
// order of the account's tag list (ids of deleted tags show nothing), without remove buttons;
// a kit without known tags shows "Add tags" in the primary colour instead. For the kit
// editor's tags field (aligned to the start) and the inspector's tags row (to the end). A tag
// renamed or recoloured elsewhere shows its new look at once.
class DesktopKitTagChips final : public QWidget {
    Q_OBJECT
public:
    // `alignment`: Qt::AlignLeft or Qt::AlignRight (the start or the end of the line).
    DesktopKitTagChips(PersonTagsScope &tags, Qt::Alignment alignment, QWidget *parent = nullptr);
    ~DesktopKitTagChips() override;

    void setTagIds(QStringList ids);
    [[nodiscard]] const QStringList &tagIds() const { return ids_; }
    // The ids of the chips shown, in order.
    [[nodiscard]] QStringList shownTagIds() const;
    // "Add tags" while no chip shows, else empty.
    [[nodiscard]] QString addTagsText() const;

protected:
    void changeEvent(QEvent *event) override; // language and theme changes

private:
    void render();
    void retranslate();

    QPointer<PersonTagsScope> tags_;
    Qt::Alignment alignment_;
    QStringList ids_;
    QWidget *chipsBox_ = nullptr;
    DesktopWrapLayout *flow_ = nullptr;
    QList<TagChip *> chips_;
    DesktopTextLine *addTags_ = nullptr;
};

} // namespace mosalo
