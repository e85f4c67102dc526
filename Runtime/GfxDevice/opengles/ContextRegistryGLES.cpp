#include "Runtime/GfxDevice/opengles/ContextRegistryGLES.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/opengles/GLPlatformServices.h"
#include "Runtime/GfxDevice/opengles/RenderTargetManagerGLES.h"

ContextRegistryGLES::~ContextRegistryGLES()
{
    for (auto& [context, record] : m_Records)
        Release(record);
    m_Records.clear();
}

void ContextRegistryGLES::Release(ContextRecordGLES* record)
{
    if (m_Api != nullptr && m_Api->GetCapabilities().glHasVertexArrayObjects &&
        record->defaultVertexArray.name != 0 &&
        m_Api->GetCurrentContext() == record->defaultVertexArray.context)
        m_Api->DeleteVertexArray(record->defaultVertexArray);
    MOXEL_DELETE(record->renderTargets, kMemGfxDevice);
    MOXEL_DELETE(record, kMemGfxDevice);
}

ContextRecordGLES* ContextRegistryGLES::MakeCurrent(CallLayerGLES& api, GLContext* context)
{
    m_Api = &api;
    if (context == kAnyCurrentGLContext)
    {
        api.SetCurrentContext(GetCurrentGLContext());
        if (m_Master != nullptr)
        {
            m_Current = m_Master;
            api.ApplyDefaultState(*m_Current);
            return m_Current;
        }
    }
    else
        api.SetCurrentContext(GetCurrentGLContext());
    if (m_Current == nullptr || m_Current->context != context)
    {
        ContextRecordGLES* record = Find(context);
        if (record == nullptr)
        {
            record = MOXEL_NEW(ContextRecordGLES, kMemGfxDevice);
            record->context = context;
            if (api.GetCapabilities().glHasVertexArrayObjects)
                record->defaultVertexArray = api.GenVertexArray();
            record->renderTargets = MOXEL_NEW(RenderTargetManagerGLES, kMemGfxDevice, api, m_Device, *record);
            if (m_Records.empty())
                m_Master = record;
            m_Records.emplace(context, record);
        }
        m_Current = record;
    }
    api.ApplyDefaultState(*m_Current);
    return m_Current;
}

ContextRecordGLES* ContextRegistryGLES::Find(GLContext* context) const
{
    const auto found = m_Records.find(context);
    return found != m_Records.end() ? found->second : nullptr;
}

RenderTargetManagerGLES* ContextRegistryGLES::GetRenderTargets() const
{
    return m_Current != nullptr ? m_Current->renderTargets : nullptr;
}

GLObjectHandle ContextRegistryGLES::GetDefaultVertexArray()
{
    if (m_Current == nullptr)
        return GLObjectHandle{};
    GLObjectHandle& vertexArray = m_Current->defaultVertexArray;
    if (m_Api != nullptr && m_Api->GetCapabilities().glHasVertexArrayObjects &&
        !m_Api->IsVertexArray(vertexArray))
    {
        vertexArray = m_Api->GenVertexArray();
        // A generated name becomes a vertex array only once it is bound.
        m_Api->BindVertexArray(vertexArray);
    }
    return vertexArray;
}

GLObjectHandle ContextRegistryGLES::GetDefaultFramebuffer() const
{
    return m_Current != nullptr ? m_Current->defaultFramebuffer : GLObjectHandle{};
}

void ContextRegistryGLES::ForgetSurfaceInOtherContexts(RenderSurfaceGLES* surface)
{
    for (auto& [context, record] : m_Records)
    {
        if (record != m_Current)
            record->renderTargets->ForgetSurface(surface);
    }
}

void ContextRegistryGLES::ResetAll()
{
    for (auto& [context, record] : m_Records)
    {
        record->renderTargets->Reset();
        // The vertex array went with the lost objects: the record's next reset makes a new one
        // rather than binding a name GL may have handed out again.
        record->defaultVertexArray = GLObjectHandle{};
    }
    m_Current = nullptr;
}

void ContextRegistryGLES::DestroyContext(GLContext* context)
{
    const auto found = m_Records.find(context);
    if (found == m_Records.end())
        return;
    // The records are gone: pointers to them would be left dangling.
    if (m_Current == found->second)
        m_Current = nullptr;
    if (m_Master == found->second)
        m_Master = nullptr;
    Release(found->second);
    m_Records.erase(found);
}
