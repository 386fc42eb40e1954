#include "desktop/widgets/desktop_editor_text_box.h"

#include "styles/app_theme.h"
#include "styles/roles_of.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace mosalo {

namespace {

constexpr int kSideSpace = 10;
constexpr int kPrefixGap = 4;

} // namespace

DesktopEditorTextBox::DesktopEditorTextBox(QLineEdit *input, QWidget *parent)
    : DesktopFieldFrame(parent)
{
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::IBeamCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kSideSpace, 0, kSideSpace, 0);
    row->setSpacing(kPrefixGap);
    prefix_ = new QLabel(this);
    prefix_->setObjectName(QStringLiteral("editorTextPrefix"));
    prefix_->hide();
    row->addWidget(prefix_, 0, Qt::AlignVCenter);
    holdInput(input);
    input->setMinimumWidth(0);
    input->show();
    row->addWidget(input, 1);
    restyle();
}

void DesktopEditorTextBox::setPrefix(const QString &prefix)
{
    prefix_->setText(prefix);
    prefix_->setVisible(!prefix.isEmpty());
}

QString DesktopEditorTextBox::prefix() const
{
    return prefix_->text();
}

void DesktopEditorTextBox::restyle()
{
    styleInput();
    const ThemeData &theme = rolesOf(this);
    // Its colour comes from the program's style sheet, by its object name: the application's
    // QLabel rule would win over a palette, and a style sheet of its own on every box would
    // cost each opening of a form.
    prefix_->setFont(theme.field.prefix.font());
    update();
}

void DesktopEditorTextBox::changeEvent(QEvent *event)
{
    if (isThemeChange(event))
        restyle();
    DesktopFieldFrame::changeEvent(event);
}

} // namespace mosalo
