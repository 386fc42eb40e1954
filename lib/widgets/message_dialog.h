#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace mosalo {

class AppTheme;

// The program's plain message: an optional title, the message (scrolling when long) and one
// "OK" button, as a dialog over the caller's navigator. It returns at once; "OK", a click
// outside and Escape close it.
void showMessageDialog(QWidget *caller, const AppTheme &theme, const std::optional<QString> &title,
                       const QString &message);

} // namespace mosalo
