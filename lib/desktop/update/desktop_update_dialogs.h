#pragma once

#include "l10n/localized_text.h"
#include "pages/app_actions/app_actions_api.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QVariantAnimation;
class QVBoxLayout;

namespace mosalo {

class DesktopUpdateCubit;
class LocalizedLabel;
class Navigator;
class Route;

// The route names the two update dialogs report as screens.
inline const QString kForceUpdateRouteName = QStringLiteral("Desktop Force Update");
inline const QString kRestartPromptRouteName = QStringLiteral("Desktop Restart Prompt");

// A thin bar showing how far a task has come: filled to `value` (0 to 1), or a segment that
// runs along it while the value is unknown. Primary on a faint primary track.
class UpdateProgressBar final : public QWidget {
    Q_OBJECT
public:
    explicit UpdateProgressBar(QWidget *parent = nullptr);

    void setValue(std::optional<double> value);
    [[nodiscard]] std::optional<double> value() const { return value_; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // The segment runs only while it is seen.
    void runWhileShownAndUnknown();

    std::optional<double> value_;
    QVariantAnimation *run_ = nullptr;
};

// What both update dialogs are drawn with: the title in the dialogs' headline, a column for
// the content and a row of buttons at the end (text buttons, or a filled one for the answer
// that goes ahead). Texts follow a change of language.
class UpdateDialogBody : public QWidget {
    Q_OBJECT
public:
    // The body is named `name` + "Dialog", its title `name` + "Title".
    UpdateDialogBody(const QString &name, const LocalizedText &title, QWidget *parent = nullptr);

protected:
    [[nodiscard]] QVBoxLayout *content() const { return content_; }
    [[nodiscard]] QWidget *buttonRow() const { return buttonRow_; }
    QPushButton *addButton(const QString &objectName, LocalizedText label, bool filled);
    // A wrapped text at the end of the content, `topSpace` below what stands above it.
    LocalizedLabel *addText(const QString &objectName, LocalizedText text, int topSpace = 0);
    // Sets the texts that are not the title's or the buttons'.
    virtual void retranslate() { }
    void changeEvent(QEvent *event) override;

private:
    void retranslateButtons();

    QVBoxLayout *content_ = nullptr;
    QWidget *buttonRow_ = nullptr;
    QList<QPair<QPushButton *, LocalizedText>> buttons_;
};

// The body of the forced-update dialog. It asks for a check when it is made, and shows what
// the update state allows: the way to the website while nothing can be installed here, the
// progress while looking and downloading, "Restart now" once downloaded, the failure with
// "Retry". Its texts follow the language and its colours the theme.
class DesktopForceUpdateDialog final : public UpdateDialogBody {
    Q_OBJECT
public:
    DesktopForceUpdateDialog(
        DesktopUpdateCubit &updates, UrlOpener openUrl, QString website, QWidget *parent = nullptr);

protected:
    void retranslate() override;

private:
    void showState();
    void checkNow();

    // Followed while it exists: the dialog may outlive the state holder at the window's end.
    QPointer<DesktopUpdateCubit> updates_;
    UrlOpener openUrl_;
    QString website_;
    LocalizedLabel *manual_ = nullptr;
    LocalizedLabel *failed_ = nullptr;
    QWidget *progress_ = nullptr;
    QLabel *progressText_ = nullptr;
    UpdateProgressBar *progressBar_ = nullptr;
    QPushButton *websiteButton_ = nullptr;
    QPushButton *retry_ = nullptr;
    QPushButton *restart_ = nullptr;
};

// Shows the forced-update dialog on `navigator`: neither a click outside nor Escape closes it.
[[nodiscard]] Route *showDesktopForceUpdateDialog(
    Navigator &navigator, DesktopUpdateCubit &updates, UrlOpener openUrl, QString website);

// Shows the question whether to restart into the downloaded update on `navigator`. "Later", a
// click outside and Escape only close it; "Restart now" closes it and then calls `onRestart`.
[[nodiscard]] Route *showDesktopRestartPrompt(
    Navigator &navigator, std::function<void()> onRestart);

} // namespace mosalo
