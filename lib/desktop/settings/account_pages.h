#pragma once

#include <QString>

class QWidget;

namespace mosalo {

class DrillsStockRepository;
class InitialCubit;
class ProjectsRepository;
class UserRepository;

// What the account deletion page reads and calls.
struct AccountPagesServices {
    UserRepository &users;
    InitialCubit &session;
    ProjectsRepository &projects;
    DrillsStockRepository &stock;
};

inline constexpr int kChangePasswordSheetHeight = 340;
inline constexpr int kDeleteAccountSheetHeight = 720;
inline const QString kChangePasswordRouteName = QStringLiteral("Change Password Page");
inline const QString kDeleteAccountRouteName = QStringLiteral("Delete Account Page");

// Open the pages in page sheets (480 wide; 340 and 720 high) on the nearest navigator of
// `context`, under the route names above.
void showChangePasswordPage(QWidget *context, UserRepository &users);
void showDeleteAccountPage(QWidget *context, AccountPagesServices services);

} // namespace mosalo
