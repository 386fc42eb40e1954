/*
 * Runs the catalogue generator as a separate program and judges it by its exit code, its error
 * output and the files it leaves. Every run starts from a new temporary directory holding six
 * sound catalogues; a test then overwrites some of them or adds areas.json, calls generate() and
 * reads the results. Faulty input has to end with exit code 1 and a message naming the file and
 * key or area, while a missing build setting is only a warning. The generator's rules on areas and
 * on rewriting files are checked here as well.
 */
#include "support/test_registry.h"
#include "utils/json.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace mosalo;

namespace {

// init() writes one catalogue per entry, and several tests expect one set of generated files per
// entry, so this list has to match the languages the generator expects.
const QStringList kLanguages = { QStringLiteral("en"),
    QStringLiteral("de"),
    QStringLiteral("es"),
    QStringLiteral("fr"),
    QStringLiteral("nl"),
    QStringLiteral("uk") };

// A small catalogue in all six languages that the generator accepts.
Json soundCatalogue(const QString &language)
{
    // Placeholders are numbered from 1: {1} is the first parameter. The three messages cover a
    // text without parameters, a plural chosen by a number and a select chosen by a text.
    Json json = { { "@@locale", language.toStdString() },
        { "help", "Help" },
        { "usedInProjects", "Used in {1, plural, one{1 project} other{{1} projects}}" },
        { "catalogueShape", "{1, select, round{round} other{special}}" } };
    // Parameter types are given in the English catalogue alone and hold for the other languages.
    // The nested braces make "parameters" a list of one object, which
    // refusesAnUnknownParameterType() reaches through [0].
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
    // Deleting the QTemporaryDir removes the directory with everything in it, so no run sees the
    // files of an earlier one.
    std::unique_ptr<QTemporaryDir> dir_;
    // Error output of the last finished generate() call. It is not cleared between runs, so read
    // it only after calling generate() in the same test.
    QString errors_;

    // Opening with WriteOnly truncates, so a second call with the same name replaces the file. The
    // "in" folder must exist already, which init() sees to.
    void writeFile(const QString &name, const Json &json)
    {
        QFile file(dir_->filePath(QStringLiteral("in/") + name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(json.dump(2)));
    }

    void write(const QString &language, const Json &json)
    {
        writeFile(QStringLiteral("app_%1.json").arg(language), json);
    }

    // A file that cannot be opened reads as empty text. A check that something is absent from it
    // would then pass by itself, so pair it with a check that something is present, as
    // givesAnAreaItsOwnClass() does.
    [[nodiscard]] QString output(const QString &name) const
    {
        QFile file(dir_->filePath(QStringLiteral("out/") + name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Passes the input folder, the output folder and then the settings as name=value arguments.
    // The result is -1 when the program does not start or runs longer than 30 seconds; tests
    // expect 0 or 1, so either case fails them.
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
        // Only "in" is made here. The "out" folder is left to the generator, which must create it
        // along with the folders below it.
        QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("in")));
        for (const QString &language : kLanguages)
            write(language, soundCatalogue(language));
    }

    void cleanup() { dir_.reset(); }

    // Without areas.json all keys belong to the common header. The catalogue type int becomes
    // qint64 and String becomes const QString &, and a parameter is named by its position, arg1.
    // Empty error output shows that a sound catalogue gives no warnings either.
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

    // Each row spoils one key in one language and leaves the other five catalogues sound, so the
    // message has to point at exactly that file and key.
    void refusesAFaultyCatalogue_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("problem");
        // The null text tells the test to remove the key instead of replacing its template.
        QTest::newRow("missing key") << "de"
                                     << "help" << QString() << "missing in this language";
        // The last brace is missing: the one after "projet" closes the one form, and the plural
        // itself stays open.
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
        // The Dutch file declares no types. The mismatch shows only against the English entry,
        // where this parameter is a String and so fits a select but not a plural.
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
        // isNull() and not isEmpty(): an empty but non-null text would still be written as a
        // template, and only a null one erases the key.
        if (text.isNull())
            json.erase(key.toStdString());
        else
            json[key.toStdString()] = text.toStdString();
        write(language, json);

        QCOMPARE(generate(), 1);
        const QString expected
            = QStringLiteral("app_%1.json: key \"%2\": %3").arg(language, key, problem);
        QVERIFY2(errors_.contains(expected), qPrintable(errors_));
        // The output folder was new, so a missing keys header means the generator stopped before
        // writing it and left no half-made set behind.
        QVERIFY(!QFile::exists(dir_->filePath(QStringLiteral("out/app_localizations_keys.h"))));
    }

    // A pages area drops its first folder, a desktop area keeps it as a prefix. That keeps
    // pages/projects and desktop/projects apart, as projects_texts.h and desktop_projects_texts.h.
    void givesAnAreaItsOwnClass_data()
    {
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("className");
        QTest::newRow("page feature") << "pages/legend_scan"
                                      << "texts/legend_scan_texts.h"
                                      << "LegendScanTexts";
        QTest::newRow("desktop feature") << "desktop/projects"
                                         << "texts/desktop_projects_texts.h"
                                         << "DesktopProjectsTexts";
    }

    void givesAnAreaItsOwnClass()
    {
        QFETCH(QString, area);
        QFETCH(QString, header);
        QFETCH(QString, className);
        writeFile(QStringLiteral("areas.json"),
            Json { { area.toStdString(), Json::array({ "usedInProjects" }) } });
        QCOMPARE(generate(), 0);
        QCOMPARE(errors_, QString());

        const QString texts = output(header);
        // The base is virtual so that a language class deriving from several area classes still
        // holds a single AppLocalizations.
        QVERIFY2(texts.contains(QStringLiteral("class ") + className
                     + QStringLiteral(" : public virtual AppLocalizations {")),
            qPrintable(texts));
        QVERIFY(
            texts.contains(QStringLiteral("static const ") + className + QStringLiteral(" &of(")));
        QVERIFY(texts.contains(u"virtual QString usedInProjects(qint64 arg1) const = 0;"));
        QVERIFY(!texts.contains(u"help()"));

        // A key listed in an area moves: its accessor is declared in the area's header and must be
        // gone from the common one, where the unlisted help() stays.
        const QString common = output(QStringLiteral("app_localizations_keys.h"));
        QVERIFY(common.contains(u"virtual QString help() const = 0;"));
        QVERIFY(!common.contains(u"usedInProjects"));

        for (const QString &language : kLanguages) {
            const QString declaration
                = output(QStringLiteral("app_localizations_%1.h").arg(language));
            QVERIFY(declaration.contains(
                QStringLiteral("#include \"l10n/") + header + QLatin1Char('"')));
            QVERIFY(declaration.contains(QStringLiteral("public ") + className));
            QVERIFY(declaration.contains(u"QString usedInProjects(qint64) const override;"));
        }
        // The cast from the common base down to the area class has to be a dynamic_cast, because
        // C++ does not allow a static_cast down from a virtual base.
        QVERIFY(output(QStringLiteral("message_by_key.cpp"))
                    .contains(QStringLiteral("dynamic_cast<const ") + className
                        + QStringLiteral(" &>(l10n).usedInProjects(")));
    }

    // A key added to one area rewrites that area's header and the languages' files, so that
    // only the views of that feature are compiled again.
    void aNewKeyRewritesOnlyItsAreasHeader()
    {
        writeFile(QStringLiteral("areas.json"),
            Json { { "pages/projects", Json::array({ "usedInProjects" }) },
                { "desktop/projects", Json::array({ "catalogueShape" }) } });
        QCOMPARE(generate(), 0);
        const QStringList untouched = { QStringLiteral("app_localizations_keys.h"),
            QStringLiteral("texts/desktop_projects_texts.h") };
        // Setting the files back a day makes any rewrite visible at once, with no need to wait
        // between the two runs or to rely on fine file times.
        const QDateTime longAgo = QDateTime::currentDateTimeUtc().addDays(-1);
        // ReadWrite opens the file without emptying it. WriteOnly would truncate it, and the
        // second run would then find a changed text and write the file again.
        const auto age = [this, &longAgo](const QString &name) {
            QFile file(dir_->filePath(QStringLiteral("out/") + name));
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(longAgo, QFileDevice::FileModificationTime));
        };
        for (const QString &name : untouched)
            age(name);
        // The header that must change is set back as well, so that its newer time can come only
        // from the second run.
        age(QStringLiteral("texts/projects_texts.h"));

        // The new key goes into all six catalogues, as a language without it would be refused;
        // only English gives its type.
        for (const QString &language : kLanguages) {
            Json json = soundCatalogue(language);
            json["projectsCount"] = "{1} projects";
            if (language == u"en")
                json["@projectsCount"] = { { "parameters", { { { "type", "int" } } } } };
            write(language, json);
        }
        // The key must also be listed under its area. Left out, it would count as a common key and
        // change app_localizations_keys.h, which has to stay untouched.
        writeFile(QStringLiteral("areas.json"),
            Json { { "pages/projects", Json::array({ "usedInProjects", "projectsCount" }) },
                { "desktop/projects", Json::array({ "catalogueShape" }) } });
        QCOMPARE(generate(), 0);
        QCOMPARE(errors_, QString());

        // Builds a new QFileInfo on each call, so no cached time is read. Comparing with longAgo
        // works although one is local time and the other UTC, since QDateTime compares moments.
        const auto modified = [this](const QString &name) {
            return QFileInfo(dir_->filePath(QStringLiteral("out/") + name)).lastModified();
        };
        for (const QString &name : untouched)
            QVERIFY2(modified(name) == longAgo, qPrintable(name));
        QVERIFY(modified(QStringLiteral("texts/projects_texts.h")) > longAgo);
        QVERIFY(output(QStringLiteral("texts/projects_texts.h"))
                    .contains(u"virtual QString projectsCount(qint64 arg1) const = 0;"));
    }

    // The rows are valid JSON throughout; what is refused is the content. A key may stand in one
    // area once, must exist in English, and an area must be a feature folder holding a list.
    void refusesFaultyAreas_data()
    {
        QTest::addColumn<QString>("areas");
        QTest::addColumn<QString>("problem");
        QTest::newRow("key in two areas")
            << R"({"pages/projects": ["help"], "desktop/projects": ["help"]})"
            << R"(areas.json: key "help": listed in two areas, "pages/projects" and )"
               R"("desktop/projects")";
        QTest::newRow("key twice in one area")
            << R"({"pages/projects": ["help", "help"]})"
            << R"(areas.json: key "help": listed twice in "pages/projects")";
        QTest::newRow("unknown key")
            << R"({"pages/projects": ["helpMe"]})"
            << R"(areas.json: key "helpMe": not a key of the English catalogue)";
        QTest::newRow("not a feature folder")
            << R"({"widgets": ["help"]})"
            << R"(areas.json: area "widgets": an area is a feature folder)";
        QTest::newRow("not a list") << R"({"pages/projects": "help"})"
                                    << R"(areas.json: area "pages/projects": must be a list)";
    }

    void refusesFaultyAreas()
    {
        QFETCH(QString, areas);
        QFETCH(QString, problem);
        writeFile(QStringLiteral("areas.json"), Json::parse(areas.toStdString()));
        QCOMPARE(generate(), 1);
        QVERIFY2(errors_.contains(problem), qPrintable(errors_));
        QVERIFY(!QFile::exists(dir_->filePath(QStringLiteral("out/app_localizations_keys.h"))));
    }

    void putsTheBuildSettingsIntoTheTexts()
    {
        Json english = soundCatalogue(QStringLiteral("en"));
        // Only a known name between two @ signs is replaced. The single @ in the middle and
        // "@nothing", which has no closing sign, have to come through as they are.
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
        // Only supportEmail is given, so @webDomain@ has no value. The run still succeeds with 0,
        // warns with file and key, and keeps the mark in the text.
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
        // "int" is a known type and "integer" is not. The catalogue is otherwise sound, so the
        // type name alone causes the refusal.
        english["@usedInProjects"]["parameters"][0]["type"] = "integer";
        write(QStringLiteral("en"), english);
        QCOMPARE(generate(), 1);
        QVERIFY2(errors_.contains(u"app_en.json: key \"usedInProjects\": unknown parameter type"),
            qPrintable(errors_));
    }
};

MOSALO_TEST(L10nGeneratorTest)
#include "l10n_generator_test.moc"
