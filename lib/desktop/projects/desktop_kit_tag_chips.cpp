#include "desktop/projects/desktop_kit_tag_chips.h"

#include "desktop/widgets/desktop_wrap_layout.h"
#include "l10n/app_localizations.h"
#include "pages/tags/person_tags_scope.h"
#include "pages/tags/views/tag_chip.h"
#include "styles/app_theme.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QVBoxLayout>

namespace mosalo {

namespace {
constexpr int kChipSpacing = 5;
} // namespace

// "Add tags" in the small body style at medium weight, in the primary colour.
class DesktopKitTagChips::AddTagsText final : public QWidget {
public:
    explicit AddTagsText(Qt::Alignment alignment, QWidget *parent)
        : QWidget(parent)
        , alignment_(alignment)
    {
        setObjectName(QStringLiteral("addTagsText"));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    void setText(const QString &text)
    {
        if (text == text_)
            return;
        text_ = text;
        setAccessibleName(text);
        updateGeometry();
        update();
    }
    [[nodiscard]] const QString &text() const { return text_; }

    [[nodiscard]] QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return { metrics.horizontalAdvance(text_) + 1, metrics.height() };
    }

    void refreshFont()
    {
        setFont(AppTheme::of(this).rolesFor(this).text.bodySmall.withWeight(QFont::Medium).font());
        updateGeometry();
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(AppTheme::of(this).rolesFor(this).scheme.primary);
        const Qt::Alignment horizontal
            = alignment_ & Qt::AlignRight ? Qt::AlignRight : Qt::AlignLeft;
        painter.drawText(rect(),
            horizontal | Qt::AlignVCenter | Qt::TextSingleLine,
            fontMetrics().elidedText(text_, Qt::ElideRight, width()));
    }

private:
    Qt::Alignment alignment_;
    QString text_;
};

DesktopKitTagChips::DesktopKitTagChips(
    PersonTagsScope &tags, Qt::Alignment alignment, QWidget *parent)
    : QWidget(parent)
    , tags_(&tags)
    , alignment_(alignment & Qt::AlignRight ? Qt::AlignRight : Qt::AlignLeft)
{
    setObjectName(QStringLiteral("desktopKitTagChips"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    chipsBox_ = new QWidget(this);
    flow_ = new DesktopWrapLayout(kChipSpacing, kChipSpacing, chipsBox_);
    flow_->setAlignment(alignment_);
    column->addWidget(chipsBox_);
    addTags_ = new AddTagsText(alignment_, this);
    column->addWidget(addTags_);
    addTags_->refreshFont();
    connect(&tags, &PersonTagsScope::tagsChanged, this, &DesktopKitTagChips::render);
    retranslate();
    render();
}

DesktopKitTagChips::~DesktopKitTagChips() = default;

void DesktopKitTagChips::setTagIds(QStringList ids)
{
    if (ids == ids_)
        return;
    ids_ = std::move(ids);
    render();
}

QStringList DesktopKitTagChips::shownTagIds() const
{
    QStringList ids;
    for (const TagChip *chip : chips_)
        ids.append(chip->tag().id);
    return ids;
}

QString DesktopKitTagChips::addTagsText() const
{
    return addTags_->isHidden() ? QString() : addTags_->text();
}

void DesktopKitTagChips::render()
{
    const QList<Tag> shown = tags_ ? kitTagsInOrder(tags_->tags(), ids_) : QList<Tag>();
    // Chips are reused in place: a renamed or recoloured tag repaints its chip.
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (i < chips_.size()) {
            chips_[i]->setTag(shown[i]);
        } else {
            auto *chip = new TagChip(shown[i], TagChipSize::desktop, {}, chipsBox_);
            flow_->addWidget(chip);
            chip->show();
            chips_.append(chip);
        }
    }
    while (chips_.size() > shown.size())
        delete chips_.takeLast();
    chipsBox_->setVisible(!shown.isEmpty());
    addTags_->setVisible(shown.isEmpty());
    flow_->invalidate();
    updateGeometry();
}

void DesktopKitTagChips::retranslate()
{
    addTags_->setText(AppLocalizations::of(this).tagsAddTags());
}

void DesktopKitTagChips::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (isThemeChange(event))
        addTags_->refreshFont();
    QWidget::changeEvent(event);
}

} // namespace mosalo
