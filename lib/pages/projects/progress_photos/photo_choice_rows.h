#pragma once

#include "l10n/localized_text.h"
#include "l10n/texts/projects_texts.h"
#include "styles/app_theme.h"
#include "widgets/icon.h"
#include "widgets/route.h"

#include <QEvent>
#include <QList>
#include <QMargins>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <utility>

namespace mosalo {

// A column of flat rows, each a glyph and a text, that closes the route it is shown in with the
// chosen row's value: the content of the small menus and sheets of the photo pages. It only
// offers the choices; what a choice does is up to whoever opened the route.
template <typename Choice>
class PhotoChoiceRows final : public QWidget {
public:
    struct Row {
        QString objectName;
        char16_t glyph = 0;
        LocalizedText text;
        Choice choice {};
        // Drawn in the error colour (a choice that destroys something), not the text colour.
        bool destructive = false;
    };
    struct Look {
        QMargins margins;
        int rowHeight = 0;
        int iconSize = 0;
    };

    PhotoChoiceRows(const QString &objectName, Look look, QList<Row> rows)
        : rows_(std::move(rows))
        , iconSize_(look.iconSize)
    {
        setObjectName(objectName);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(look.margins);
        column->setSpacing(0);
        for (const Row &row : std::as_const(rows_)) {
            auto *button = new QPushButton;
            button->setObjectName(row.objectName);
            button->setFlat(true);
            button->setMinimumHeight(look.rowHeight);
            button->setIconSize(QSize(look.iconSize, look.iconSize));
            column->addWidget(button);
            connect(button, &QPushButton::clicked, this, [this, choice = row.choice] {
                RouteHandle<Choice>::of(this).close(choice);
            });
            buttons_.append(button);
        }
        restyle();
        retranslate();
    }

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange)
            retranslate();
        if (isThemeChange(event))
            restyle();
        QWidget::changeEvent(event);
    }

private:
    void restyle()
    {
        const ThemeData &t = AppTheme::of(this).app();
        // Left-aligned rows in their colour.
        const QString style = QStringLiteral("text-align: left; padding: 0 16px; color: %1;");
        for (qsizetype i = 0; i < rows_.size(); ++i) {
            const QColor color = rows_.at(i).destructive ? t.scheme.error : t.scheme.onSurface;
            buttons_.at(i)->setIcon(Icon::icon(rows_.at(i).glyph, color, iconSize_));
            buttons_.at(i)->setStyleSheet(style.arg(color.name()));
        }
    }

    void retranslate()
    {
        const ProjectsTexts &l10n = ProjectsTexts::of(this);
        for (qsizetype i = 0; i < rows_.size(); ++i)
            buttons_.at(i)->setText(rows_.at(i).text(l10n));
    }

    QList<Row> rows_;
    QList<QPushButton *> buttons_;
    int iconSize_ = 0;
};

} // namespace mosalo
