#pragma once
// Shader (ClassID 48): one shader asset. It keeps its stored form (the parsed form) until its
// built form is made on the main thread (on awake, or first when another shader names it), then
// owns that RuntimeShader. A shader whose build leaves no sub-shader is unsupported: it shares
// the built-in error shader's form (null before the error shader is loaded). Its name is the one
// declared in its source (m_ShaderName), not the asset name. A read keeps the decoded program blob
// of the running device's platform (the other platforms' blocks are dropped) until the form is
// built, from which the build makes the GPU programs. After each build the active sub-shader is
// selected and the shadow-caster pass found. Main thread, except the transfer read and the
// threaded awake.

#include <cstdint>
#include <utility>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderBlob.h"

class Shader : public NamedObject
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(Shader, NamedObject, 48)

    Shader(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Shader() override;

    void CleanupBeforeDelete() override;
    void AwakeFromLoad(int awakeMode) override;
    void AwakeFromLoadThreaded() override;

    const char* GetName() const override { return m_ShaderName.c_str(); }
    void SetName(const char* name) override { m_ShaderName.assign(name != nullptr ? name : ""); }
    const core::string& GetShaderName() const { return m_ShaderName; }

    MOXEL_DECLARE_OBJECT_SERIALIZE();

    // Builds the form when it still needs it (the body of AwakeFromLoad). A shader reached again
    // while its own build runs (a fallback cycle) is left as it is.
    void EnsureRuntimeShader();
    bool NeedsParsing() const { return m_NeedsParsing; }
    bool IsBuilding() const { return m_Building; }

    // Null only before the error shader is loaded (or between the threaded and main awake).
    const RuntimeShader* GetRuntimeShader() const { return m_RuntimeShader; }
    RuntimeShader* GetRuntimeShader() { return m_RuntimeShader; }
    bool IsSupported() const;
    // Without a form (before graphics start) these answer 2000, 0, -1 and 0.
    int GetRenderQueue() const;
    int GetActiveSubShaderIndex() const;
    int GetMaximumLOD() const;
    int GetDisableBatching() const;
    // Stores the level and reselects; a shader on the shared error form leaves that form alone.
    void SetMaximumLOD(int lod);
    // The value id of the tag in the active sub-shader, or (activeSubShaderOnly false) in the first
    // sub-shader that has it; 0 when none.
    int GetTagValue(int tagName, bool activeSubShaderOnly) const;
    // The index of the first sub-shader whose tag tagName has the value tagValue, -1 when none.
    int FindSubShaderWithTag(int tagName, int tagValue) const;
    // The shadow-caster pass for a sub-shader: its own, else the shader-wide one (possibly of
    // another sub-shader); null (index 0) when the sub-shader casts no shadows.
    ShaderPass* GetShadowCasterPass(int subShader, int& passIndex) const;
    // The shader a named dependency ("from" name) designates, found as the build finds shaders;
    // null when the form has no such dependency.
    Shader* GetDependency(const core::string& name);
    // Recomputes the shadow-caster fields from the form (after passes were pruned).
    void UpdateShadowCasterPass();
    // Replaces an own form by the shared error form (deferred shader work).
    void SwitchToErrorRuntimeShader();
    // A new copy of the default properties (label, reference count 1); null without a form.
    ShaderPropertyStore* CopyDefaultProperties(MemLabelIdentifier label) const;

    // Entry index of the decoded program blob: its first byte (inside the shader's buffer, valid
    // until the form is built or the shader read anew) and length; false with null and 0 when the
    // blob has no such entry.
    bool GetBlobEntry(std::uint32_t index, const std::uint8_t** data, std::uint32_t* length) const;

    // The stored form for building in code (tools and tests); null once the form is built.
    SerializedShader* GetParsedForm() { return m_ParsedForm; }
    // Marks the stored form as changed so the next EnsureRuntimeShader builds it.
    void SetNeedsParsing() { m_NeedsParsing = true; }
    // The program blob a tool writes with the shader (each platform's LZ4 block of entries);
    // never set on shaders that were read.
    void SetCompressedBlob(CompressedShaderBlob blob) { m_CompressedBlob = std::move(blob); }
    dynamic_array<PPtr<Shader>>& GetDependencies() { return m_Dependencies; }
    bool IsBaked() const { return m_ShaderIsBaked; }
    void SetBaked(bool baked) { m_ShaderIsBaked = baked; }

    // The shader named name through the script mapper in the manager context (renamed built-in
    // shaders included); null when there is no script mapper or no such shader.
    static Shader* Find(const core::string& name);

    // The global level of detail and render-pipeline name; a change reselects every live shader.
    static int GetGlobalMaximumLOD();
    static void SetGlobalMaximumLOD(int lod);
    static const core::string& GetGlobalRenderPipeline();
    static void SetGlobalRenderPipeline(const core::string& name);

    // Attaches the factory (alignment 16, the requested label) to the record of ClassID 48.
    static bool RegisterFactory();

private:
    void CreateRuntimeShader();
    void DestroyOwnRuntimeShader();
    // Every shader on form is left without one, to take the next error form.
    static void DetachFromForm(const RuntimeShader* form);
    friend void ReleaseErrorShaderData();

    RuntimeShader* m_RuntimeShader = nullptr;
    ShaderPass* m_ShadowCasterPass = nullptr; // borrowed from the form
    std::int32_t m_ShadowCasterPassIndex = 0;
    core::string m_ShaderName;
    dynamic_array<PPtr<Shader>> m_Dependencies;
    bool m_ShaderIsBaked = false;
    bool m_NeedsParsing = false;
    bool m_Building = false;
    SerializedShader* m_ParsedForm = nullptr;
    dynamic_array<std::uint8_t> m_DecompressedBlob = dynamic_array<std::uint8_t>(kMemDynamicArray);
    CompressedShaderBlob m_CompressedBlob;
};

// The error shader's form, shared by every unsupported shader; null until the error shader is
// looked up (or when it has none).
RuntimeShader* GetErrorRuntimeShader();
// At graphics shutdown: destroys the error form; the shaders that shared it (the error shader
// too) are left without a form and take the error form loaded next time they are built or looked
// at. Then the shader-system globals are reset.
void ReleaseErrorShaderData();
