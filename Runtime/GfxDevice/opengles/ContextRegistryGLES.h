#pragma once
// ContextRegistryGLES: the OpenGL device's record of every GL context it rendered with. Framebuffers
// and vertex arrays are not shared between contexts, so each context gets its own record with its
// own render-target manager and default vertex array. The first context made current is the master
// for the registry's life. A surface destroyed under one context leaves the other contexts' setups
// at once; their framebuffers of it go when each of them is current again. Render thread only.

#include <map>

#include "Runtime/GfxDevice/opengles/CallLayerGLES.h"

class GfxDeviceGLES;
class GLContext;
class RenderTargetManagerGLES;
struct RenderSurfaceGLES;

// The context argument of MakeCurrent that means whatever context is current.
inline GLContext* const kAnyCurrentGLContext = reinterpret_cast<GLContext*>(1);

class ContextRegistryGLES
{
public:
    explicit ContextRegistryGLES(GfxDeviceGLES& device) : m_Device(device) {}
    // Releases every record (deleting their default vertex arrays where vertex arrays exist).
    ~ContextRegistryGLES();
    ContextRegistryGLES(const ContextRegistryGLES&) = delete;
    ContextRegistryGLES& operator=(const ContextRegistryGLES&) = delete;

    // Selects the context's record, made on first use, and resets the call layer's state for it.
    ContextRecordGLES* MakeCurrent(CallLayerGLES& api, GLContext* context);
    ContextRecordGLES* GetCurrentRecord() const { return m_Current; }
    ContextRecordGLES* GetMasterRecord() const { return m_Master; }
    RenderTargetManagerGLES* GetRenderTargets() const;
    // The current record's vertex array, made again when GL no longer knows it.
    GLObjectHandle GetDefaultVertexArray();
    GLObjectHandle GetDefaultFramebuffer() const;
    void ForgetSurfaceInOtherContexts(RenderSurfaceGLES* surface);
    // After the context's objects were lost: every cache and every default vertex array forgets
    // them; no record is current.
    void ResetAll();
    // Removes the context's record; a current or master record removed is no longer either.
    void DestroyContext(GLContext* context);
    std::size_t GetRecordCount() const { return m_Records.size(); }
    ContextRecordGLES* Find(GLContext* context) const;

private:
    void Release(ContextRecordGLES* record);

    GfxDeviceGLES& m_Device;
    CallLayerGLES* m_Api = nullptr;
    std::map<GLContext*, ContextRecordGLES*> m_Records;
    ContextRecordGLES* m_Current = nullptr;
    ContextRecordGLES* m_Master = nullptr;
};
