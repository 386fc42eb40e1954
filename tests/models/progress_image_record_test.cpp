/*
 * Checks progress photos and the PhotoAddress that holds their image address. An address has to
 * give back exactly the text it was made from, whatever its folder and name look like, and has to
 * compare and hash by that text. The photo tests cover the trip through JSON, the errors for
 * malformed entries, and an equality that tells a local date from a UTC one. Reading throws
 * std::invalid_argument when a key is wrong, with the key's path in the message.
 */
#include "models/progress_image_record.h"
#include "record_printing.h"
#include "support/test_registry.h"
#include "utils/json.h"

#include <QTest>

#include <algorithm>
#include <stdexcept>

using namespace mosalo;

class ProgressImageRecordTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writesTheDateEvenWhenNull()
    {
        const ProgressImageRecord photo { "photos/1.jpg", "Day 1", std::nullopt };
        // The key stays in the JSON with a null value, and reading that null gives an empty date
        // again.
        QCOMPARE(QString::fromStdString(photo.toJson().dump()),
            QStringLiteral(R"({"imageUrl":"photos/1.jpg","title":"Day 1","dateUploaded":null})"));
        QCOMPARE(ProgressImageRecord::fromJson(photo.toJson()), photo);
    }

    void readsTheDateAsLocalTime()
    {
        const auto photo = ProgressImageRecord::fromJson(
            Json::parse(R"({"imageUrl": "u", "title": "t", "dateUploaded": 1709285400000})"));
        QVERIFY(photo.dateUploaded);
        // The stored number is a count of milliseconds without a zone, and the read gives it local
        // time. Checking the time spec and not the offset lets the test work on a machine whose
        // zone is UTC as well.
        QCOMPARE(photo.dateUploaded->toDateTime().timeSpec(), Qt::LocalTime);
        QCOMPARE(photo.dateUploaded->toMSecsSinceEpoch(), 1'709'285'400'000);
        QCOMPARE(ProgressImageRecord::fromJson(photo.toJson()), photo);
    }

    // An address keeps its folder once for all the addresses in it; whatever its text, it is
    // written back as the very text that was read, and compares as that text.
    void keepsEveryAddressAsItsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("folder and name")
            << "http://127.0.0.1:8787/photos/u1/0f8e2c1a-3b4d-4e5f-8a9b-0c1d2e3f4a5b.jpg";
        QTest::newRow("no folder") << "cover.jpg";
        QTest::newRow("only a folder") << "https://photos.example/u1/";
        QTest::newRow("empty") << "";
        QTest::newRow("Latin-1 name")
            << QStringLiteral("https://photos.example/\u00fc/stra\u00dfe.jpg");
        // These two characters do not fit into Latin-1, unlike the ones in the row above, so the
        // name cannot be kept with one byte per character.
        QTest::newRow("name beyond Latin-1")
            << QStringLiteral("https://photos.example/u1/\u5199\u771f.jpg");
        QTest::newRow("slashes only") << "//";
    }

    void keepsEveryAddressAsItsText()
    {
        QFETCH(QString, text);
        const PhotoAddress address(text);
        QCOMPARE(address.toString(), text);
        QCOMPARE(QString(address), text);
        QCOMPARE(address.toStdString(), text.toStdString());
        QCOMPARE(address.isEmpty(), text.isEmpty());
        QVERIFY(address == text);
        QVERIFY(!(address == text + QLatin1Char('x')));
        // One character is cut off and the shorter text must not match. For the empty text min()
        // gives 0, nothing is cut and the comparison holds, so the second condition lets that row
        // pass.
        QVERIFY(!(address == text.chopped(std::min<qsizetype>(1, text.size()))) || text.isEmpty());
        QVERIFY(PhotoAddress(text) == address);
        // Two addresses built separately from the same text must give the same hash for the same
        // seed.
        QCOMPARE(qHash(PhotoAddress(text), 3), qHash(address, 3));

        Json json = Json::object();
        // The keys are set in the order in which the record writes them, because the dumped texts
        // are compared below.
        json["imageUrl"] = text.toStdString();
        json["title"] = "Day 1";
        json["dateUploaded"] = nullptr;
        QCOMPARE(ProgressImageRecord::fromJson(json).toJson().dump(), json.dump());
    }

    void addressesOfOtherTextsDiffer_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::newRow("same folder") << "https://p.example/u/1.jpg"
                                     << "https://p.example/u/2.jpg";
        QTest::newRow("same name") << "https://p.example/u/1.jpg"
                                   << "https://p.example/v/1.jpg";
        // Without the slash both texts consist of the same characters in the same order. The place
        // where the folder ends has to count in the comparison.
        QTest::newRow("slash moved") << "https://p.example/ab/c.jpg"
                                     << "https://p.example/a/bc.jpg";
        QTest::newRow("folder and name as one")
            << QStringLiteral("https://p.example/\u5199.jpg") << "https://p.example/x.jpg";
    }

    void addressesOfOtherTextsDiffer()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QVERIFY(!(PhotoAddress(a) == PhotoAddress(b)));
        // An address also has to differ from the other's plain text, which is checked in both
        // directions.
        QVERIFY(!(PhotoAddress(a) == b));
        QVERIFY(!(PhotoAddress(b) == a));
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
            // Reached only if the malformed photo was read without an error.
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
        // toUTC() keeps the instant and changes only the time spec. QDateTime's own == would call
        // the two equal, so the record's comparison is stricter.
        QVERIFY(a != (ProgressImageRecord { "u", "t", uploaded.toUTC() }));
        QVERIFY(a != (ProgressImageRecord { "u", "t", std::nullopt }));
        // The printed local time depends on the machine's zone, so the expected text is built from
        // the same date and not written out.
        QCOMPARE(a.toString(),
            QStringLiteral("ProgressImageRecord(imageUrl: u, title: t, dateUploaded: %1)")
                .arg(dateTimeTextForm(uploaded)));
    }
};

MOSALO_TEST(ProgressImageRecordTest)
#include "progress_image_record_test.moc"
