#pragma once

#include <QNetworkAccessManager>

namespace mosalo::test {

// Counts the requests that leave, whether or not anything answers them, so that a test sees
// that a request was (or was not) made.
class CountingNetwork final : public QNetworkAccessManager {
public:
    int requests = 0;

protected:
    QNetworkReply *createRequest(
        Operation operation, const QNetworkRequest &request, QIODevice *data) override
    {
        ++requests;
        return QNetworkAccessManager::createRequest(operation, request, data);
    }
};

} // namespace mosalo::test
