#include "Runtime/Input/ClusterRenderingSetting.h"

namespace
{
bool (*s_ClusterRenderingQuery)() = nullptr;
void (*s_RunInBackgroundHook)() = nullptr;
} // namespace

void SetClusterRenderingQuery(bool (*query)())
{
    s_ClusterRenderingQuery = query;
}

bool IsClusterRenderingEnabled()
{
    return s_ClusterRenderingQuery != nullptr && s_ClusterRenderingQuery();
}

void SetClusterRunInBackgroundHook(void (*hook)())
{
    s_RunInBackgroundHook = hook;
}

void RequestClusterRunInBackground()
{
    if (s_RunInBackgroundHook != nullptr)
        s_RunInBackgroundHook();
}
