#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

class QLocalServer;

namespace mosalo {

// The local socket of the person's running program: in the user's own runtime folder, so that
// every user has their own and no one else can reach it.
[[nodiscard]] QString programInstanceName();

// What became of a start's attempt to hand its link to a running program.
enum class HandOver {
    // No program runs: this start is the program.
    noneRunning,
    // The running program took the link (or the wish to be shown): this start ends.
    taken,
    // A program answered the connection but not the message in time.
    unanswered,
};

// One program per person. The first start listens on a local socket; a later start connects,
// hands over the link it was started with (or only the wish to see the window) and ends, and the
// running program receives it as linkReceived or showRequested. The socket is closed before
// the program starts an updated copy of itself.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString name = programInstanceName(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // Tries to reach a running program and hand it `link`, waiting at most `wait` for each step.
    [[nodiscard]] HandOver handOver(const std::optional<QString> &link,
        std::chrono::milliseconds wait = std::chrono::seconds(3)) const;
    // Listens for later starts, taking over a socket that a program which ended without closing
    // it left behind. False when it cannot listen.
    bool listen();
    // Stops listening: the next start is the running program.
    void close();
    [[nodiscard]] bool isListening() const;

Q_SIGNALS:
    void linkReceived(const QString &link);
    void showRequested();

private:
    void accept();

    QString name_;
    QLocalServer *server_ = nullptr;
};

} // namespace mosalo
