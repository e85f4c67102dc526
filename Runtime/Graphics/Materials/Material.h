#pragma once
// Material (ClassID 21): binds a shader to saved property values, keywords, a render-queue
// override and a few switches (the saved half, which is serialized), and keeps the runtime half in
// a copy-on-write SharedMaterialData: the shader's default properties overlaid with the saved
// values. Reads build the runtime half when it is not built; writes build, then take a private
// copy of the block, then change it. A missing shader is replaced by the built-in error shader.
// Setters update a saved entry only when the sheet already has one for the id: other values live
// in the runtime store only and are lost on a rebuild. Main thread.

#include <cstdint>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Graphics/Materials/MaterialPropertySheet.h"
#include "Runtime/Graphics/Materials/SharedMaterialData.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/Shader.h"

class ShaderSubProgram;
struct ShaderPassContext;

class Material : public NamedObject
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(Material, NamedObject, 21)

    explicit Material(MemLabelIdentifier label);
    ~Material() override;

    void CleanupBeforeDelete() override;
    void AwakeFromLoad(int awakeMode) override;
    // ResetWithShader with the resolved shader.
    void Reset() override;
    std::uint64_t GetRuntimeMemorySize() const override;

    MOXEL_DECLARE_OBJECT_SERIALIZE();

    // The runtime half.
    void UnshareMaterialData();
    // Builds the runtime properties; the shader used (the error shader without one).
    Shader* BuildProperties();
    void UpdateStateHashes();
    void OnPropertyChanged(int propertyID);
    // Builds and refreshes as needed and adds a reference the caller releases.
    SharedMaterialData* AcquireSharedMaterialData();
    // The block with a reference added when it is built and clean, else null; never builds.
    SharedMaterialData* TryAcquireSharedMaterialData();
    const SharedMaterialData* GetSharedMaterialData() const { return m_SharedMaterialData; }
    void ClearRuntimeProperties();
    // The built data of shader goes away: a block built on it takes the loaded error shader (null
    // when none is loaded) and is built again on its next use.
    void OnShaderDataReleased(const Shader* shader);

    Shader* GetShader() const;
    InstanceID GetShaderInstanceID() const { return m_Shader.GetInstanceID(); }
    void SetShader(Shader* shader);
    void ResetWithShader(Shader* shader);

    // Property values by property-name id.
    void SetFloat(int id, float value);
    float GetFloat(int id);
    void SetColor(int id, const ColorRGBAf& color);
    ColorRGBAf GetColor(int id);
    void SetVector(int id, const Vector4f& value);
    void SetColorComponent(int id, int component, float value);
    // A texture by instance ID (0 for none).
    void SetTexture(int id, InstanceID texture);
    // The saved entry's texture (null when missing or none).
    Object* GetTexture(int id) const;
    void SetTextureScaleAndOffset(int id, const Vector2f& scale, const Vector2f& offset);
    // One of scale x, scale y, offset x, offset y (component 0-3).
    void SetTextureScaleOffsetComponent(int id, int component, float value);
    Vector4f GetTextureScaleAndOffset(int id);
    bool HasProperty(int id);
    // Matrices, buffers and arrays live in the runtime store only: a rebuild drops them.
    void SetMatrix(int id, const Matrix4x4f& value);
    // The identity when missing.
    Matrix4x4f GetMatrix(int id);
    void SetBuffer(int id, std::uint32_t bufferHandle);
    // Counts above 1023 are cut and an array keeps the count it was made with (with warnings).
    void SetFloatArray(int id, const float* values, int count);
    void SetVectorArray(int id, const Vector4f* values, int count);
    void SetMatrixArray(int id, const Matrix4x4f* values, int count);
    // The elements of an array of kind 0-2 and their count; null and 0 when missing.
    const std::uint8_t* GetArray(int id, ShaderPropertyKind kind, int& count);

    // Keywords.
    void EnableKeyword(const core::string& name);
    void DisableKeyword(const core::string& name);
    bool IsKeywordEnabled(const core::string& name) const;
    void SetKeywordSet(const ShaderKeywordSet& keywords);
    void SetKeywordsFromString(const core::string& names);
    const core::string& GetShaderKeywordString() const { return m_ShaderKeywords; }

    // Passes of the active sub-shader of the shader (the error shader without one).
    int GetPassCount() const;
    // The pass's name; empty, with an error, for an index the sub-shader lacks or without a shader.
    core::string GetPassName(int pass) const;
    // The first pass named exactly name, else -1 (with an error when there is no shader at all).
    int FindPass(const core::string& name) const;
    // Applies the pass of the sub-shader over context with the material's keywords added; the
    // pass's program id, or -1 (with an error for indices the shader does not have).
    int SetPass(int pass, ShaderPassContext& context, int subShader, int flags);
    // The common tail of pass application: builds and refreshes the block as needed, ORs the
    // material's keywords into the context's for the call and restores them after. applied, when
    // given, receives the six stage sub-programs bound (null where none).
    int ApplyPass(ShaderPassContext& context, Shader& shader, int subShader, int pass, int flags,
                  ShaderSubProgram** applied = nullptr);
    // Switches a pass off or on by its pass-name id, for this material only.
    void SetShaderPassEnabled(int passNameID, bool enabled);
    bool GetShaderPassEnabled(int passNameID) const;

    // Tags. An override of a shader tag by ids; a value id of 0 or less removes it.
    void SetOverrideTag(int tagID, int valueID);
    int GetOverrideTag(int tagID) const;
    // By names; an empty value removes the override.
    void SetOverrideTag(const core::string& tag, const core::string& value);
    core::string GetOverrideTag(const core::string& tag) const;
    // The override when positive, else the shader's tag, else 0 (0 also without a shader).
    int GetTagValue(int tagID, bool activeSubShaderOnly) const;
    // GetTagValue's value by name, or defaultValue when the tag is not found.
    core::string GetTag(const core::string& tag, bool activeSubShaderOnly, const core::string& defaultValue) const;

    int GetCustomRenderQueue() const { return m_CustomRenderQueue; }
    // -1 gives the shader's queue back.
    void SetCustomRenderQueue(int queue) { m_CustomRenderQueue = queue; }
    // The override when it is 0 or more, else the shader's queue.
    int GetActualRenderQueue() const;
    bool GetEnableInstancing() const { return m_EnableInstancingVariants; }
    void SetEnableInstancing(bool enabled);
    bool GetDoubleSidedGI() const { return m_DoubleSidedGI; }
    void SetDoubleSidedGI(bool enabled) { m_DoubleSidedGI = enabled; }
    std::uint32_t GetLightmapFlags() const { return m_LightmapFlags; }
    void SetLightmapFlags(std::uint32_t flags) { m_LightmapFlags = flags; }

    // Everything but the shader and the property values.
    void CopySettingsFrom(Material& source);
    // Blends the runtime floats and vectors of from towards to into this material's; saved values
    // and the state hashes are left alone.
    void LerpProperties(Material& from, Material& to, float t);
    // Saved and runtime properties and the settings; the shader stays.
    void CopyPropertiesFromMaterial(Material& source);
    // CRC-32 of the shader reference, keywords and saved properties.
    std::uint32_t ComputeContentCRC();

    MoxelPropertySheet& GetSavedProperties() { return m_SavedProperties; }

    // A new material of shader, named after it, built.
    static Material* CreateMaterial(Shader* shader, int hideFlags);
    // A new material with source's name, shader, saved properties and settings.
    static Material* CreateMaterialCopy(Material& source, int hideFlags);

    // The material itself when it already belongs to owner (null: no owner), else a new copy of
    // it (of the "Standard" built-in material for null) named "<name> (Instance)" that does, with
    // the source's runtime block. Outside play mode, unless allowed, an error is logged first.
    static Material* InstantiateForOwner(Material* material, Object* owner, bool allowOutsidePlayMode);
    // The material of empty or unloaded material slots: no shader, so it draws with the error
    // shader. Made when graphics have been initialised; null before.
    static void CreateFallbackMaterial();
    static Material* GetFallbackMaterial();
    InstanceID GetOwnerInstanceID() const { return m_OwnerInstanceID; }

    static bool RegisterFactory();

private:
    void EnsureSharedMaterialData();
    void PrepareToWrite();
    void ResetShaderDependentState();
    void ParseKeywordString();

    PPtr<Shader> m_Shader;
    std::int32_t m_CustomRenderQueue = -1;
    std::int32_t m_OwnerInstanceID = 0;
    MoxelPropertySheet m_SavedProperties;
    core::string m_ShaderKeywords;
    bool m_EnableInstancingVariants = false;
    bool m_DoubleSidedGI = false;
    std::uint32_t m_LightmapFlags = 4;
    SharedMaterialData* m_SharedMaterialData = nullptr;
};

// The built-in material of the named shader (of the error shader when no shader has that name),
// made on first use with hide flags 61 and remembered by instance ID in cache: a destroyed one is
// made again.
Material* GetBuiltinMaterial(InstanceID& cache, const char* shaderName);
// The built-in material of the "Standard" shader (of the error shader when there is no
// "Standard"), made on first use with hide flags 61 and kept until the class clean-up.
Material* GetStandardMaterial();
// The built-in material of "Hidden/Internal-StencilWrite" (the error shader when missing), made on
// first use with hide flags 61 and kept until the class clean-up.
Material* GetStencilWriteMaterial();
// The default material of new renderers: the "Standard" built-in material.
Material* GetDefaultMaterial();
