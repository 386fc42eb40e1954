/*
 * Shows one colour's stock controls and the kits that need it, drawn from a ColorDetailsCubit.
 * User input goes to the cubit, its stateChanged signal calls render, and render writes back only
 * what differs, so typing and rendering do not disturb each other. The count is saved when a kit
 * is opened and when the page is destroyed, which means the cubit must still be open and alive at
 * that time. PageColorDetailsWithBloc owns both and takes them down in that order, and
 * pushPageColorDetails puts it on the caller's navigator.
 */
#include "pages/tab_colors/page_color_details.h"

#include "l10n/texts/tab_colors_texts.h"
#include "pages/projects/projects_api.h"
#include "pages/tab_colors/add_color_bottom_sheet.h"
#include "styles/app_theme.h"
#include "utils/color_text.h"
#include "utils/number_format.h"
#include "widgets/icon.h"
#include "widgets/localized_texts.h"
#include "widgets/navigator.h"
#include "widgets/photo_thumbnail.h"
#include "widgets/route.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <functional>

namespace mosalo {

namespace {

constexpr int kBarHeight = 56;
constexpr int kBarIconSize = 24;
constexpr int kControlsHeight = 120;
constexpr int kCoverWidth = 50;
constexpr int kCoverHeight = 40;
constexpr int kStepButtonSize = 40;
constexpr int kStockFieldWidth = 80;

// The order the drill type choice lists them in.
constexpr std::array kDrillTypeOrder { DrillType::Round,
    DrillType::Square,
    DrillType::Special,
    DrillType::CrystalSquare,
    DrillType::CrystalRound,
    DrillType::CrystalSpecial };

// Makes a square button as high as the bar, without an icon: restyle sets that from the theme. The
// button has no parent until a layout takes it.
QToolButton *barButton(const QString &name)
{
    auto *button = new QToolButton;
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIconSize(QSize(kBarIconSize, kBarIconSize));
    button->setFixedSize(kBarHeight, kBarHeight);
    return button;
}

QToolButton *stepButton(const QString &name, const QString &sign)
{
    auto *button = new QToolButton;
    button->setObjectName(name);
    button->setText(sign);
    button->setFixedSize(kStepButtonSize, kStepButtonSize);
    return button;
}

// The bags the kit needs of the colour: its first record of the colour, 0 without one.
double requiredBagsOf(const Project &kit, const QString &colorId)
{
    // The first match ends the search; further records of the same colour are not added up.
    for (const BagsRequiredRecord &record : kit->bagsRequired) {
        if (record.colorId == colorId)
            return record.bagsRequired;
    }
    return 0.0;
}

// One kit of the list: cover, name and the bags it needs of the colour; a click opens it.
class ColorKitRow final : public QWidget {
public:
    ColorKitRow(
        PhotoThumbnails &photos, const Project &kit, double bags, std::function<void()> open)
        : open_(std::move(open))
    {
        setObjectName(QStringLiteral("colorDetailsKitRow"));
        setCursor(Qt::PointingHandCursor);
        QWidget *cover = nullptr;
        const QString imageUrl = kit->imageUrl.value_or(QString());
        // A missing address and an empty one both lead to the placeholder, so PhotoThumbnail is
        // never made without an address.
        if (imageUrl.isEmpty()) {
            auto *placeholder = new QLabel;
            placeholder->setObjectName(QStringLiteral("colorDetailsKitNoCover"));
            placeholder->setAlignment(Qt::AlignCenter);
            placeholder->setPixmap(
                Icon::pixmap(Icons::image, QColor(Greys::grey400), kCoverHeight - 8));
            cover = placeholder;
        } else {
            PhotoThumbnail::Options options;
            options.width = kCoverWidth;
            options.height = kCoverHeight;
            cover = new PhotoThumbnail(photos, imageUrl, options);
        }
        cover->setFixedSize(kCoverWidth, kCoverHeight);
        name_ = new QLabel(kit->projectName.value_or(QString()));
        name_->setObjectName(QStringLiteral("colorDetailsKitName"));
        // Shows a project name that contains markup as typed; a label would otherwise detect rich
        // text and render it.
        name_->setTextFormat(Qt::PlainText);
        bags_ = new QLabel;
        bags_->setObjectName(QStringLiteral("colorDetailsKitBags"));
        // Kept as text so that a language change can rebuild the sentence without the kit.
        bagsText_ = formattedDouble(bags).value_or(QStringLiteral("0"));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(name_);
        texts->addWidget(bags_);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 8, 16, 8);
        row->setSpacing(16);
        row->addWidget(cover);
        row->addLayout(texts, 1);
        retranslate();
    }

    void retranslate() { bags_->setText(TabColorsTexts::of(this).requiredDrillBags(bagsText_)); }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // As with a button, the click counts only if the left button is released inside the row;
        // dragging out of it first cancels the click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            open_();
    }
    void changeEvent(QEvent *event) override
    {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::LanguageChange)
            retranslate();
    }

private:
    std::function<void()> open_;
    QLabel *name_ = nullptr;
    QLabel *bags_ = nullptr;
    QString bagsText_;
};

} // namespace

// Builds the widgets without texts, icons or fonts and connects them; restyle, retranslate and
// render at the end fill them in and need every widget to exist. The page keeps a reference to the
// cubit and uses it up to its destructor, so the cubit must outlive it.
PageColorDetails::PageColorDetails(
    ColorDetailsCubit &cubit, PageColorDetailsServices services, QWidget *parent)
    : QWidget(parent)
    , cubit_(cubit)
    , services_(services)
{
    setObjectName(QStringLiteral("pageColorDetails"));
    useAppRoles(this);
    setAutoFillBackground(true);

    back_ = barButton(QStringLiteral("colorDetailsBack"));
    title_ = new QLabel;
    title_->setObjectName(QStringLiteral("colorDetailsTitle"));
    // The title contains the colour's code, which for a custom colour is free text and must not be
    // read as markup.
    title_->setTextFormat(Qt::PlainText);
    edit_ = barButton(QStringLiteral("colorDetailsEdit"));
    // Only custom colours can be edited. Decided once, as the cubit keeps the same colour id for
    // its whole life.
    edit_->setVisible(isColorIdForCustomColor(cubit_.state().colorCodeItem.colorId));
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("colorDetailsBar"));
    bar->setFixedHeight(kBarHeight);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(0, 0, 0, 0);
    barRow->setSpacing(0);
    barRow->addWidget(back_);
    barRow->addWidget(title_, 1);
    barRow->addWidget(edit_);

    // The stock controls: the drill type, then the count between its step buttons.
    controls_ = new QWidget;
    controls_->setObjectName(QStringLiteral("colorDetailsStock"));
    controls_->setFixedHeight(kControlsHeight);
    drillTypeLabel_ = new QLabel;
    drillTypes_ = new QComboBox;
    drillTypes_->setObjectName(QStringLiteral("colorDetailsDrillType"));
    // The type itself is stored as the item's data, and the other methods go by that, never by the
    // item's position, so the order of the list can change freely. The empty titles are filled in
    // by retranslate.
    for (const DrillType type : kDrillTypeOrder)
        drillTypes_->addItem(QString(), static_cast<int>(type));
    auto *typeRow = new QHBoxLayout;
    typeRow->addStretch(1);
    typeRow->addWidget(drillTypeLabel_);
    typeRow->addWidget(drillTypes_);
    typeRow->addStretch(1);
    bagsLabel_ = new QLabel;
    bagsLabel_->setAlignment(Qt::AlignCenter);
    minus_ = stepButton(QStringLiteral("colorDetailsMinus"), QStringLiteral("\u2212"));
    plus_ = stepButton(QStringLiteral("colorDetailsPlus"), QStringLiteral("+"));
    stockField_ = new QLineEdit;
    stockField_->setObjectName(QStringLiteral("colorDetailsStockField"));
    stockField_->setAlignment(Qt::AlignCenter);
    stockField_->setMaxLength(kStockTextLength);
    stockField_->setFixedWidth(kStockFieldWidth);
    stockField_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Digits with at most one decimal separator: no sign, no exponent and no words such as
    // "NaN" or "Infinity", so every text the field takes is a finite count or empty.
    stockField_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]*([.,][0-9]*)?")), stockField_));
    auto *stockRow = new QHBoxLayout;
    stockRow->addStretch(1);
    stockRow->addWidget(minus_);
    stockRow->addWidget(stockField_);
    stockRow->addWidget(plus_);
    stockRow->addStretch(1);
    auto *controlsColumn = new QVBoxLayout(controls_);
    controlsColumn->setContentsMargins(16, 8, 16, 8);
    controlsColumn->addLayout(typeRow);
    controlsColumn->addWidget(bagsLabel_);
    controlsColumn->addLayout(stockRow);

    kitsHeading_ = new QLabel;
    kitsHeading_->setObjectName(QStringLiteral("colorDetailsKitsHeading"));
    kitsHeading_->setAlignment(Qt::AlignCenter);
    kitsHeading_->setWordWrap(true);
    kitsHeading_->setContentsMargins(16, 12, 16, 12);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("colorDetailsContent"));
    contentColumn_ = new QVBoxLayout(content);
    contentColumn_->setContentsMargins(0, 0, 0, 0);
    contentColumn_->setSpacing(0);
    // This stretch must remain the first item of the column, because renderKits changes the
    // stretch at index 0.
    contentColumn_->addStretch(1);
    contentColumn_->addWidget(controls_);
    contentColumn_->addWidget(kitsHeading_);
    kitsColumn_ = new QVBoxLayout;
    kitsColumn_->setSpacing(0);
    contentColumn_->addLayout(kitsColumn_);
    contentColumn_->addStretch(1);
    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("colorDetailsScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    // Lets the content grow to the height of the view; without it the stretches above and below
    // the controls would have no room to share.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidget(content);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar);
    column->addWidget(scroll_, 1);

    connect(back_, &QToolButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->pop();
    });
    connect(edit_, &QToolButton::clicked, this, [this] {
        // The result is not awaited: the sheet stores the colour in the repository, and the cubit
        // passes the change on from there, which renders the new code.
        [[maybe_unused]] auto editing
            = showAddColorBottomSheet(this, services_.customColors, cubit_.state().colorCodeItem);
    });
    // activated comes only from a choice by the user. currentIndexChanged would also fire when
    // render sets the index and would send the type back to the cubit.
    connect(drillTypes_, &QComboBox::activated, this, [this](int index) {
        cubit_.onSwitchDrillType(static_cast<DrillType>(drillTypes_->itemData(index).toInt()));
    });
    connect(minus_, &QToolButton::clicked, &cubit_, &ColorDetailsCubit::onDecrementStock);
    connect(plus_, &QToolButton::clicked, &cubit_, &ColorDetailsCubit::onIncrementStock);
    // textEdited is sent for typing but not for setText, so the text render puts in does not
    // return as an edit.
    connect(stockField_, &QLineEdit::textEdited, &cubit_, &ColorDetailsCubit::onStockTextEdited);
    connect(&cubit_, &StateHolderBase::stateChanged, this, &PageColorDetails::render);

    stockField_->setText(cubit_.state().textBagsInStock);
    restyle();
    retranslate();
    render();
}

PageColorDetails::~PageColorDetails()
{
    // The child widgets are deleted only after this body, so a render caused by the write still
    // finds them. A closed cubit would ignore the call and the last count would be lost.
    cubit_.persistAllChangesIfNeeded();
}

void PageColorDetails::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        // The title's words change with the language while the code stays the same; forgetting the
        // code makes render set the title again.
        shownCode_.reset();
        render();
    } else if (isThemeChange(event)) {
        restyle();
    }
}

void PageColorDetails::restyle()
{
    if (!title_)
        return; // a change while the page is still being built
    const ThemeData &theme = AppTheme::of(this).app();
    // The bar stands on the page's own background, not on an app bar colour.
    back_->setIcon(Icon::icon(Icons::close, theme.scheme.onSurface, kBarIconSize));
    edit_->setIcon(Icon::icon(Icons::edit, theme.scheme.onSurface, kBarIconSize));
    title_->setFont(theme.appBarTitle.font());
    kitsHeading_->setFont(theme.text.titleSmall.withWeight(QFont::Bold).font());
    QFont stepFont = theme.text.titleLarge.withWeight(QFont::Bold).font();
    minus_->setFont(stepFont);
    plus_->setFont(stepFont);
}

// Sets every text that does not depend on the cubit's state. The title and the stock count belong
// to render, and the kit rows translate themselves.
void PageColorDetails::retranslate()
{
    const TabColorsTexts &texts = TabColorsTexts::of(this);
    drillTypeLabel_->setText(texts.drillTypeLabel() + QLatin1Char(' '));
    for (int index = 0; index < drillTypes_->count(); ++index) {
        drillTypes_->setItemText(index,
            FilterLocalizations::drillTypeTitle(
                texts, static_cast<DrillType>(drillTypes_->itemData(index).toInt())));
    }
    bagsLabel_->setText(texts.bagsInStock());
    kitsHeading_->setText(texts.presentInFollowingProjects());
    back_->setAccessibleName(texts.close());
    edit_->setAccessibleName(texts.edit());
}

void PageColorDetails::render()
{
    const ColorDetailsState &state = cubit_.state();
    const QString code = state.colorCodeItem.colorCode.value_or(QString());
    // shownCode_ holds no value before the first render, which differs even from an empty code, so
    // the title is set at least once.
    if (shownCode_ != code) {
        shownCode_ = code;
        title_->setText(TabColorsTexts::of(this).colorWithCode(*shownCode_));
    }
    const int typeIndex = drillTypes_->findData(static_cast<int>(state.drillTypeValue));
    if (drillTypes_->currentIndex() != typeIndex)
        drillTypes_->setCurrentIndex(typeIndex);
    // Setting the text moves the cursor to the end. While the user types, the state already equals
    // the field, so the cursor stays where it is, for instance in the middle of "12.5".
    if (stockField_->text() != state.textBagsInStock)
        stockField_->setText(state.textBagsInStock);
    renderKits();
}

void PageColorDetails::renderKits()
{
    const ColorDetailsState &state = cubit_.state();
    // Each step or keystroke on the count ends up here too, and equal kits keep their rows. The
    // flag is needed for the first call: shownKits_ starts empty, so a colour without kits would
    // look already shown and the heading would never be hidden.
    if (hasShownKits_ && shownKits_ == state.projects)
        return;
    hasShownKits_ = true;
    shownKits_ = state.projects;
    // Deleting a row also takes it out of kitsColumn_, so the layout needs no clearing of its own;
    // the list of pointers does, or the next call would delete the rows again.
    qDeleteAll(kitRows_);
    kitRows_.clear();
    for (const Project &kit : state.projects) {
        // The callback holds its own copy of the kit, so it does not depend on the state's list,
        // which later states replace.
        auto *row = new ColorKitRow(
            services_.photos, kit, requiredBagsOf(kit, state.colorCodeItem.colorId), [this, kit] {
                openKit(kit);
            });
        kitsColumn_->addWidget(row);
        kitRows_.append(row);
    }
    // Without kits the controls stand in the middle of the page, with kits above the list.
    kitsHeading_->setVisible(!state.projects.isEmpty());
    // With a stretch of 1 at both ends the controls are centred; with 0 at the top, the last
    // stretch takes all the spare height and pushes the content up.
    contentColumn_->setStretch(0, state.projects.isEmpty() ? 1 : 0);
}

void PageColorDetails::openKit(const Project &kit)
{
    // Saves first, so that the project's page starts from the current stock. This happens even
    // without a flow, when nothing is opened.
    cubit_.persistAllChangesIfNeeded();
    if (services_.flow)
        services_.flow->openProject(this, kit);
}

PageColorDetailsWithBloc::PageColorDetailsWithBloc(
    ColorCodeItem color, DrillType drillType, PageColorDetailsServices services, QWidget *parent)
    : QWidget(parent)
    , cubit_(std::make_unique<ColorDetailsCubit>(std::move(color),
          ColorDetailsServices { services.stock, services.projects, services.customColors },
          drillType))
{
    // The page takes the cubit by reference, so the cubit is made in the initialiser list, before
    // this line.
    page_ = new PageColorDetails(*cubit_, services, this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(page_);
}

// The page has to be deleted by hand here. Left to QWidget, it would be deleted as a child only
// after the member cubit_ was gone, and its destructor would save through a dangling reference.
PageColorDetailsWithBloc::~PageColorDetailsWithBloc()
{
    // The page saves as it goes, so it goes before the state holder closes.
    delete page_;
    cubit_->close();
}

void pushPageColorDetails(
    QWidget *caller, ColorCodeItem color, DrillType drillType, PageColorDetailsServices services)
{
    Navigator *navigator = caller ? Navigator::of(caller) : nullptr;
    // Checked before the page is made: without a caller or a navigator nothing would take
    // ownership of the new widget, so the call ends with no effect.
    if (!navigator)
        return;
    auto *wrapper = new PageColorDetailsWithBloc(std::move(color), drillType, services);
    [[maybe_unused]] auto showing = navigator->push(
        RouteHandle<void>(new FullWindowRoute(wrapper, QStringLiteral("Projects For Color"))));
}

} // namespace mosalo
