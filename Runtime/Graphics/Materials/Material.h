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
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/Shader.h"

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
    Vector4f GetTextureScaleAndOffset(int id);
    bool HasProperty(int id);

    // Keywords.
    void EnableKeyword(const core::string& name);
    void DisableKeyword(const core::string& name);
    bool IsKeywordEnabled(const core::string& name) const;
    void SetKeywordSet(const ShaderKeywordSet& keywords);
    void SetKeywordsFromString(const core::string& names);
    const core::string& GetShaderKeywordString() const { return m_ShaderKeywords; }

    // Tags and passes.
    // An override of a shader tag; an empty value removes it.
    void SetOverrideTag(const core::string& tag, const core::string& value);
    core::string GetOverrideTag(const core::string& tag) const;

    int GetCustomRenderQueue() const { return m_CustomRenderQueue; }
    void SetCustomRenderQueue(int queue) { m_CustomRenderQueue = queue; }
    // The override when it is 0 or more, else the shader's queue.
    int GetActualRenderQueue() const;
    bool GetEnableInstancing() const { return m_EnableInstancingVariants; }
    bool GetDoubleSidedGI() const { return m_DoubleSidedGI; }
    std::uint32_t GetLightmapFlags() const { return m_LightmapFlags; }
    void SetLightmapFlags(std::uint32_t flags) { m_LightmapFlags = flags; }

    // Everything but the shader and the property values.
    void CopySettingsFrom(Material& source);
    // Saved and runtime properties and the settings; the shader stays.
    void CopyPropertiesFromMaterial(Material& source);
    // CRC-32 of the shader reference, keywords and saved properties.
    std::uint32_t ComputeContentCRC();

    MoxelPropertySheet& GetSavedProperties() { return m_SavedProperties; }

    // A new material of shader, named after it, built.
    static Material* CreateMaterial(Shader* shader, int hideFlags);
    // A new material with source's name, shader, saved properties and settings.
    static Material* CreateMaterialCopy(Material& source, int hideFlags);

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

// The built-in material of the "Standard" shader (of the error shader when there is no
// "Standard"), made on first use with hide flags 61 and kept until the class clean-up.
Material* GetStandardMaterial();
// The default material of new renderers: the "Standard" built-in material.
Material* GetDefaultMaterial();
