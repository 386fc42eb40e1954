#include "support/test_registry.h"
#include "utils/json.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace mosalo;

namespace {

const QStringList kLanguages = { QStringLiteral("en"),
    QStringLiteral("de"),
    QStringLiteral("es"),
    QStringLiteral("fr"),
    QStringLiteral("nl"),
    QStringLiteral("uk") };

// A small catalogue in all six languages that the generator accepts.
Json soundCatalogue(const QString &language)
{
    Json json = { { "@@locale", language.toStdString() },
        { "help", "Help" },
        { "usedInProjects", "Used in {1, plural, one{1 project} other{{1} projects}}" },
        { "catalogueShape", "{1, select, round{round} other{special}}" } };
    if (language == u"en") {
        json["@usedInProjects"] = { { "parameters", { { { "type", "int" } } } } };
        json["@catalogueShape"] = { { "parameters", { { { "type", "String" } } } } };
    }
    return json;
}

} // namespace

class L10nGeneratorTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString errors_;

    void write(const QString &language, const Json &json)
    {
        QFile file(dir_->filePath(QStringLiteral("in/app_%1.json").arg(language)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(json.dump(2)));
    }

    int generate(const QStringList &settings = {})
    {
        QProcess process;
        process.start(QStringLiteral(MOSALO_L10N_GENERATOR),
            QStringList {
                dir_->filePath(QStringLiteral("in")), dir_->filePath(QStringLiteral("out")) }
                + settings);
        if (!process.waitForFinished(30000))
            return -1;
        errors_ = QString::fromUtf8(process.readAllStandardError());
        return process.exitCode();
    }

private Q_SLOTS:
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("in")));
        for (const QString &language : kLanguages)
            write(language, soundCatalogue(language));
    }

    void cleanup() { dir_.reset(); }

    void writesTheAccessorsOfASoundCatalogue()
    {
        QCOMPARE(generate(), 0);
        QCOMPARE(errors_, QString());
        QFile keys(dir_->filePath(QStringLiteral("out/app_localizations_keys.h")));
        QVERIFY(keys.open(QIODevice::ReadOnly));
        const QString declarations = QString::fromUtf8(keys.readAll());
        QVERIFY(declarations.contains(u"virtual QString help() const = 0;"));
        QVERIFY(declarations.contains(u"virtual QString usedInProjects(qint64 arg1) const = 0;"));
        QVERIFY(declarations.contains(
            u"virtual QString catalogueShape(const QString &arg1) const = 0;"));
        for (const QString &language : kLanguages) {
            QVERIFY(QFile::exists(
                dir_->filePath(QStringLiteral("out/app_localizations_%1.cpp").arg(language))));
        }
    }

    void refusesAFaultyCatalogue_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("problem");
        QTest::newRow("missing key") << "de"
                                     << "help" << QString() << "missing in this language";
        QTest::newRow("template does not parse") << "fr"
                                                 << "usedInProjects"
                                                 << "Utilisée dans {1, plural, one{{1} projet}"
                                                 << "template does not parse";
        QTest::newRow("plural without other") << "uk"
                                              << "usedInProjects"
                                              << "{1, plural, one{{1} проєкт} few{{1} проєкти}}"
                                              << "plural of {1} has no other form";
        QTest::newRow("unknown parameter") << "es"
                                           << "help"
                                           << "Ayuda {2}"
                                           << "unknown parameter {2}";
        QTest::newRow("type mismatch") << "nl"
                                       << "catalogueShape"
                                       << "{1, plural, one{rond} other{speciaal}}"
                                       << "type mismatch: {1} (String) cannot choose a plural form";
        QTest::newRow("key English lacks") << "de"
                                           << "helpMe"
                                           << "Hilfe"
                                           << "not a key of the English catalogue";
    }

    void refusesAFaultyCatalogue()
    {
        QFETCH(QString, language);
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QString, problem);
        Json json = soundCatalogue(language);
        if (text.isNull())
            json.erase(key.toStdString());
        else
            json[key.toStdString()] = text.toStdString();
        write(language, json);

        QCOMPARE(generate(), 1);
        const QString expected
            = QStringLiteral("app_%1.json: key \"%2\": %3").arg(language, key, problem);
        QVERIFY2(errors_.contains(expected), qPrintable(errors_));
        QVERIFY(!QFile::exists(dir_->filePath(QStringLiteral("out/app_localizations_keys.h"))));
    }

    void putsTheBuildSettingsIntoTheTexts()
    {
        Json english = soundCatalogue(QStringLiteral("en"));
        english["help"] = "Write to @supportEmail@ @ @webDomain@, or @nothing";
        write(QStringLiteral("en"), english);
        QCOMPARE(generate({ QStringLiteral("supportEmail=help@example.org"),
                     QStringLiteral("webDomain=example.org") }),
            0);
        QCOMPARE(errors_, QString());
        QFile source(dir_->filePath(QStringLiteral("out/app_localizations_en.cpp")));
        QVERIFY(source.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(source.readAll())
                    .contains(u"\"Write to help@example.org @ example.org, or @nothing\""));
    }

    void keepsASettingWithoutAValueAndWarns()
    {
        Json german = soundCatalogue(QStringLiteral("de"));
        german["help"] = "Hilfe unter @webDomain@";
        write(QStringLiteral("de"), german);
        QCOMPARE(generate({ QStringLiteral("supportEmail=help@example.org") }), 0);
        QVERIFY2(errors_.contains(
                     u"app_de.json: key \"help\": no value for the build setting @webDomain@"),
            qPrintable(errors_));
        QFile source(dir_->filePath(QStringLiteral("out/app_localizations_de.cpp")));
        QVERIFY(source.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(source.readAll()).contains(u"\"Hilfe unter @webDomain@\""));
    }

    void refusesAnUnknownParameterType()
    {
        Json english = soundCatalogue(QStringLiteral("en"));
        english["@usedInProjects"]["parameters"][0]["type"] = "integer";
        write(QStringLiteral("en"), english);
        QCOMPARE(generate(), 1);
        QVERIFY2(errors_.contains(u"app_en.json: key \"usedInProjects\": unknown parameter type"),
            qPrintable(errors_));
    }
};

MOSALO_TEST(L10nGeneratorTest)
#include "l10n_generator_test.moc"
