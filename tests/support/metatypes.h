#pragma once

#include <QMetaType>
#include <QString>

#include <chrono>
#include <optional>

// The standard values that test data tables hold, declared once: a program's files may be
// compiled together, where a second declaration of the same type would be a redefinition.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::chrono::milliseconds)
