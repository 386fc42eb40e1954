#pragma once

#include "models/project.h"

#include <QDateTime>

namespace mosalo {

// A kit of the benchmarks' large collection: 40 work sessions, 30 colours, 10 progress photos.
inline Project makeBenchKit(int index)
{
    Project kit = Project::createEmptyProject(ProjectStatusTypes::started);
    ProjectFields &fields = kit.edit();
    fields.documentID = QStringLiteral("kit-%1").arg(index);
    fields.projectName = QStringLiteral("Kit number %1").arg(index);
    fields.cost = 24.99;
    fields.currency = QStringLiteral("EUR");
    const QDateTime start(QDate(2024, 1, 1), QTime(9, 0));
    fields.dateOrdered = start;
    fields.dateStarted = start.addDays(10);
    fields.tags = { QStringLiteral("tag-a"), QStringLiteral("tag-b") };
    for (int i = 0; i < 40; ++i) {
        const QDateTime began = start.addSecs(3600LL * 24 * i);
        WorkLogRecord session;
        session.recordId = QStringLiteral("session-%1-%2").arg(index).arg(i);
        session.timeStarted = began;
        session.timeEnded = began.addSecs(5400);
        session.activeDuration = std::chrono::milliseconds(4'800'000);
        fields.workLogRecords.append(session);
    }
    for (int i = 0; i < 30; ++i) {
        BagsRequiredRecord bags;
        bags.drillType = DrillType::Round;
        bags.colorId = QString::number(300 + i);
        bags.bagsRequired = 1.5 + i;
        fields.bagsRequired.append(bags);
    }
    for (int i = 0; i < 10; ++i) {
        ProgressImageRecord photo;
        photo.imageUrl = QStringLiteral("https://photos.example/kit-%1/%2.jpg").arg(index).arg(i);
        photo.title = QStringLiteral("Progress %1").arg(i);
        photo.dateUploaded = start.addDays(i);
        fields.progressImages.append(photo);
    }
    return kit;
}

} // namespace mosalo
