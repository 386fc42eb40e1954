#pragma once

#include <QObject>

class QSocketNotifier;

namespace mosalo {

// Turns SIGINT and SIGTERM into quitRequested() on the event loop; main quits the application
// on it, so that Ctrl+C in the terminal that started the program still saves the preferences and
// closes the databases.
class QuitOnSignal final : public QObject {
    Q_OBJECT
public:
    explicit QuitOnSignal(QObject *parent = nullptr);
    ~QuitOnSignal() override;

Q_SIGNALS:
    void quitRequested();

private:
    void handleSignal();
    QSocketNotifier *notifier_ = nullptr;
};

} // namespace mosalo
