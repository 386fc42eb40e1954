/*
 * Offers the language and theme choices as sheets of rows and gives back the one the user picks.
 * Each show() coroutine turns its options into rows, marks the current one, sets them in an
 * OptionsContent, and connects every row to close the sheet with its own value. It then waits in
 * showPickerSheet and passes the result on. The rows must be connected before that wait, because
 * nothing after it runs until the sheet is closed.
 */
#include "widgets/option_picker_sheets.h"

#include "l10n/app_localizations.h"
#include "styles/app_theme.h"
#include "widgets/icon.h"
#include "widgets/localized_label.h"
#include "widgets/picker_option_row.h"
#include "widgets/picker_sheet.h"

#include <QEvent>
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

// A heading (icon and title) over a divider and the rows, in the application roles.
class OptionsContent final : public QWidget {
public:
    // Takes over the rows: adding them to the layout of `list` makes them its children, so they
    // are deleted with the sheet's content.
    OptionsContent(char16_t icon, LocalizedText title, const QList<PickerOptionRow *> &rows)
    {
        useAppRoles(this);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        auto *heading = new QHBoxLayout;
        heading->setContentsMargins(20, 0, 20, 0);
        heading->setSpacing(10);
        // Made without a colour, as the divider below is made without a height; restyle() supplies
        // both at the end of the constructor, when both pointers are set.
        icon_ = new Icon(icon, QColor(), 24);
        heading->addWidget(icon_);
        auto *label = new LocalizedLabel(std::move(title));
        label->setObjectName(QStringLiteral("pickerSheetTitle"));
        const ThemeData &t = AppTheme::of(this).rolesFor(this);
        label->setFont(
            t.text.titleMedium.withSize(kHeadingSize).withWeight(QFont::DemiBold).font());
        heading->addWidget(label, 1);
        column->addLayout(heading);
        divider_ = new QFrame;
        divider_->setObjectName(QStringLiteral("pickerSheetDivider"));
        column->addWidget(divider_);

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
        // Each row counts with its gap of 2, so three rows of 50 ask for 156 and are all shown.
        // Ten such rows would make 520, which is cut to 420, and the list scrolls.
        int height = 0;
        for (PickerOptionRow *row : rows)
            height += row->sizeHint().height() + 2;
        scroll->setMinimumHeight(qMin(height, 420));
        column->addWidget(scroll, 1);
        restyle();
    }

protected:
    void changeEvent(QEvent *event) override
    {
        // The accent colour and the divider's thickness come from the theme, so they are read
        // again when it changes.
        if (isThemeChange(event))
            restyle();
        QWidget::changeEvent(event);
    }

private:
    void restyle()
    {
        const ThemeData &t = AppTheme::of(this).rolesFor(this);
        icon_->setColor(currencyAccentOf(t));
        divider_->setFixedHeight(t.dividerThickness);
    }

    Icon *icon_ = nullptr;
    QFrame *divider_ = nullptr;
};

// Makes a click on `row` close the sheet with `result`. The route is looked up from `content` at
// the click, since the content is not yet on a route when the rows are connected. T must be the
// type the sheet is awaited with: Navigator::push reads results by std::any_cast, which finds
// nothing under another type.
template <class T>
void closeWith(PickerOptionRow *row, QWidget *content, T result)
{
    QObject::connect(row, &QAbstractButton::clicked, content, [content, result] {
        RouteHandle<T>::of(content).close(result);
    });
}

} // namespace

const QList<LanguageOption> &languageOptions()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid. The order here is the order of the rows in the sheet.
    static const QList<LanguageOption> options {
        { std::nullopt, QStringLiteral("System Default"), QStringLiteral("System Default") },
        { QStringLiteral("en"), QStringLiteral("English"), QStringLiteral("English") },
        { QStringLiteral("de"), QStringLiteral("Deutsch"), QStringLiteral("German") },
        { QStringLiteral("fr"), QString::fromUtf8("Français"), QStringLiteral("French") },
        { QStringLiteral("nl"), QStringLiteral("Nederlands"), QStringLiteral("Dutch") },
        { QStringLiteral("es"), QString::fromUtf8("Español"), QStringLiteral("Spanish") },
        { QStringLiteral("uk"), QString::fromUtf8("Українська"), QStringLiteral("Ukrainian") },
    };
    return options;
}

namespace LanguagePickerBottomSheet {

// `currentCode` is a reference, but it is read only while the rows are built, before the coroutine
// first suspends, so the caller's value need not outlive the call.
QCoro::Task<std::optional<LanguageSelectionResult>> show(
    QWidget *caller, const std::optional<QString> &currentCode)
{
    QList<PickerOptionRow *> rows;
    QList<std::optional<QString>> codes;
    for (const LanguageOption &option : languageOptions()) {
        PickerOptionRow::Option row;
        row.label = option.ownName;
        // The English name is shown only where it adds something: "Deutsch" gets "German" below
        // it, while "English" and the automatic choice get nothing.
        row.subtitle
            = option.code && option.englishName != option.ownName ? option.englishName : QString();
        row.tag = option.code ? QString() : kAutoTag;
        // Two empty optionals compare equal, so no current code selects the automatic row. A code
        // that is not in the list selects no row.
        row.selected = option.code == currentCode;
        auto *view = new PickerOptionRow(row);
        view->setObjectName(
            QStringLiteral("languageOption_") + option.code.value_or(QStringLiteral("auto")));
        rows << view;
        codes << option.code;
    }
    auto *content = new OptionsContent(Icons::language, kLanguageTitle, rows);
    content->setObjectName(QStringLiteral("languageSheet"));
    // A second loop, because the content that the handlers look up exists only once all rows are
    // made. `codes` was filled in step with `rows`, so index i means the same option in both.
    for (qsizetype i = 0; i < rows.size(); ++i)
        closeWith(rows[i], content, LanguageSelectionResult { codes[i] });
    co_return co_await showPickerSheet<LanguageSelectionResult>(
        caller, content, QStringLiteral("Language Picker"));
}

} // namespace LanguagePickerBottomSheet

namespace ThemePickerBottomSheet {

QCoro::Task<std::optional<ThemeMode>> show(QWidget *caller, ThemeMode current)
{
    struct Entry {
        ThemeMode mode;
        LocalizedText label;
        char16_t icon;
    };
    // The labels are members of the catalogue rather than strings, so they follow its language,
    // unlike the fixed names in the language sheet.
    const QList<Entry> entries {
        { ThemeMode::system, &AppLocalizations::themeSystem, Icons::brightnessAuto },
        { ThemeMode::light, &AppLocalizations::themeLight, Icons::lightMode },
        { ThemeMode::dark, &AppLocalizations::themeDark, Icons::darkMode }
    };
    QList<PickerOptionRow *> rows;
    for (const Entry &entry : entries) {
        PickerOptionRow::Option row;
        row.label = entry.label;
        row.icon = entry.icon;
        row.tag = entry.mode == ThemeMode::system ? kAutoTag : QString();
        row.selected = entry.mode == current;
        auto *view = new PickerOptionRow(row);
        view->setObjectName(QStringLiteral("themeOption_") + toStoredName(entry.mode));
        rows << view;
    }
    auto *content = new OptionsContent(Icons::palette, &AppLocalizations::theme, rows);
    content->setObjectName(QStringLiteral("themeSheet"));
    // One row was made for each entry in order, so entries[i] is the mode that row i stands for.
    for (qsizetype i = 0; i < rows.size(); ++i)
        closeWith(rows[i], content, entries[i].mode);
    co_return co_await showPickerSheet<ThemeMode>(caller, content, QStringLiteral("Theme Picker"));
}

} // namespace ThemePickerBottomSheet

} // namespace mosalo
