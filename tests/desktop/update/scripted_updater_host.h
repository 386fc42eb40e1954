#pragma once

#include "desktop/update/desktop_updater.h"
#include "platform/channel_registry.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

namespace mosalo::test {

// The host's side of the updater channel as a test scripts it: every call is recorded, and
// each method answers with the next scripted answer (or, with none left, its standing answer,
// or as an installed host with nothing to offer: status {"installed": true}, everything else
// null).
class ScriptedUpdaterHost final : public QObject {
    Q_OBJECT
public:
    struct Answer {
        QVariant value;
        // When set, the call fails with ChannelCallError(method, *error).
        std::optional<QString> error;
        // Percents pushed to the application's "downloadProgress" before answering.
        QList<int> progress;
        // Waits for release() after pushing the progress.
        bool hold = false;

        // What a check answers when it finds `version`.
        static Answer found(const QString &version, bool hold = false)
        {
            return Answer { QVariantMap { { QStringLiteral("version"), version } }, {}, {}, hold };
        }
        static Answer failing(const QString &message) { return Answer { {}, message, {}, false }; }
    };

    explicit ScriptedUpdaterHost(ChannelRegistry &channels)
        : channels_(channels)
    {
        channels_.setHostHandler(kUpdaterChannel,
            [this](QString method, QVariant arguments) { return answer(method, arguments); });
    }
    ~ScriptedUpdaterHost() override { channels_.removeHostHandler(kUpdaterChannel); }

    void script(const QString &method, Answer answer) { answers_[method].append(answer); }
    // The answer `method` gets whenever nothing scripted is left for it.
    void answerAlways(const QString &method, Answer answer) { standing_[method] = answer; }
    void release() { Q_EMIT released(); }
    // Releases what waits, and no later answer waits.
    void stop()
    {
        stopped_ = true;
        release();
    }
    [[nodiscard]] int count(const QString &method) const { return calls.count(method); }

    QStringList calls;
    QList<QVariant> arguments;
    // Told of each call as it arrives.
    std::function<void(const QString &method)> onCall;

Q_SIGNALS:
    void released();

private:
    QCoro::Task<QVariant> answer(QString method, QVariant args)
    {
        calls << method;
        arguments << args;
        if (onCall)
            onCall(method);
        Answer next;
        if (!answers_.value(method).isEmpty())
            next = answers_[method].takeFirst();
        else if (standing_.contains(method))
            next = standing_.value(method);
        else if (method == QLatin1String("status"))
            next.value = QVariantMap { { QStringLiteral("installed"), true } };
        for (const int percent : next.progress) {
            auto reporting = channels_.invokeApp(
                kUpdaterChannel, QStringLiteral("downloadProgress"), QVariant(percent));
            co_await std::move(reporting);
        }
        if (next.hold && !stopped_)
            co_await qCoro(this, &ScriptedUpdaterHost::released);
        if (next.error)
            throw ChannelCallError(method, *next.error);
        co_return next.value;
    }

    ChannelRegistry &channels_;
    QHash<QString, QList<Answer>> answers_;
    QHash<QString, Answer> standing_;
    bool stopped_ = false;
};

} // namespace mosalo::test
