#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace mosalo::test {

using TestFactory = std::function<std::unique_ptr<QObject>()>;

struct RegisteredTest {
    const char *name;
    TestFactory make;
};

std::vector<RegisteredTest> &registeredTests();
bool registerTest(const char *name, TestFactory make);

} // namespace mosalo::test

// Registers a QtTest class with the area's test executable. Put it after the class, in its .cpp.
#define MOSALO_TEST(Class)                                                                         \
    namespace {                                                                                    \
    [[maybe_unused]] const bool registered##Class                                                  \
        = mosalo::test::registerTest(#Class, [] { return std::unique_ptr<QObject>(new Class); });  \
    }
