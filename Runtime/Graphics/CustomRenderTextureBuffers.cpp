// Double buffering and dependency tracking of custom render textures. A double-buffered texture
// draws into a second render texture of its own shape while its shader samples the texture itself;
// the second buffer is copied into the texture before each update. The dependency sets hold the
// custom render textures a texture reads through its materials and initialisation texture, and on
// the other side the ones that read it; both sides always change together.

#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/CustomRenderTexture.h"
#include "Runtime/Graphics/Materials/Material.h"
#include "Runtime/Graphics/Textures/TextureCopy.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// The awake mode of objects made by code.
constexpr int kAwakeFromCode = 4;

CustomRenderTexture* FindCustomRenderTexture(InstanceID id)
{
    Object* object = InstanceIDToObject(id, false);
    if (object == nullptr || object->GetTypeInfo() != TypeOf<CustomRenderTexture>())
        return nullptr;
    return static_cast<CustomRenderTexture*>(object);
}

bool SameShape(const RenderTexture& a, const RenderTexture& b)
{
    const RenderTextureDesc& x = a.GetDescriptor();
    const RenderTextureDesc& y = b.GetDescriptor();
    return x.width == y.width && x.height == y.height && x.volumeDepth == y.volumeDepth &&
           x.colorFormat == y.colorFormat && x.dimension == y.dimension &&
           a.GetSRGBReadWrite() == b.GetSRGBReadWrite() && a.GetMipMap() == b.GetMipMap() &&
           a.GetAutoGenerateMips() == b.GetAutoGenerateMips() && x.depthFormat == y.depthFormat;
}
} // namespace

RenderTexture* CustomRenderTexture::GetSecondBuffer() const
{
    return PPtr<RenderTexture>(m_SecondBuffer).GetIfOfType();
}

RenderTexture* CustomRenderTexture::GetRenderTarget()
{
    RenderTexture* second = GetSecondBuffer();
    if (m_DoubleBuffered && second != nullptr)
        return second;
    return this;
}

void CustomRenderTexture::CopyDoubleBufferToTexture()
{
    RenderTexture* second = GetSecondBuffer();
    if (m_DoubleBuffered && second != nullptr)
        CopyTextureFull(second, this);
}

void CustomRenderTexture::CreateDoubleBuffer()
{
    auto* buffer = static_cast<RenderTexture*>(
        ProduceObject(TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (buffer == nullptr)
        return;
    buffer->Reset();
    buffer->AwakeFromLoad(kAwakeFromCode);
    buffer->SetHideFlags(kSecondBufferHideFlags);
    buffer->SetName(FormatString("%s_2", GetName()).c_str());
    const RenderTextureDesc& desc = GetDescriptor();
    buffer->SetColorFormat(desc.colorFormat);
    buffer->SetWidth(desc.width);
    buffer->SetHeight(desc.height);
    buffer->SetVolumeDepth(desc.volumeDepth);
    buffer->SetSRGBReadWrite(GetSRGBReadWrite());
    buffer->SetMipMap(GetMipMap());
    buffer->SetAutoGenerateMips(GetAutoGenerateMips());
    buffer->SetDepthFormat(desc.depthFormat);
    buffer->SetDimension(desc.dimension);
    m_SecondBuffer = buffer->GetInstanceID();
    buffer->Create();
}

void CustomRenderTexture::DropSecondBuffer()
{
    RenderTexture* buffer = GetSecondBuffer();
    m_SecondBuffer = 0;
    if (buffer == nullptr)
        return;
    // Nothing else refers to the second buffer: its object goes with its surfaces.
    if (buffer->IsCreated())
        buffer->Release();
    DeleteObject(buffer);
}

void CustomRenderTexture::SyncDoubleBuffer()
{
    if (m_DoubleBuffered)
    {
        if (const RenderTexture* second = GetSecondBuffer(); second != nullptr && SameShape(*this, *second))
            return;
        DropSecondBuffer();
        CreateDoubleBuffer();
    }
    else
        DropSecondBuffer();
}

bool CustomRenderTexture::HaveMaterialsChanged() const
{
    if (Material* material = GetMaterial(); material != nullptr && material->ComputeContentCRC() != m_MaterialHash)
        return true;
    return IsInitializedFromMaterial() && GetInitMaterial()->ComputeContentCRC() != m_InitMaterialHash;
}

void CustomRenderTexture::RefreshDependencies()
{
    Material* material = GetMaterial();
    m_MaterialHash = material != nullptr ? material->ComputeContentCRC() : 0;
    m_InitMaterialHash = IsInitializedFromMaterial() ? GetInitMaterial()->ComputeContentCRC() : 0;
    ClearDependencies();
    if (CustomRenderTexture* initTexture = FindCustomRenderTexture(m_InitTexture))
        LinkTo(initTexture);
    AddDependenciesFromMaterial(material);
    AddDependenciesFromMaterial(GetInitMaterial());
}

void CustomRenderTexture::LinkTo(CustomRenderTexture* read)
{
    if (read == this)
        return;
    m_Dependencies.insert(read->GetInstanceID());
    read->m_Dependents.insert(GetInstanceID());
}

void CustomRenderTexture::AddDependenciesFromMaterial(Material* material)
{
    if (material == nullptr)
        return;
    material->BuildProperties();
    const SharedMaterialData* data = material->GetSharedMaterialData();
    if (data == nullptr)
        return;
    const ShaderPropertyStore& store = data->properties;
    for (int i = store.GetGroupBegin(kShaderPropTexture); i < store.GetGroupEnd(kShaderPropTexture); ++i)
    {
        TexturePropertyRecord record;
        std::memcpy(&record, store.GetValuesAt(i), sizeof(record));
        if (record.textureID == 0)
            continue;
        Texture* texture = Texture::FindTextureByID(record.textureID);
        if (texture != nullptr && texture->GetTypeInfo() == TypeOf<CustomRenderTexture>())
            LinkTo(static_cast<CustomRenderTexture*>(texture));
    }
}

void CustomRenderTexture::ClearDependencies()
{
    for (InstanceID id : m_Dependencies)
    {
        if (CustomRenderTexture* read = FindCustomRenderTexture(id))
            read->m_Dependents.erase(GetInstanceID());
    }
    m_Dependencies.clear();
}

void CustomRenderTexture::ClearDependents()
{
    for (InstanceID id : m_Dependents)
    {
        if (CustomRenderTexture* reader = FindCustomRenderTexture(id))
        {
            reader->ResetMaterialHashes();
            reader->m_Dependencies.erase(GetInstanceID());
        }
    }
    m_Dependents.clear();
}

std::set<InstanceID> CustomRenderTexture::GetDependencyClosure() const
{
    std::set<InstanceID> closure;
    std::vector<const CustomRenderTexture*> toVisit{this};
    while (!toVisit.empty())
    {
        const CustomRenderTexture* visiting = toVisit.back();
        toVisit.pop_back();
        for (InstanceID id : visiting->m_Dependencies)
        {
            if (id == GetInstanceID() || !closure.insert(id).second)
                continue;
            if (const CustomRenderTexture* next = FindCustomRenderTexture(id))
                toVisit.push_back(next);
        }
    }
    return closure;
}
