#include "Runtime/Graphics/Materials/Material.h"

#include <algorithm>

#include "Runtime/BaseClasses/UnusedAssetReachability.h"

#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/Threaded/PropertySheetViews.h"
#include "Runtime/Graphics/Materials/ShaderPassContext.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/PassState.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderLookup.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/CRC32.h"

namespace
{
constexpr ClassID kMaterialClassID = 21;
constexpr int kBuiltinMaterialHideFlags = 61;
constexpr int kAwakeFromCode = 4;

// By instance ID: a destroyed built-in material is made again rather than used.
InstanceID s_StandardMaterialID = 0;
InstanceID s_StencilWriteMaterialID = 0;
InstanceID s_FallbackMaterialID = 0;

// A material fresh from the factory, reset and awake as code-made materials are.
Material* ProduceMaterial()
{
    Material* material =
        static_cast<Material*>(ProduceObject(TypeOf<Material>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (material == nullptr)
        return nullptr;
    material->Reset();
    material->AwakeFromLoad(kAwakeFromCode);
    return material;
}

void ForEachLiveMaterial(void (*visit)(Material&, Shader*), Shader* shader)
{
    dynamic_array<Object*> materials(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<Material>(), materials, false);
    for (Object* object : materials)
        visit(*static_cast<Material*>(object), shader);
}

void OnShaderDataReleased(Shader* shader)
{
    ForEachLiveMaterial([](Material& material, Shader* released) { material.OnShaderDataReleased(released); },
                        shader);
}

// How the threaded device reads the values of a store, for the patched parameters of display lists.
ShaderPropertySheetView SheetViewOf(const ShaderPropertyStore& properties)
{
    return properties.GetSheetView();
}

void InitializeMaterialClass()
{
    SetShaderDataReleasedCallback(&OnShaderDataReleased);
    SetPropertySheetViewSource(&SheetViewOf);
    GetGlobalCallbackLists().engineGraphicsInitialized.Register(&Material::CreateFallbackMaterial);
}

void CleanupMaterialClass()
{
    SetShaderDataReleasedCallback(nullptr);
    SetPropertySheetViewSource(nullptr);
    GetGlobalCallbackLists().engineGraphicsInitialized.Unregister(&Material::CreateFallbackMaterial);
    // Only forgotten: the objects are destroyed with all others.
    s_StandardMaterialID = 0;
    s_StencilWriteMaterialID = 0;
    s_FallbackMaterialID = 0;
}

void RegisterMaterialFactoryEntry(void*)
{
    Material::RegisterFactory();
}

void RemoveMaterialFactoryEntry(void*)
{
    AttachCoreClassFactory(kMaterialClassID, nullptr, 0);
    AttachCoreClassHooks(kMaterialClassID, nullptr, nullptr, nullptr);
}

RegisterRuntimeInitializeAndCleanup s_MaterialFactoryEntry(&RegisterMaterialFactoryEntry,
                                                           &RemoveMaterialFactoryEntry);
} // namespace

Material* GetBuiltinMaterial(InstanceID& cache, const char* shaderName)
{
    if (Material* cached = PPtr<Material>(cache).GetIfOfType())
        return cached;
    Shader* shader = Shader::Find(core::string(shaderName, kMemTempAlloc));
    if (shader == nullptr)
        shader = GetErrorShader();
    Material* material = Material::CreateMaterial(shader, kBuiltinMaterialHideFlags);
    cache = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

Material::Material(MemLabelIdentifier label) : NamedObject(label), m_ShaderKeywords(kMemString) {}

Material::~Material()
{
    if (m_SharedMaterialData != nullptr)
        m_SharedMaterialData->Release();
    m_SharedMaterialData = nullptr;
}

namespace
{
// What the collection of unused assets follows from a material: its shader and its textures.
bool ScanMaterialReferences(Object& object, const UnusedAssetScanContext& context)
{
    Material& material = static_cast<Material&>(object);
    MarkInstanceIDReachable(material.GetShaderInstanceID(), context.visitor);
    for (const auto& entry : material.GetSavedProperties().m_TexEnvs)
        MarkInstanceIDReachable(entry.second.m_Texture.GetInstanceID(), context.visitor);
    return true;
}
} // namespace

bool Material::RegisterFactory()
{
    RegisterUnusedAssetScanFunction(kMaterialClassID, &ScanMaterialReferences);
    return AttachCoreClassFactory(kMaterialClassID, &ProduceClassObject<Material>,
                                  static_cast<std::int32_t>(sizeof(Material))) &&
           AttachCoreClassHooks(kMaterialClassID, &InitializeMaterialClass, nullptr, &CleanupMaterialClass);
}

void Material::EnsureSharedMaterialData()
{
    if (m_SharedMaterialData == nullptr)
        m_SharedMaterialData = SharedMaterialData::Create(kMemMaterial);
}

void Material::UnshareMaterialData()
{
    if (m_SharedMaterialData == nullptr)
        return;
    // Every write passes here first: recordings of the block's passes would replay old values.
    if (m_SharedMaterialData->GetRefCount() == 1)
    {
        m_SharedMaterialData->InvalidatePassCache();
        return;
    }
    SharedMaterialData* copy = SharedMaterialData::CreateCopy(kMemMaterial, *m_SharedMaterialData);
    if (copy == nullptr)
        return;
    m_SharedMaterialData->Release();
    m_SharedMaterialData = copy;
}

Shader* Material::GetShader() const
{
    Shader* shader = m_Shader.GetIfOfType();
    return shader != nullptr ? shader : GetErrorShader();
}

Shader* Material::BuildProperties()
{
    Shader* shader = GetShader();
    EnsureSharedMaterialData();
    if (m_SharedMaterialData == nullptr)
        return shader;
    if (shader == nullptr || shader->GetRuntimeShader() == nullptr)
    {
        // Values built for another shader must not outlive a change to one that cannot build.
        if (m_SharedMaterialData->HasFlag(kPropertiesBuilt))
            ClearRuntimeProperties();
        return shader;
    }
    UnshareMaterialData();
    SharedMaterialData& data = *m_SharedMaterialData;
    data.properties.CopyFrom(shader->GetRuntimeShader()->m_DefaultProperties);
    m_SavedProperties.AddNewShaderProperties(data.properties);
    m_SavedProperties.AssignDefinedPropertiesTo(data.properties);
    data.SetFlag(kPropertiesBuilt);
    data.shader = shader;
    data.materialInstanceID = GetInstanceID();
    UpdateStateHashes();
    return shader;
}

void Material::UpdateStateHashes()
{
    if (m_SharedMaterialData == nullptr)
        return;
    UnshareMaterialData();
    SharedMaterialData& data = *m_SharedMaterialData;
    data.ClearFlag(kStateDirty);
    data.shadowPassHash = 0;
    data.renderStateKey = 0;
    Shader* shader = m_Shader.GetIfOfType();
    RuntimeShader* form = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (form == nullptr || !data.HasFlag(kPropertiesBuilt))
        return;
    ShaderPassContext* global = GetGlobalShaderPassContext();
    // Before graphics start there are no global values: the hashes see an empty global store.
    ShaderPassContext noGlobals(kMemTempAlloc);
    const ShaderPassContext& context = global != nullptr ? *global : noGlobals;
    int shadowPassIndex = 0;
    if (const ShaderPass* shadowCaster = form->FindShadowCasterPass(shadowPassIndex))
        data.shadowPassHash = shadowCaster->ComputeVariantHash(data.keywords, &data.properties, context);
    data.renderStateKey =
        static_cast<std::uint32_t>(ComputeStateKey(form->m_StateProperties, &data.properties, &context.properties));
    form->PrepareStateBlocks(static_cast<std::int32_t>(data.renderStateKey), &data.properties, &context.properties);
}

void Material::OnPropertyChanged(int id)
{
    Shader* shader = m_Shader.GetIfOfType();
    const RuntimeShader* form = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (form == nullptr || m_SharedMaterialData == nullptr || !m_SharedMaterialData->HasFlag(kPropertiesBuilt))
        return;
    UnshareMaterialData();
    m_SharedMaterialData->shader = shader;
    int shadowPassIndex = 0;
    const ShaderPass* shadowCaster = form->FindShadowCasterPass(shadowPassIndex);
    // The used-property list is ascending; it grows only while the pass's programs are made.
    if (shadowCaster != nullptr)
    {
        const dynamic_array<int>& used = shadowCaster->m_UsedProperties.GetNames();
        if (std::binary_search(used.begin(), used.end(), id))
        {
            m_SharedMaterialData->SetFlag(kStateDirty);
            return;
        }
    }
    const dynamic_array<int>& stateNames = form->m_StateProperties;
    if (std::find(stateNames.begin(), stateNames.end(), id) != stateNames.end())
        m_SharedMaterialData->SetFlag(kStateDirty);
}

SharedMaterialData* Material::AcquireSharedMaterialData()
{
    if (m_SharedMaterialData == nullptr || !m_SharedMaterialData->IsBuilt())
        BuildProperties();
    if (m_SharedMaterialData == nullptr)
        return nullptr;
    if (m_SharedMaterialData->HasFlag(kStateDirty))
        UpdateStateHashes();
    m_SharedMaterialData->AddRef();
    return m_SharedMaterialData;
}

SharedMaterialData* Material::TryAcquireSharedMaterialData()
{
    SharedMaterialData* data = m_SharedMaterialData;
    if (data == nullptr ||
        (data->flags.load(std::memory_order_acquire) & (kPropertiesBuilt | kStateDirty)) != kPropertiesBuilt)
        return nullptr;
    data->AddRef();
    return data;
}

void Material::ClearRuntimeProperties()
{
    if (m_SharedMaterialData == nullptr)
        return;
    UnshareMaterialData();
    m_SharedMaterialData->properties.Clear(false);
    m_SharedMaterialData->ClearFlag(kPropertiesBuilt);
}

void Material::OnShaderDataReleased(const Shader* shader)
{
    if (m_SharedMaterialData == nullptr)
        return;
    // Every material's recordings go (unsharing empties them): they may name passes of the form.
    UnshareMaterialData();
    if (shader == nullptr)
    {
        // Forms changed in place (passes pruned, active sub-shaders chosen again): what was
        // derived from them is stale, the built values stay.
        m_SharedMaterialData->SetFlag(kStateDirty);
        return;
    }
    if (m_SharedMaterialData->shader != shader)
        return;
    m_SharedMaterialData->shader = GetLoadedErrorShader();
    ClearRuntimeProperties();
}

void Material::ParseKeywordString()
{
    EnsureSharedMaterialData();
    UnshareMaterialData();
    if (m_SharedMaterialData != nullptr)
        m_SharedMaterialData->keywords.FromString(m_ShaderKeywords);
}

void Material::AwakeFromLoad(int)
{
    EnsureSharedMaterialData();
    ParseKeywordString();
    ClearRuntimeProperties();
    if (m_SharedMaterialData != nullptr)
    {
        if (m_EnableInstancingVariants)
            m_SharedMaterialData->SetFlag(kInstancingEnabled);
        else
            m_SharedMaterialData->ClearFlag(kInstancingEnabled);
    }
    BuildProperties();
}

void Material::Reset()
{
    ResetWithShader(m_Shader.GetIfOfType());
}

void Material::ResetWithShader(Shader* shader)
{
    EnsureSharedMaterialData();
    ClearRuntimeProperties();
    m_SavedProperties.Clear();
    if (m_SharedMaterialData == nullptr)
        return;
    UnshareMaterialData();
    m_SharedMaterialData->shader = shader;
    if (shader == nullptr && GetErrorShader() == nullptr)
        return;
    m_DoubleSidedGI = false;
    m_EnableInstancingVariants = false;
    ResetShaderDependentState();
}

void Material::ResetShaderDependentState()
{
    m_CustomRenderQueue = -1;
    SetOverrideTag(core::string("RenderType", kMemTempAlloc), core::string(kMemTempAlloc));
    ParseKeywordString();
    BuildProperties();
}

void Material::SetShader(Shader* shader)
{
    m_Shader = PPtr<Shader>(shader);
    ResetShaderDependentState();
}

void Material::CleanupBeforeDelete()
{
    if (m_SharedMaterialData == nullptr)
        return;
    // A block that renderers still hold stays as they took it: they read it on other threads.
    if (m_SharedMaterialData->GetRefCount() == 1)
        m_SharedMaterialData->ClearFlag(kPropertiesBuilt);
    m_SharedMaterialData->Release();
    m_SharedMaterialData = nullptr;
}

std::uint64_t Material::GetRuntimeMemorySize() const
{
    std::uint64_t size = Super::GetRuntimeMemorySize();
    // The built block: its property store's flat size and the block's fixed part.
    if (m_SharedMaterialData != nullptr && m_SharedMaterialData->HasFlag(kPropertiesBuilt))
        size += m_SharedMaterialData->properties.GetSerializedSize() + 152;
    return size;
}

int Material::GetActualRenderQueue() const
{
    if (m_CustomRenderQueue >= 0)
        return m_CustomRenderQueue;
    const Shader* shader = GetShader();
    return shader != nullptr ? shader->GetRenderQueue() : kDefaultRenderQueue;
}

void Material::SetOverrideTag(const core::string& tag, const core::string& value)
{
    EnsureSharedMaterialData();
    UnshareMaterialData();
    if (m_SharedMaterialData != nullptr)
        m_SharedMaterialData->SetOverrideTag(ShaderTagNameToID(tag), ShaderTagNameToID(value));
}

core::string Material::GetOverrideTag(const core::string& tag) const
{
    if (m_SharedMaterialData == nullptr)
        return core::string(kMemString);
    return ShaderTagIDToName(m_SharedMaterialData->GetOverrideTag(ShaderTagNameToID(tag)));
}

std::uint32_t Material::ComputeContentCRC()
{
    std::uint32_t crc = CRC32Begin();
    const std::int32_t shaderID = m_Shader.GetInstanceID();
    crc = CRC32Feed(crc, &shaderID, sizeof(shaderID));
    const ShaderKeywordSet keywords =
        m_SharedMaterialData != nullptr ? m_SharedMaterialData->keywords : ShaderKeywordSet();
    crc = CRC32Feed(crc, keywords.words, sizeof(keywords.words));
    for (const auto& entry : m_SavedProperties.m_TexEnvs)
    {
        const std::int32_t textureID = entry.second.m_Texture.GetInstanceID();
        crc = CRC32Feed(crc, &entry.first, sizeof(entry.first));
        crc = CRC32Feed(crc, &entry.second.m_Scale, sizeof(entry.second.m_Scale));
        crc = CRC32Feed(crc, &entry.second.m_Offset, sizeof(entry.second.m_Offset));
        crc = CRC32Feed(crc, &textureID, sizeof(textureID));
    }
    for (const auto& entry : m_SavedProperties.m_Floats)
    {
        crc = CRC32Feed(crc, &entry.first, sizeof(entry.first));
        crc = CRC32Feed(crc, &entry.second, sizeof(entry.second));
    }
    for (const auto& entry : m_SavedProperties.m_Colors)
    {
        crc = CRC32Feed(crc, &entry.first, sizeof(entry.first));
        crc = CRC32Feed(crc, &entry.second, sizeof(entry.second));
    }
    return CRC32Finish(crc);
}

Material* Material::CreateMaterial(Shader* shader, int hideFlags)
{
    Material* material = ProduceMaterial();
    if (material == nullptr)
        return nullptr;
    material->SetHideFlags(hideFlags);
    material->SetName(shader != nullptr ? shader->GetName() : "");
    material->UnshareMaterialData();
    material->m_Shader = PPtr<Shader>(shader);
    if (material->m_SharedMaterialData != nullptr)
        material->m_SharedMaterialData->shader = material->GetShader();
    material->BuildProperties();
    return material;
}

Material* Material::CreateMaterialCopy(Material& source, int hideFlags)
{
    Material* material = ProduceMaterial();
    if (material == nullptr)
        return nullptr;
    material->SetHideFlags(hideFlags);
    material->SetName(source.GetName());
    material->UnshareMaterialData();
    material->m_Shader = source.m_Shader;
    if (material->m_SharedMaterialData != nullptr)
        material->m_SharedMaterialData->shader = material->GetShader();
    material->m_SavedProperties.MergeMissingFrom(source.m_SavedProperties);
    material->BuildProperties();
    material->CopySettingsFrom(source);
    return material;
}

Material* Material::InstantiateForOwner(Material* material, Object* owner, bool allowOutsidePlayMode)
{
    Material* source = material != nullptr ? material : GetStandardMaterial();
    if (source == nullptr)
        return nullptr;
    const InstanceID ownerID = owner != nullptr ? owner->GetInstanceID() : 0;
    if (source->m_OwnerInstanceID == ownerID)
        return source;
    if (!allowOutsidePlayMode && !IsWorldPlaying())
        ErrorStringObject("Instantiating material due to calling renderer.material during edit mode. This will leak "
                          "materials into the scene. You most likely want to use renderer.sharedMaterial instead.",
                          ownerID);
    if (source->m_SharedMaterialData == nullptr || !source->m_SharedMaterialData->IsBuilt())
        source->BuildProperties();
    Material* copy = ProduceMaterial();
    if (copy == nullptr)
        return nullptr;
    core::string name(source->GetName(), kMemTempAlloc);
    name += " (Instance)";
    copy->SetName(name.c_str());
    copy->m_Shader = source->m_Shader;
    copy->m_OwnerInstanceID = ownerID;
    // The source's runtime block, runtime-only values included.
    if (source->m_SharedMaterialData != nullptr)
    {
        SharedMaterialData* block = SharedMaterialData::CreateCopy(kMemMaterial, *source->m_SharedMaterialData);
        if (block != nullptr)
        {
            if (copy->m_SharedMaterialData != nullptr)
                copy->m_SharedMaterialData->Release();
            copy->m_SharedMaterialData = block;
            block->materialInstanceID = copy->GetInstanceID();
        }
    }
    copy->CopySettingsFrom(*source);
    copy->m_SavedProperties.m_TexEnvs = source->m_SavedProperties.m_TexEnvs;
    copy->m_SavedProperties.m_Floats = source->m_SavedProperties.m_Floats;
    copy->m_SavedProperties.m_Colors = source->m_SavedProperties.m_Colors;
    return copy;
}

void Material::CreateFallbackMaterial()
{
    // A graphics start that left the error shader out (the tool writing the built-in resources
    // makes it) gets no fallback: making one would look the shader up in a file not written yet.
    if (GetLoadedErrorShader() == nullptr)
        return;
    Material* material = ProduceMaterial();
    if (material == nullptr)
        return;
    material->SetHideFlags(kBuiltinMaterialHideFlags);
    s_FallbackMaterialID = material->GetInstanceID();
}

Material* Material::GetFallbackMaterial()
{
    return PPtr<Material>(s_FallbackMaterialID).GetIfOfType();
}

Material* GetStandardMaterial()
{
    return GetBuiltinMaterial(s_StandardMaterialID, "Standard");
}

Material* GetStencilWriteMaterial()
{
    return GetBuiltinMaterial(s_StencilWriteMaterialID, "Hidden/Internal-StencilWrite");
}

Material* GetDefaultMaterial()
{
    return GetStandardMaterial();
}
