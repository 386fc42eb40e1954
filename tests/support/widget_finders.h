#pragma once

// Finding the widgets of a screen by their object names, as the screen tests do.
#include <QLabel>
#include <QString>
#include <QWidget>
#include <QtGlobal>

namespace mosalo::test {

// The child of that name and type, or null with a warning that names what is missing (a null
// parent finds nothing).
template <class T = QWidget>
T *child(const QWidget *parent, const QString &name)
{
    T *found = parent ? parent->findChild<T *>(name) : nullptr;
    if (!found)
        qWarning("No child named %s", qPrintable(name));
    return found;
}

// The shown child of that name and type among several (views being replaced linger hidden until
// they are deleted), or null.
template <class T = QWidget>
T *shownChild(const QWidget *parent, const QString &name)
{
    if (!parent)
        return nullptr;
    for (T *each : parent->findChildren<T *>(name))
        if (each->isVisible())
            return each;
    return nullptr;
}

// The text of the label of that name; empty when there is none.
inline QString labelText(const QWidget *parent, const QString &name)
{
    const auto *label = child<QLabel>(parent, name);
    return label ? label->text() : QString();
}

// Whether the child of that name is there and shown.
inline bool shown(const QWidget *parent, const QString &name)
{
    const QWidget *widget = child(parent, name);
    return widget && widget->isVisible();
}

} // namespace mosalo::test
