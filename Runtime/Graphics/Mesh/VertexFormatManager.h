#pragma once
// The process-wide set of vertex formats: one VertexFormat per distinct channel layout, kept until
// the runtime's clean-up, so that everything drawing with one layout shares one format (and with
// it the device's declarations). Any thread: interning is locked.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/GfxBuffers.h"
#include "Runtime/Threads/Mutex.h"

class VertexFormat;

class VertexFormatManager
{
public:
    VertexFormatManager();
    ~VertexFormatManager();
    VertexFormatManager(const VertexFormatManager&) = delete;
    VertexFormatManager& operator=(const VertexFormatManager&) = delete;

    // The format of the layout (indexed by ShaderChannel); made on the first request for it, with
    // the next id (1, 2, 3 ... in order of first request). Null without memory.
    const VertexFormat* GetVertexFormat(const VertexChannelLayout (&channels)[8]);
    // Empties every format's declaration cache (the declarations belong to the devices).
    void ClearDeclarationCaches();
    size_t GetFormatCount();
    bool Holds(const VertexFormat* format);

private:
    Mutex m_Lock;
    dynamic_array<VertexFormat*> m_Formats;
};

// Created by the runtime's initialisation (or on first use) and destroyed by its clean-up, which
// also resets the static vertex formats resolved from it.
VertexFormatManager& GetVertexFormatManager();
