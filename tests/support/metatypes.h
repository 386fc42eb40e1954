#pragma once

#include <QMetaType>
#include <QString>

#include <optional>

// The optional values that test data tables hold, declared once: a program's files may be
// compiled together, where a second declaration of the same type would be a redefinition.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<double>)
