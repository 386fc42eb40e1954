#pragma once

#include "desktop/projects/inspector/desktop_inspector_services.h"
#include "desktop/projects/library_test_account.h"
#include "pages/app_actions/app_actions.h"
#include "pages/tags/person_tags_scope.h"
#include "services/color_codes_service.h"
#include "services/image_uploads_service.h"

#include <QList>
#include <QUrl>

namespace mosalo::test {

// The program-wide services an inspector reads besides the account's own: uploads that go
// nowhere (no test here uploads), the shipped colour catalogues, and a browser that only records.
struct InspectorStandIns {
    InspectorStandIns()
        : images(uploads())
    {
        awaitTask(colors.loaded());
    }

    ImageUploadsService images;
    ColorCodesService colors;
    // The links the inspector asked the system to open.
    QList<QUrl> opened;

private:
    static ImageUploadsService::Dependencies uploads()
    {
        ImageUploadsService::Dependencies dependencies;
        dependencies.api.apiHost = QStringLiteral("http://127.0.0.1:9");
        return dependencies;
    }
};

// The inspector's services over a library account: its kits, timer, tick and covers; the
// canvas sizes off, tags as asked.
inline DesktopInspectorServices inspectorServices(LibraryAccount &account,
    InspectorStandIns &standIns,
    ProjectsFlow *flow = nullptr,
    bool tagsOn = false)
{
    AccountScope &scope = *account.scope;
    return DesktopInspectorServices { scope.projects(),
        *account.timer,
        account.tick,
        account.covers,
        standIns.images,
        *account.analytics.manager,
        scope.accountPreferences(),
        standIns.colors,
        personTagsScopeOf(scope),
        scope.tags(),
        [tagsOn] { return tagsOn; },
        scope.userId(),
        flow,
        [&standIns](const QUrl &url) {
            standIns.opened << url;
            return true;
        },
        [] { return false; },
        {},
        scope.drillsStock(),
        scope.customColors(),
        &account.preferences.preferences(),
        nullptr,
        {} };
}

} // namespace mosalo::test
