#pragma once
// ScriptMapper (ClassID 94): the global manager (manager-context slot 4) that knows every shader of
// the game by name. Its stored list maps each shader to one name; the name index beside it is
// rebuilt after every read. A name that is not registered is tried again under its new name when
// it is one of the built-in shaders that were renamed. No lock: lookups may load objects and must
// not overlap a read of the manager or an Add.

#include <cstdint>
#include <utility>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Shaders/Shader.h"

// Transfer option: with it, a manager whose shaders are not preloaded transfers only its flag.
constexpr TransferFlags kTransferSkipUnpreloadedShaders = 0x2000000;

class NameToObjectMap
{
public:
    typedef std::pair<PPtr<Shader>, core::string> Entry;
    typedef std::pair<core::string, InstanceID> NameEntry;

    // Registers id under name; an id registered under another name loses that name.
    void Add(const core::string& name, InstanceID id);
    // The candidate registered under exactly name: the last one in index order whose hide flags
    // lack some bit of 0x3D, else the first; null when none resolves.
    Object* Find(const core::string& name) const;
    // Rebuilds the name index from the stored list (ascending instance ID).
    void RebuildNameIndex();

    const dynamic_array<Entry>& GetObjectToName() const { return m_ObjectToName; }
    const dynamic_array<NameEntry>& GetShadersByName() const { return m_ShadersByName; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "NameToObjectMap"; }

private:
    dynamic_array<Entry> m_ObjectToName{kMemDynamicArray};      // ascending instance ID
    dynamic_array<NameEntry> m_ShadersByName{kMemDynamicArray}; // byte-wise name order, stable
};

class ScriptMapper : public GlobalGameManager
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(ScriptMapper, GlobalGameManager, 94)

    explicit ScriptMapper(MemLabelIdentifier label);
    ~ScriptMapper() override = default;

    Shader* FindShader(const core::string& name) const;
    void AddShaderName(const core::string& name, PPtr<Shader> shader)
    {
        m_Shaders.Add(name, shader.GetInstanceID());
    }
    void AddShader(Shader& shader) { m_Shaders.Add(shader.GetShaderName(), shader.GetInstanceID()); }
    const NameToObjectMap& GetShaders() const { return m_Shaders; }
    bool GetPreloadShaders() const { return m_PreloadShaders; }
    void SetPreloadShaders(bool preload) { m_PreloadShaders = preload; }

    MOXEL_DECLARE_OBJECT_SERIALIZE();

    static bool RegisterFactory();

private:
    bool m_PreloadShaders = false;
    NameToObjectMap m_Shaders;
};

// The script mapper of the manager context; null before the global managers are loaded.
ScriptMapper* GetScriptMapperPtr();

// The new name of a renamed built-in shader (exact, case-sensitive match of the old name); null
// when name is not an old name.
const char* FindLegacyShaderName(const core::string& name);
