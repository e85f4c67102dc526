#include "Runtime/GfxDevice/GraphicsCaps.h"

#include "Runtime/Core/LazyGlobal.h"

namespace
{
LazyGlobal<GraphicsCaps> s_GraphicsCaps(kMemGfxDevice);
}

void GraphicsCaps::ResetStrings()
{
    rendererText.clear();
    vendorText.clear();
    driverVersionText.clear();
    apiVersionText.clear();
    driverDetailsText.clear();
}

GraphicsCaps* GetGraphicsCaps()
{
    return s_GraphicsCaps.Get();
}
