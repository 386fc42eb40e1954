#include "support/test_registry.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTest>

#include <cstdio>
#include <cstring>

namespace mosalo::test {

std::vector<RegisteredTest> &registeredTests()
{
    static std::vector<RegisteredTest> tests;
    return tests;
}

bool registerTest(const char *name, TestFactory make)
{
    registeredTests().push_back({ name, std::move(make) });
    return true;
}

} // namespace mosalo::test

// Runs every test class of the area; "-class <Name>" runs one. Other arguments go to QtTest.
int main(int argc, char *argv[])
{
    const char *only = nullptr;
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "-class") == 0 && i + 1 < argc) {
            only = argv[++i];
            continue;
        }
        args.push_back(argv[i]);
    }

    QApplication app(argc, argv);
    // Anything a test writes to the standard folders goes to the test folders (~/.qttest), never
    // into a person's own configuration, data or cache; each class has folders of its own there,
    // since the classes run side by side and some clear what they wrote.
    QApplication::setApplicationName(only ? QStringLiteral("mosalo-tests-") + QLatin1String(only)
                                          : QStringLiteral("mosalo-tests"));
    QApplication::setOrganizationName(QStringLiteral("Mosalo"));
    QStandardPaths::setTestModeEnabled(true);

    int failures = 0;
    bool ranAny = false;
    for (const auto &test : mosalo::test::registeredTests()) {
        if (only && std::strcmp(only, test.name) != 0)
            continue;
        ranAny = true;
        auto object = test.make();
        failures += QTest::qExec(object.get(), static_cast<int>(args.size()), args.data());
    }
    // A class that is not registered here (renamed, or its file left out of the build) must not
    // pass as an empty run.
    if (!ranAny) {
        std::fprintf(stderr, "No test class %s in this executable\n", only ? only : "at all");
        return 1;
    }
    return failures == 0 ? 0 : 1;
}
