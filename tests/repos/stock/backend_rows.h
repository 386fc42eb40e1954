#pragma once

#include <QDeadlineTimer>
#include <QString>
#include <QStringList>
#include <QTest>

// What the tests of the stock and custom-colour backends share: rows of a data table per backend,
// and waiting for a store's asynchronous delivery.

namespace mosalo::test {

// A data table with only the backend's name, one row per backend.
inline void addBackendRows(const QStringList &backends)
{
    QTest::addColumn<QString>("backend");
    for (const QString &backend : backends)
        QTest::newRow(qPrintable(backend)) << backend;
}

// A row of a data table whose first column is the backend: "<backend>: <name>".
inline QTestData &backendRow(const QString &backend, const char *name)
{
    return QTest::newRow(qPrintable(backend + QStringLiteral(": ") + QLatin1String(name)))
        << backend;
}

// Runs the event loop until `condition` holds; false after five seconds.
template <class Condition>
bool waitUntil(Condition condition)
{
    QDeadlineTimer deadline(5000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(5);
    }
    return true;
}

} // namespace mosalo::test
