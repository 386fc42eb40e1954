#pragma once

// What the legend scan's screen tests stand on: an account with a kit, the reading service as
// the test scripts it, a photo of a legend and a scripted answer.
#include "../pages/projects/project_colors/project_colors_account.h"
#include "pages/projects/project_colors_controller.h"
#include "services/legend_scan/legend_scan_api.h"
#include "widgets/image_picking.h"

#include <QApplication>
#include <QCoro/QCoroFuture>
#include <QDropEvent>
#include <QFuture>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QPromise>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>
#include <variant>

namespace mosalo::test {

inline const QString kLegendKit = QStringLiteral("k1");

using LegendReply = std::variant<LegendScanAnswer, LegendScanFailure>;

// The reading service as the test scripts it: answers from the queue at once, or, with an empty
// queue, waits until the test answers.
struct LegendScript {
    QList<LegendReply> replies;
    QList<std::shared_ptr<QPromise<LegendReply>>> pending;
    QList<LegendOutcomeResult> outcomes;
    int scans = 0;

    void answer(const LegendReply &reply)
    {
        auto promise = pending.takeFirst();
        promise->addResult(reply);
        promise->finish();
    }
};

class ScriptedLegendApi final : public LegendScanApi {
public:
    explicit ScriptedLegendApi(std::shared_ptr<LegendScript> script)
        : LegendScanApi(nullptr,
            []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("token"); })
        , script_(std::move(script))
    {
    }

    QCoro::Task<LegendScanAnswer> scan(QByteArray, QString, LegendScanSource) override
    {
        const std::shared_ptr<LegendScript> script = script_;
        ++script->scans;
        LegendReply reply;
        if (!script->replies.isEmpty()) {
            reply = script->replies.takeFirst();
        } else {
            auto promise = std::make_shared<QPromise<LegendReply>>();
            promise->start();
            QFuture<LegendReply> future = promise->future();
            script->pending.append(promise);
            reply = co_await future;
        }
        if (const auto *failure = std::get_if<LegendScanFailure>(&reply))
            throw LegendScanException(*failure);
        co_return std::get<LegendScanAnswer>(reply);
    }

    QCoro::Task<> reportOutcome(
        QString, LegendOutcomeResult result, QList<LegendOutcomeRow>) override
    {
        script_->outcomes.append(result);
        co_return;
    }

private:
    std::shared_ptr<LegendScript> script_;
};

inline LegendRow legendRow(const QString &code,
    std::optional<LegendRowMark> mark = std::nullopt,
    QStringList candidates = {},
    QRectF box = {})
{
    LegendRow row;
    row.code = code;
    row.read = code;
    row.mark = mark;
    row.candidates = std::move(candidates);
    row.box = box;
    return row;
}

// Two DMC colours ready to add, one already in the kit, one to check between two candidates
// and one read code that no list has.
inline LegendScanAnswer legendAnswer()
{
    return LegendScanAnswer { QStringLiteral("scan-1"),
        LegendScanStatus::ok,
        { legendRow("310", std::nullopt, {}, QRectF(0.05, 0.05, 0.9, 0.15)),
            legendRow("321", LegendRowMark::corrected, {}, QRectF(0.05, 0.22, 0.9, 0.15)),
            legendRow("550", std::nullopt, {}, QRectF(0.05, 0.39, 0.9, 0.15)),
            legendRow("66", LegendRowMark::check, { "666", "699" }, QRectF(0.05, 0.56, 0.9, 0.15)),
            legendRow("QX9", LegendRowMark::unknown, {}, QRectF(0.05, 0.73, 0.9, 0.15)) } };
}

// What the service gives for a way it can fail: "too_small" and "nothing_found" answers, or the
// failures "offline", "server", "limit" and (any other name) "bad image".
inline LegendReply legendFailureReply(const QString &name)
{
    if (name == u"too_small")
        return LegendScanAnswer { QStringLiteral("s"), LegendScanStatus::tooSmall, {} };
    if (name == u"nothing_found")
        return LegendScanAnswer { QStringLiteral("s"), LegendScanStatus::ok, {} };
    if (name == u"offline")
        return LegendScanFailure::offline;
    if (name == u"server")
        return LegendScanFailure::server;
    if (name == u"limit")
        return LegendScanFailure::limit;
    return LegendScanFailure::badImage;
}

// A photo of a legend: rows of a symbol box and a code.
inline QString legendPhoto(const QString &path)
{
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(QColor(250, 247, 240));
    QPainter painter(&image);
    QFont font = painter.font();
    font.setPixelSize(36);
    painter.setFont(font);
    const char *codes[] = { "310", "321", "550", "666", "QX9" };
    for (int i = 0; i < 5; ++i) {
        const int top = 30 + i * 85;
        painter.drawRect(40, top, 60, 60);
        painter.drawText(QRect(40, top, 60, 60), Qt::AlignCenter, QString::number(i + 1));
        painter.drawText(QRect(140, top, 400, 60), Qt::AlignVCenter, QString::fromLatin1(codes[i]));
    }
    painter.end();
    if (!image.save(path))
        qFatal("The test photo was not written");
    return path;
}

inline void dropLegendFiles(QWidget *target, const QStringList &paths)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    const QPointF at = QRectF(target->rect()).center();
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &dropped);
}

inline QCoro::Task<QByteArray> fakeLegendJpeg(QImage)
{
    co_return QByteArray("\xFF\xD8 legend", 9);
}

// One account with a kit that needs 550, the scripted service and a picture file.
struct LegendScanBench {
    // A read still waiting ends as offline, so that nothing waits for ever.
    ~LegendScanBench()
    {
        while (!script->pending.isEmpty())
            script->answer(LegendScanFailure::offline);
    }

    LegendScanBench()
    {
        if (!account.start({ test::colorsKit(kLegendKit,
                                 [](ProjectFields &kit) {
                                     kit.bagsRequired.append(test::bagsOf(QStringLiteral("550")));
                                 }),
                test::colorsKit(QStringLiteral("empty")) }))
            qFatal("The account did not open");
        photo = legendPhoto(folder.filePath(QStringLiteral("legend.png")));
        controller = std::shared_ptr<ProjectColorsController>(
            account.controllerOf(kLegendKit).release(), [](ProjectColorsController *made) {
                made->close();
                delete made;
            });
    }

    [[nodiscard]] QStringList kitColors() const
    {
        QStringList ids;
        for (const BagsRequiredRecord &record : account.kit(kLegendKit)->bagsRequired)
            ids << record.colorId;
        return ids;
    }

    QTemporaryDir folder;
    test::ProjectColorsAccount account;
    std::shared_ptr<LegendScript> script = std::make_shared<LegendScript>();
    std::shared_ptr<ProjectColorsController> controller;
    QString photo;
    ImagePickResult chosen;
    QStringList pasted;
};

} // namespace mosalo::test
