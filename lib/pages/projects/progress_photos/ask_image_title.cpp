/*
 * Asks for a photo title in a small dialog and hands the text back through the dialog's route.
 * Both public questions go through askTitle and differ in heading, starting text and route name.
 * The awaiting caller gets an optional, where an empty text is still an answer and none means the
 * dialog was left. The title proposed for a new photo is worked out separately, from the file's
 * date.
 */
#include "pages/projects/progress_photos/ask_image_title.h"

#include "l10n/date_labels.h"
#include "l10n/localized_text.h"
#include "l10n/texts/projects_texts.h"
#include "styles/app_theme.h"
#include "widgets/message_dialog.h"
#include "widgets/navigator.h"

#include <QDate>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace mosalo {

namespace {

constexpr int kWidth = 360;
constexpr QSize kMaxSize { 480, 320 };

// The dialog's body: the heading, the title field and OK. OK and Return close its route with
// the field's text; the route's Escape and outside click close it without one.
class ImageTitleDialog final : public QWidget {
public:
    ImageTitleDialog(const LocalizedText &heading, const QString &text)
    {
        setObjectName(QStringLiteral("imageTitleDialog"));
        setMinimumWidth(kWidth);
        const ThemeData &t = AppTheme::of(this).app();
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(24, 24, 16, 12);
        column->setSpacing(20);
        column->addWidget(makeDialogTitle(heading, QStringLiteral("imageTitleHeading"), t));

        field_ = new QLineEdit(text);
        field_->setObjectName(QStringLiteral("imageTitleField"));
        column->addWidget(field_);

        ok_ = new QPushButton;
        ok_->setObjectName(QStringLiteral("imageTitleOk"));
        ok_->setFlat(true);
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(ok_);
        column->addLayout(row);

        connect(ok_, &QPushButton::clicked, this, [this] { finish(); });
        connect(field_, &QLineEdit::returnPressed, this, [this] { finish(); });
        // Has to come after the field and the button exist, since it writes to both.
        retranslate();
    }

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange)
            retranslate();
        QWidget::changeEvent(event);
    }

private:
    // Renews the placeholder and the button label only, so what the person has typed survives a
    // change of language.
    void retranslate()
    {
        const ProjectsTexts &l10n = ProjectsTexts::of(this);
        field_->setPlaceholderText(l10n.imageTitle());
        ok_->setText(l10n.ok());
    }

    // The text is passed on as typed, neither trimmed nor checked for being empty.
    void finish() { RouteHandle<QString>::of(this).close(field_->text()); }

    QLineEdit *field_ = nullptr;
    QPushButton *ok_ = nullptr;
};

QCoro::Task<std::optional<QString>> askTitle(
    QWidget *context, LocalizedText heading, QString text, QString routeName)
{
    Navigator *navigator = context ? Navigator::of(context) : nullptr;
    if (!navigator)
        co_return std::nullopt;
    // Created only once a navigator is known, because the body has no parent until its route takes
    // it.
    auto *body = new ImageTitleDialog(heading, text);
    auto asking = navigator->push(
        RouteHandle<QString>(makeDialogRoute(context, body, std::move(routeName), kMaxSize)));
    // Suspends until the route closes; the optional it gives is the caller's answer.
    co_return co_await std::move(asking);
}

} // namespace

QCoro::Task<std::optional<QString>> askImageTitle(QWidget *context, QString proposedTitle)
{
    return askTitle(context,
        LocalizedText(&ProjectsTexts::enterImageTitle),
        std::move(proposedTitle),
        QStringLiteral("Image Title Dialog"));
}

QCoro::Task<std::optional<QString>> askEditedImageTitle(QWidget *context, QString currentTitle)
{
    return askTitle(context,
        LocalizedText(&ProjectsTexts::editImageTitle),
        std::move(currentTitle),
        QStringLiteral("Edit Image Title Dialog"));
}

QString proposedPhotoTitle(const AppLocalizations &messages, const QString &file)
{
    const QDateTime changed = QFileInfo(file).lastModified();
    // A missing file, for example, has no valid modification time, so the label falls back to the
    // current date.
    return longDateLabel(messages, changed.isValid() ? changed.date() : QDate::currentDate());
}

} // namespace mosalo
