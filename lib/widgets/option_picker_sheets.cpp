#include "widgets/option_picker_sheets.h"

#include "styles/theme_style_sheet.h"
#include "widgets/icon.h"
#include "widgets/picker_option_row.h"
#include "widgets/picker_sheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace mosalo {

namespace {

// The fixed texts of these sheets: the language sheet is read by people who cannot read the
// current language, and the automatic option's tag stays short in every language.
const QString kLanguageTitle = QStringLiteral("Language");
const QString kAutoTag = QStringLiteral("Auto");
constexpr int kHeadingSize = 18;

// A heading (icon and title) over a divider and the rows; a click on a row closes the sheet
// with that row's result.
QWidget *optionsContent(const AppTheme &theme, char16_t icon, const QString &title,
                        const QList<PickerOptionRow *> &rows, const QString &objectName)
{
    const ThemeData &t = theme.app();
    auto *content = new QWidget;
    content->setObjectName(objectName);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *heading = new QHBoxLayout;
    heading->setContentsMargins(20, 0, 20, 0);
    heading->setSpacing(10);
    heading->addWidget(new Icon(icon, currencyAccentOf(t), 24));
    auto *label = new QLabel(title);
    label->setObjectName(QStringLiteral("pickerSheetTitle"));
    label->setFont(t.text.titleMedium.withSize(kHeadingSize).withWeight(QFont::DemiBold).font());
    heading->addWidget(label, 1);
    column->addLayout(heading);
    auto *divider = new QFrame;
    divider->setFixedHeight(t.dividerThickness);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(t.divider)));
    column->addWidget(divider);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *list = new QWidget;
    auto *rowsLayout = new QVBoxLayout(list);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(2);
    for (PickerOptionRow *row : rows)
        rowsLayout->addWidget(row);
    scroll->setWidget(list);
    int height = 0;
    for (PickerOptionRow *row : rows)
        height += row->sizeHint().height() + 2;
    scroll->setMinimumHeight(qMin(height, 420));
    column->addWidget(scroll, 1);
    return content;
}

template <class T>
void closeWith(PickerOptionRow *row, QWidget *content, T result)
{
    QObject::connect(row, &QAbstractButton::clicked, content, [content, result] {
        if (Route *route = Route::of(content))
            route->close(result);
    });
}

} // namespace

const QList<LanguageOption> &languageOptions()
{
    static const QList<LanguageOption> options{
        {std::nullopt, QStringLiteral("System Default"), QStringLiteral("System Default")},
        {QStringLiteral("en"), QStringLiteral("English"), QStringLiteral("English")},
        {QStringLiteral("de"), QStringLiteral("Deutsch"), QStringLiteral("German")},
        {QStringLiteral("fr"), QString::fromUtf8("Français"), QStringLiteral("French")},
        {QStringLiteral("nl"), QStringLiteral("Nederlands"), QStringLiteral("Dutch")},
        {QStringLiteral("es"), QString::fromUtf8("Español"), QStringLiteral("Spanish")},
        {QStringLiteral("uk"), QString::fromUtf8("Українська"), QStringLiteral("Ukrainian")},
    };
    return options;
}

namespace LanguagePickerBottomSheet {

QCoro::Task<std::optional<LanguageSelectionResult>> show(QWidget *caller, const AppTheme &theme,
                                                         const std::optional<QString> &currentCode)
{
    QList<PickerOptionRow *> rows;
    QList<std::optional<QString>> codes;
    for (const LanguageOption &option : languageOptions()) {
        PickerOptionRow::Option row;
        row.label = option.ownName;
        row.subtitle = option.code && option.englishName != option.ownName ? option.englishName
                                                                           : QString();
        row.tag = option.code ? QString() : kAutoTag;
        row.selected = option.code == currentCode;
        auto *view = new PickerOptionRow(row, theme);
        view->setObjectName(QStringLiteral("languageOption_") + option.code.value_or(QStringLiteral("auto")));
        rows << view;
        codes << option.code;
    }
    QWidget *content = optionsContent(theme, Icons::language, kLanguageTitle, rows,
                                      QStringLiteral("languageSheet"));
    for (qsizetype i = 0; i < rows.size(); ++i)
        closeWith(rows[i], content, LanguageSelectionResult{codes[i]});
    co_return co_await showPickerSheet<LanguageSelectionResult>(caller, content, theme,
                                                                QStringLiteral("Language Picker"));
}

} // namespace LanguagePickerBottomSheet

namespace ThemePickerBottomSheet {

QCoro::Task<std::optional<ThemeMode>> show(QWidget *caller, const AppTheme &theme,
                                           const ThemePickerTexts &texts, ThemeMode current)
{
    struct Entry {
        ThemeMode mode;
        QString label;
        char16_t icon;
    };
    const QList<Entry> entries{{ThemeMode::system, texts.system, Icons::brightnessAuto},
                               {ThemeMode::light, texts.light, Icons::lightMode},
                               {ThemeMode::dark, texts.dark, Icons::darkMode}};
    QList<PickerOptionRow *> rows;
    for (const Entry &entry : entries) {
        PickerOptionRow::Option row;
        row.label = entry.label;
        row.icon = entry.icon;
        row.tag = entry.mode == ThemeMode::system ? kAutoTag : QString();
        row.selected = entry.mode == current;
        auto *view = new PickerOptionRow(row, theme);
        view->setObjectName(QStringLiteral("themeOption_") + toStoredName(entry.mode));
        rows << view;
    }
    QWidget *content = optionsContent(theme, Icons::palette, texts.title, rows,
                                      QStringLiteral("themeSheet"));
    for (qsizetype i = 0; i < rows.size(); ++i)
        closeWith(rows[i], content, entries[i].mode);
    co_return co_await showPickerSheet<ThemeMode>(caller, content, theme,
                                                  QStringLiteral("Theme Picker"));
}

} // namespace ThemePickerBottomSheet

} // namespace mosalo
