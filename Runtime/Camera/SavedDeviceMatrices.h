#pragma once
// The world, view and projection matrices of a graphics device, kept around drawing that sets its
// own (screen-space overlays, the software cursor) and put back afterwards. Main thread, like the
// device's matrices.

#include "Runtime/Math/Matrix4x4.h"

class GfxDevice;

struct SavedDeviceMatrices
{
    GfxDevice* device = nullptr;
    Matrix4x4f world;
    Matrix4x4f view;
    Matrix4x4f projection;

    // Remembers the device and copies its matrices (the projection as last passed to it).
    void Save(GfxDevice& source);
    // Sets the projection, then the view, then the world matrix back on the remembered device;
    // nothing when none was saved.
    void Restore() const;
};
