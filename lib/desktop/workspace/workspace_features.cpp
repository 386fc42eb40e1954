#include "desktop/workspace/workspace_feature.h"

namespace mosalo {

// Each feature's folder defines its entry; the build writes one line per feature of its list.
#define MOSALO_WORKSPACE_FEATURE(folder) WorkspaceFeature folder##WorkspaceFeature();
#include "desktop/workspace_features.inc"
#undef MOSALO_WORKSPACE_FEATURE

QList<WorkspaceFeature> workspaceFeatures()
{
    return {
#define MOSALO_WORKSPACE_FEATURE(folder) folder##WorkspaceFeature(),
#include "desktop/workspace_features.inc"
#undef MOSALO_WORKSPACE_FEATURE
    };
}

} // namespace mosalo
