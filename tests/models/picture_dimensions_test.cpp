/*
 * Checks how picture dimensions are read from JSON, written, printed, compared and hashed. Width
 * and height may be missing, and the unit then falls back to centimetres if it is missing too. A
 * malformed value is reported by std::invalid_argument, which dimensionsFailureOf() turns into
 * text so that the data rows can look for a part of the message.
 */
#include "models/picture_dimensions.h"
#include "record_printing.h"
#include "support/test_registry.h"
#include "utils/json.h"

#include <QTest>

#include <stdexcept>

using namespace mosalo;

namespace {
// Returns the message of the argument error, or a null text when the JSON was read. Exceptions of
// other types pass through to the calling test.
QString dimensionsFailureOf(const char *json)
{
    try {
        (void)PictureDimensions::fromJson(Json::parse(json));
    } catch (const std::invalid_argument &error) {
        return QString::fromUtf8(error.what());
    }
    // Reached only when nothing was thrown. The caller then looks for a non-empty text in an empty
    // one, so a value that is wrongly accepted fails the test.
    return QString();
}
} // namespace

class PictureDimensionsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsAWidthAloneInCentimetres()
    {
        const auto dimensions = PictureDimensions::fromJson(Json::parse(R"({"width": 40})"));
        QCOMPARE(dimensions.width, std::optional(40.0));
        QVERIFY(!dimensions.height);
        QCOMPARE(dimensions.measureUnit, SizeMeasureUnit::cm);
        // A null unit counts as a missing one, and neither width nor height has to be there.
        QCOMPARE(PictureDimensions::fromJson(Json::parse(R"({"measureUnit": null})")).measureUnit,
            SizeMeasureUnit::cm);
    }

    void readsInches()
    {
        const auto dimensions = PictureDimensions::fromJson(
            Json::parse(R"({"width": 12.5, "height": 16, "measureUnit": "inch"})"));
        // The JSON integer 16 must equal the real 16.0. The outer parentheses keep the commas
        // inside the braces from splitting the macro's arguments.
        QCOMPARE(dimensions, (PictureDimensions { 12.5, 16.0, SizeMeasureUnit::inch }));
    }

    void rejectsWhatIsNotADimension_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected");
        QTest::newRow("unit mm")
            << R"({"measureUnit": "mm"})"
            << "PictureDimensions.measureUnit: `mm` is not one of the supported "
               "SizeMeasureUnit values: inch, cm";
        QTest::newRow("unit as a number") << R"({"measureUnit": 1})"
                                          << "`1` is not one of";
        QTest::newRow("width as text")
            << R"({"width": "40"})"
            << R"(PictureDimensions.width: expected a number or null, got "40")";
        QTest::newRow("height as boolean") << R"({"height": true})"
                                           << "PictureDimensions.height";
        // The message quotes the value in compact form, hence [40,50] without the blank that the
        // input has.
        QTest::newRow("not a map") << "[40, 50]"
                                   << "PictureDimensions: expected a map, got [40,50]";
    }
    void rejectsWhatIsNotADimension()
    {
        QFETCH(QString, json);
        QFETCH(QString, expected);
        const QString message = dimensionsFailureOf(json.toUtf8().constData());
        QVERIFY2(message.contains(expected), qPrintable(message));
    }

    void writesAllThreeKeys()
    {
        const PictureDimensions dimensions { 40.0, std::nullopt, SizeMeasureUnit::inch };
        // An empty height is written as null and its key is not left out, and 40.0 keeps its
        // decimal place.
        QCOMPARE(QString::fromStdString(dimensions.toJson().dump()),
            QStringLiteral(R"({"width":40.0,"height":null,"measureUnit":"inch"})"));
        QCOMPARE(PictureDimensions::fromJson(dimensions.toJson()), dimensions);
    }

    void printsItsFields()
    {
        QCOMPARE((PictureDimensions { 40.0, std::nullopt, SizeMeasureUnit::cm }.toString()),
            QStringLiteral("PictureDimensions(width: 40.0, height: null, measureUnit: "
                           "SizeMeasureUnit.cm)"));
    }

    void equalDimensionsHashAlike()
    {
        const PictureDimensions a { 40.0, 50.0, SizeMeasureUnit::cm };
        PictureDimensions b = a;
        QCOMPARE(qHash(a), qHash(b));
        b.height = 50.5;
        // Only the inequality is checked after the change, because unequal values are allowed to
        // share a hash.
        QVERIFY(a != b);
    }
};

MOSALO_TEST(PictureDimensionsTest)
#include "picture_dimensions_test.moc"
