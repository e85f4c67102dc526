#include "Runtime/Input/ClusterRenderingSetting.h"

namespace
{
bool (*s_ClusterRenderingQuery)() = nullptr;
} // namespace

void SetClusterRenderingQuery(bool (*query)())
{
    s_ClusterRenderingQuery = query;
}

bool IsClusterRenderingEnabled()
{
    return s_ClusterRenderingQuery != nullptr && s_ClusterRenderingQuery();
}
