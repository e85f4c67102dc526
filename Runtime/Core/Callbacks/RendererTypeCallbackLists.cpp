#include "Runtime/Core/Callbacks/RendererTypeCallbackLists.h"

namespace
{
constinit RendererTypeCallbackList s_RendererTypeCallbacks[kRendererTypeCount];
} // namespace

RendererTypeCallbackList& GetRendererTypeCallbacks(int rendererType)
{
    return s_RendererTypeCallbacks[rendererType];
}
