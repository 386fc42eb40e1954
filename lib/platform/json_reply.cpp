/*
 * Limits how long a network reply may take and turns its body into checked JSON. A deadline runs
 * beside the wait for the reply; once that is over, the status can be read, the body parsed and
 * single members taken out with their type checked. Reading the body uses it up, so the JSON can
 * be read from a reply once.
 */
#include "platform/json_reply.h"

#include <QNetworkReply>

namespace mosalo {

ReplyDeadline::ReplyDeadline(QNetworkReply &reply, std::chrono::milliseconds limit)
{
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, &reply, [this, &reply] {
        // Set before the abort is queued, so the code that resumes inside abort() can already tell
        // a time-out from another failure.
        passed_ = true;
        // Once the timer's signal is over: the coroutine that awaits the reply resumes inside
        // abort() and ends this deadline, timer and all.
        QMetaObject::invokeMethod(&reply, &QNetworkReply::abort, Qt::QueuedConnection);
    });
    timer_.start(limit);
}

int httpStatusOf(const QNetworkReply &reply)
{
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

Json readJsonBody(QNetworkReply &reply)
{
    const QString contentType = reply.header(QNetworkRequest::ContentTypeHeader).toString();
    const QString mediaType = contentType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    if (mediaType != QStringLiteral("application/json")
        && !mediaType.endsWith(QStringLiteral("+json")))
        throw MalformedAnswer("Answer is not JSON but "
            + (contentType.isEmpty() ? std::string("untyped") : contentType.toStdString()));
    const QByteArray body = reply.readAll();
    Json json = parseJsonOrDiscarded(body);
    if (json.is_discarded())
        throw MalformedAnswer(
            "Answer body is not readable JSON (" + std::to_string(body.size()) + " bytes)");
    return json;
}

const Json &requireMember(const Json &object, const char *key, Json::value_t type)
{
    if (!object.is_object())
        throw MalformedAnswer(
            std::string("Answer is not an object where ") + key + " was expected");
    const auto found = object.find(key);
    if (found == object.end())
        throw MalformedAnswer(std::string("Answer lacks ") + key);
    // The parser stores 5 as unsigned and -5 as a signed integer, so a caller asking for an
    // integer has to be given both.
    const bool matches = found->type() == type
        || (type == Json::value_t::number_integer && found->is_number_unsigned());
    if (!matches)
        throw MalformedAnswer(std::string("Answer holds ") + found->type_name() + " in " + key);
    return *found;
}

} // namespace mosalo
