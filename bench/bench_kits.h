#pragma once

#include "models/project.h"

#include <QDateTime>

namespace mosalo {

// A kit of the benchmarks' large collection: 40 work sessions, 30 colours, 10 progress photos.
inline Project makeBenchKit(int index)
{
    Project kit = Project::createEmptyProject(ProjectStatusTypes::started);
    kit.documentID = QStringLiteral("kit-%1").arg(index);
    kit.projectName = QStringLiteral("Kit number %1").arg(index);
    kit.cost = 24.99;
    kit.currency = QStringLiteral("EUR");
    const QDateTime start(QDate(2024, 1, 1), QTime(9, 0));
    kit.dateOrdered = start;
    kit.dateStarted = start.addDays(10);
    kit.tags = { QStringLiteral("tag-a"), QStringLiteral("tag-b") };
    for (int i = 0; i < 40; ++i) {
        WorkLogRecord session;
        session.recordId = QStringLiteral("session-%1-%2").arg(index).arg(i);
        session.timeStarted = start.addSecs(3600LL * 24 * i);
        session.timeEnded = session.timeStarted.addSecs(5400);
        session.activeDuration = std::chrono::milliseconds(4'800'000);
        kit.workLogRecords.append(session);
    }
    for (int i = 0; i < 30; ++i) {
        BagsRequiredRecord bags;
        bags.drillType = DrillType::Round;
        bags.colorId = QString::number(300 + i);
        bags.bagsRequired = 1.5 + i;
        kit.bagsRequired.append(bags);
    }
    for (int i = 0; i < 10; ++i) {
        ProgressImageRecord photo;
        photo.imageUrl = QStringLiteral("https://photos.example/kit-%1/%2.jpg").arg(index).arg(i);
        photo.title = QStringLiteral("Progress %1").arg(i);
        photo.dateUploaded = start.addDays(i);
        kit.progressImages.append(photo);
    }
    return kit;
}

} // namespace mosalo
