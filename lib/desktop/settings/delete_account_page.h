#pragma once

#include "desktop/settings/account_pages.h"
#include "l10n/localized_text.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;

namespace mosalo {

class AccountFormField;
class AccountPageFrame;
class GateText;

// What the deletion removes, counted once when the page opens.
struct DeleteAccountCounts {
    qsizetype projects = 0;
    qsizetype wishlist = 0;
    qsizetype stock = 0;
    // Progress photos of the kits and wishlist items; cover photos do not count.
    qsizetype photos = 0;
    bool operator==(const DeleteAccountCounts &) const = default;
};

[[nodiscard]] DeleteAccountCounts countAccountData(
    const ProjectsRepository &projects, const DrillsStockRepository &stock);

// Whether the typed confirmation is the confirm word: blanks around it and the case do not
// matter.
[[nodiscard]] bool deleteConfirmationMatches(const QString &typed, const QString &confirmWord);

// Shows what the deletion of the account removes and deletes it once the user confirmed twice:
// the password (registered accounts; sent exactly as typed) and the confirm word of the
// language in effect. While the deletion runs a progress dialog that cannot be closed covers
// the window. The account's local data is removed only after the maker's API deleted the
// account (InitialCubit::deleteAccount); a failure says so and leaves the page open.
class DeleteAccountPage final : public QWidget {
    Q_OBJECT
public:
    explicit DeleteAccountPage(AccountPagesServices services, QWidget *parent = nullptr);
    ~DeleteAccountPage() override;

    [[nodiscard]] const DeleteAccountCounts &counts() const { return counts_; }
    [[nodiscard]] bool isDeletionAllowed() const;
    [[nodiscard]] AccountPageFrame *frame() const { return frame_; }
    // What the guest's sign-up button opens (the phone layout's sign-up page).
    void setOpenSignUp(std::function<void()> openSignUp) { openSignUp_ = std::move(openSignUp); }
    // Runs the deletion, as the delete button does; completes when it has ended either way.
    QCoro::Task<> deleteAccount();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void restyle();
    void showError();
    void followInput();

    AccountPagesServices services_;
    DeleteAccountCounts counts_;
    bool guest_ = false;
    std::function<void()> openSignUp_;
    AccountPageFrame *frame_ = nullptr;
    GateText *summaryTitle_ = nullptr;
    GateText *projectsLine_ = nullptr;
    GateText *wishlistLine_ = nullptr;
    GateText *stockLine_ = nullptr;
    GateText *photosLine_ = nullptr;
    GateText *irreversible_ = nullptr;
    QWidget *guestBox_ = nullptr;
    GateText *guestHint_ = nullptr;
    QPushButton *signUp_ = nullptr;
    AccountFormField *password_ = nullptr;
    AccountFormField *confirmation_ = nullptr;
    QPushButton *delete_ = nullptr;
    std::optional<LocalizedText> error_;
    bool deleting_ = false;
};

} // namespace mosalo
