#include "Runtime/Camera/SavedDeviceMatrices.h"

#include "Runtime/GfxDevice/GfxDevice.h"

void SavedDeviceMatrices::Save(GfxDevice& source)
{
    device = &source;
    world = source.GetWorldMatrix();
    view = source.GetViewMatrix();
    projection = source.GetProjectionMatrix();
}

void SavedDeviceMatrices::Restore() const
{
    if (device == nullptr)
        return;
    // The view matrix makes the view-projection from the projection set before it.
    device->SetProjectionMatrix(projection);
    device->SetViewMatrix(view);
    device->SetWorldMatrix(world);
}
