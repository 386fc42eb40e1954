/*
 * Builds a one-line input between a search icon and a clear button, and keeps the button, the
 * placeholder and the colours in step with the text, the language and the theme. The line edit
 * itself holds the text; a change of it runs showClearButton, while typing is also passed on as a
 * signal. A click on the clear button only emits cleared, so the text stays until the owner calls
 * setText.
 */
#include "desktop/widgets/desktop_search_field.h"

#include "desktop/widgets/desktop_clear_button.h"
#include "styles/app_theme.h"
#include "styles/roles_of.h"
#include "widgets/icon.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>

namespace mosalo {

namespace {

constexpr int kSearchSideSpace = 10;
constexpr int kIconGap = 8;
constexpr int kClearSide = 20;

} // namespace

DesktopSearchField::DesktopSearchField(LocalizedText hint, int width, QWidget *parent)
    : DesktopFieldFrame(parent)
    , hint_(std::move(hint))
    , width_(width)
{
    setObjectName(QStringLiteral("desktopSearchField"));
    setFixedHeight(kHeight);
    if (width > 0)
        setFixedWidth(width);
    else
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::IBeamCursor);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kSearchSideSpace, 0, kSearchSideSpace - 4, 0);
    row->setSpacing(0);
    icon_ = new Icon(Icons::search, QColor(), kIconSize, this);
    icon_->setObjectName(QStringLiteral("searchIcon"));
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    row->addSpacing(kIconGap);
    auto *input = new QLineEdit(this);
    input->setObjectName(QStringLiteral("searchInput"));
    holdInput(input);
    row->addWidget(input, 1);
    // The close glyph that empties the search; shown only while there is text.
    clear_ = new DesktopClearButton(kClearSide, kClearIconSize, this);
    clear_->setObjectName(QStringLiteral("searchClear"));
    row->addWidget(clear_, 0, Qt::AlignVCenter);
    clear_->hide();

    // textEdited fires for the user's edits and textChanged also for setText(), so a text set by
    // code updates the clear button but is not announced as typing.
    connect(input, &QLineEdit::textEdited, this, &DesktopSearchField::textEdited);
    connect(input, &QLineEdit::textChanged, this, &DesktopSearchField::showClearButton);
    connect(input, &QLineEdit::returnPressed, input, [input] { input->clearFocus(); });
    connect(clear_, &QAbstractButton::clicked, this, &DesktopSearchField::cleared);
    // Both work on the input and the icon, so they come after these exist.
    retranslate();
    restyle();
}

void DesktopSearchField::setLeastWidth(int least)
{
    least_ = least;
    updateGeometry();
}

QSize DesktopSearchField::sizeHint() const
{
    return width_ > 0 ? QSize(width_, kHeight) : DesktopFieldFrame::sizeHint();
}

QSize DesktopSearchField::minimumSizeHint() const
{
    // Without a least width the frame's own minimum applies.
    return least_ > 0 ? QSize(least_, kHeight) : DesktopFieldFrame::minimumSizeHint();
}

void DesktopSearchField::setHint(LocalizedText hint)
{
    hint_ = std::move(hint);
    retranslate();
}

QString DesktopSearchField::hint() const
{
    return input()->placeholderText();
}

void DesktopSearchField::setText(const QString &text)
{
    // Setting an equal text would still move the cursor to the end, which would disturb a user
    // typing in a field that is kept equal to another.
    if (input()->text() != text)
        input()->setText(text);
}

QString DesktopSearchField::text() const
{
    return input()->text();
}

void DesktopSearchField::setClearButtonEnabled(bool enabled)
{
    clearEnabled_ = enabled;
    showClearButton();
}

bool DesktopSearchField::isClearButtonShown() const
{
    // isHidden() tells the button's own state, so the answer holds even before the window is
    // shown; isVisible() would be false then.
    return !clear_->isHidden();
}

void DesktopSearchField::showClearButton()
{
    clear_->setVisible(clearEnabled_ && !input()->text().isEmpty());
}

void DesktopSearchField::retranslate()
{
    input()->setPlaceholderText(hint_.text(this));
}

void DesktopSearchField::restyle()
{
    icon_->setColor(rolesOf(this).scheme.outline);
    styleInput();
    update();
}

void DesktopSearchField::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (isThemeChange(event))
        restyle();
    DesktopFieldFrame::changeEvent(event);
}

} // namespace mosalo
