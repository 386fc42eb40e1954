#include "models/progress_image_record.h"
#include "record_printing.h"
#include "support/test_registry.h"
#include "utils/json.h"

#include <QTest>

#include <stdexcept>

using namespace mosalo;

class ProgressImageRecordTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writesTheDateEvenWhenNull()
    {
        const ProgressImageRecord photo { "photos/1.jpg", "Day 1", std::nullopt };
        QCOMPARE(QString::fromStdString(photo.toJson().dump()),
            QStringLiteral(R"({"imageUrl":"photos/1.jpg","title":"Day 1","dateUploaded":null})"));
        QCOMPARE(ProgressImageRecord::fromJson(photo.toJson()), photo);
    }

    void readsTheDateAsLocalTime()
    {
        const auto photo = ProgressImageRecord::fromJson(
            Json::parse(R"({"imageUrl": "u", "title": "t", "dateUploaded": 1709285400000})"));
        QVERIFY(photo.dateUploaded);
        QCOMPARE(photo.dateUploaded->toDateTime().timeSpec(), Qt::LocalTime);
        QCOMPARE(photo.dateUploaded->toMSecsSinceEpoch(), 1'709'285'400'000);
        QCOMPARE(ProgressImageRecord::fromJson(photo.toJson()), photo);
    }

    void rejectsMalformedPhotos_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no title") << R"({"imageUrl": "u"})"
                                  << "ProgressImageRecord.title";
        QTest::newRow("no address") << R"({"title": "t"})"
                                    << "ProgressImageRecord.imageUrl";
        QTest::newRow("date as text")
            << R"({"imageUrl": "u", "title": "t", "dateUploaded": "2024"})"
            << "ProgressImageRecord.dateUploaded: expected a number";
    }
    void rejectsMalformedPhotos()
    {
        QFETCH(QString, json);
        QFETCH(QString, expected);
        try {
            (void)ProgressImageRecord::fromJson(Json::parse(json.toStdString()));
            QFAIL("the photo must not read");
        } catch (const std::invalid_argument &error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains(expected), error.what());
        }
    }

    void comparesTheDateByInstantAndUtc()
    {
        const QDateTime uploaded = QDateTime::fromMSecsSinceEpoch(1000, Qt::LocalTime);
        const ProgressImageRecord a { "u", "t", uploaded };
        QCOMPARE(a, (ProgressImageRecord { "u", "t", uploaded }));
        QVERIFY(a != (ProgressImageRecord { "u", "t", uploaded.toUTC() }));
        QVERIFY(a != (ProgressImageRecord { "u", "t", std::nullopt }));
        QCOMPARE(a.toString(),
            QStringLiteral("ProgressImageRecord(imageUrl: u, title: t, dateUploaded: %1)")
                .arg(dateTimeTextForm(uploaded)));
    }
};

MOSALO_TEST(ProgressImageRecordTest)
#include "progress_image_record_test.moc"
