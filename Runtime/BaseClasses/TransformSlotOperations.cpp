#include "Runtime/BaseClasses/TransformSlotOperations.h"

namespace
{
const TransformSlotOperations* s_Operations = nullptr;
}

void SetTransformSlotOperations(const TransformSlotOperations* operations)
{
    s_Operations = operations;
}

const TransformSlotOperations* GetTransformSlotOperations()
{
    return s_Operations;
}
