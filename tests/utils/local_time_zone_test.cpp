/*
 * Checks that pinLocalTimeZone fills in TZ when it is unset and leaves an existing value alone. TZ
 * belongs to the whole process, so its state is saved before each test and put back after it.
 */
#include "support/test_registry.h"
#include "utils/local_time_zone.h"

#include <QFileInfo>
#include <QTest>

using namespace mosalo;

class LocalTimeZoneTest : public QObject {
    Q_OBJECT
private:
    QByteArray saved_;
    // Kept apart from the value so that cleanup can tell an unset TZ from an empty one.
    bool wasSet_ = false;

private Q_SLOTS:
    void init()
    {
        wasSet_ = qEnvironmentVariableIsSet("TZ");
        saved_ = qgetenv("TZ");
    }
    void cleanup()
    {
        if (wasSet_)
            qputenv("TZ", saved_);
        else
            qunsetenv("TZ");
    }

    void namesTheSystemZoneFileWhenTzIsUnset()
    {
        if (!QFileInfo::exists("/etc/localtime"))
            QSKIP("this machine has no /etc/localtime");
        qunsetenv("TZ");
        pinLocalTimeZone();
        QCOMPARE(qgetenv("TZ"), QByteArray(":/etc/localtime"));
    }

    void keepsAZoneThatIsAlreadySet()
    {
        qputenv("TZ", "Europe/Berlin");
        pinLocalTimeZone();
        QCOMPARE(qgetenv("TZ"), QByteArray("Europe/Berlin"));
    }
};

MOSALO_TEST(LocalTimeZoneTest)
#include "local_time_zone_test.moc"
