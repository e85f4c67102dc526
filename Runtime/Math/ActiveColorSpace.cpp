#include "Runtime/Math/ActiveColorSpace.h"

namespace
{
ActiveColorSpaceQuery s_ActiveColorSpaceQuery = nullptr;
} // namespace

void SetActiveColorSpaceQuery(ActiveColorSpaceQuery query)
{
    s_ActiveColorSpaceQuery = query;
}

int GetActiveColorSpace()
{
    return s_ActiveColorSpaceQuery != nullptr ? s_ActiveColorSpaceQuery() : -1;
}
