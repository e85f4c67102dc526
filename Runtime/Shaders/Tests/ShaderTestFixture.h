#pragma once
// Test helper for shaders and materials: the persistent-manager fixture (scratch folder as the
// current folder, the process-wide persistent manager) with the Shader, Material and ScriptMapper
// bodies attached to their core records, the class hooks run, the built-in resource manager, and
// shaders built in code from a stored form. Every object a test leaves is deleted at tear-down.

#include <sys/stat.h>

#include <string>
#include <vector>

#include "Runtime/Assets/BuiltinResourceManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/CoreClasses.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Tests/ObjectStreamTestSupport.h"
#include "Runtime/Graphics/Materials/Material.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/PersistentManagerTestFixture.h"
#include "Runtime/Shaders/DeferredShaderWork.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/SerializedPass.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace shadertest
{
inline SerializedProperty Property(const char* name, SerializedPropertyType type, float x = 0.0f,
                                   float y = 0.0f, float z = 0.0f, float w = 0.0f,
                                   const char* defaultTexture = "")
{
    SerializedProperty property;
    property.m_Name = name;
    property.m_Description = name;
    property.m_Type = type;
    property.m_DefValue[0] = x;
    property.m_DefValue[1] = y;
    property.m_DefValue[2] = z;
    property.m_DefValue[3] = w;
    property.m_DefTexture.m_DefaultName = defaultTexture;
    property.m_DefTexture.m_TexDim = type == kSerializedPropTexture ? 2 : 1;
    return property;
}

// The OpenGL core program type: its variants carry one GLSL text for all stages in the vertex
// slot (the fragment slot's variant is empty), as the OpenGL device binds them.
constexpr std::int32_t kTestGLSLProgramType = 6;

inline SerializedSubProgram TestSubProgram(const std::string& code, const char* keywords = "")
{
    SerializedSubProgram subProgram;
    subProgram.m_GpuProgramType = kTestGLSLProgramType;
    subProgram.m_ProgramCode.assign(reinterpret_cast<const std::uint8_t*>(code.data()),
                                    reinterpret_cast<const std::uint8_t*>(code.data()) + code.size());
    subProgram.m_KeywordSet.FromString(core::string(keywords));
    return subProgram;
}

inline void SetPassTag(SerializedPass& pass, const char* name, const char* value)
{
    dynamic_array<ShaderTagText> texts(kMemTempAlloc);
    texts.push_back(ShaderTagText(core::string(name), core::string(value)));
    AddShaderTagTexts(texts, pass.m_State.m_Tags.tags);
}

// A normal pass with a vertex and a fragment program of one variant each (more keyword variants
// through AddVariant), named name, with the light mode given (none: no tag).
inline SerializedPass NormalPass(const char* name = "", const char* lightMode = nullptr,
                                 const std::string& vertexCode = "void main() {}",
                                 const std::string& fragmentCode = "void main() {}")
{
    SerializedPass pass;
    pass.m_Type = kSerializedPassNormal;
    pass.m_State.m_Name = name;
    pass.m_Name = name;
    pass.m_ProgramMask = 0x6;
    pass.m_Programs[1].m_SubPrograms.push_back(TestSubProgram(vertexCode));
    pass.m_Programs[2].m_SubPrograms.push_back(TestSubProgram(fragmentCode));
    if (lightMode != nullptr)
        SetPassTag(pass, "LIGHTMODE", lightMode);
    return pass;
}

inline SerializedPass UsePass(const char* useName)
{
    SerializedPass pass;
    pass.m_Type = kSerializedPassUse;
    pass.m_UseName = useName;
    return pass;
}

inline SerializedPass GrabPassNamed(const char* textureName)
{
    SerializedPass pass;
    pass.m_Type = kSerializedPassGrab;
    pass.m_TextureName = textureName;
    return pass;
}

inline void SetSubShaderTag(SerializedSubShader& subShader, const char* name, const char* value)
{
    dynamic_array<ShaderTagText> texts(kMemTempAlloc);
    texts.push_back(ShaderTagText(core::string(name), core::string(value)));
    AddShaderTagTexts(texts, subShader.m_Tags.tags);
}

// A sub-shader of the given passes.
inline SerializedSubShader SubShaderOf(int lod, std::vector<SerializedPass> passes, const char* queue = nullptr)
{
    SerializedSubShader subShader;
    subShader.m_LOD = lod;
    for (SerializedPass& pass : passes)
        subShader.m_Passes.push_back(pass);
    if (queue != nullptr)
        SetSubShaderTag(subShader, "Queue", queue);
    return subShader;
}

// A usable sub-shader whose one pass needs no programs (a grab pass), so that it stays usable
// through the stored form, which keeps program code only in the blob.
inline SerializedSubShader SubShader(int lod, const char* queue = nullptr)
{
    return SubShaderOf(lod, {GrabPassNamed("")}, queue);
}

// Whether text was reported or printed to the log output since the capture began.
inline bool Heard(const LogCapture& log, const std::string& text)
{
    if (log.Output().find(text) != std::string::npos)
        return true;
    for (const LogCapture::Entry& entry : log.Entries())
        if (entry.message.find(text) != std::string::npos)
            return true;
    return false;
}

// Test executables do not run the runtime's initialisers, so the property-name table they intern
// into is created here, as the runtime start-up would; it lives until the process ends.
inline int PropertyID(const char* name)
{
    InitPropertyNameTable();
    return PropertyNameToID(name);
}

class ShaderTest : public serializedtest::PersistentManagerTest
{
protected:
    static constexpr ClassID kShaderClassID = 48;
    static constexpr ClassID kMaterialClassID = 21;
    static constexpr ClassID kScriptMapperClassID = 94;

    void RegisterTestClasses() override
    {
        ASSERT_TRUE(Shader::RegisterFactory());
        ASSERT_TRUE(Material::RegisterFactory());
        ASSERT_TRUE(ScriptMapper::RegisterFactory());
        RegisterAllClasses();
    }

    void SetUp() override
    {
        PersistentManagerTest::SetUp();
        InitPropertyNameTable();
        InitializeManagerContextTypes();
        GetTypeRegistry()->InitializeAllClasses();
        CreateBuiltinResourceManager();
    }

    void TearDown() override
    {
        // What a test queued is processed, and the error form released, as the engine's clean-up
        // does before the objects go.
        ProcessDeferredShaderWork();
        ReleaseErrorShaderData();
        SetManagerPtrInContext(kScriptMapperIndex, nullptr);
        GetTypeRegistry()->CleanupAllClasses();
        GetBuiltinResourceManager()->DestroyAllResources();
        DestroyBuiltinResourceManager();
        // Materials first: they hold blocks built on the shaders.
        for (const TypeInfo* type : {TypeOf<Material>(), TypeOf<Shader>(), TypeOf<ScriptMapper>()})
        {
            dynamic_array<Object*> left(kMemTempAlloc);
            Object::FindObjectsOfType(type, left, true);
            for (Object* object : left)
                DeleteObject(object);
        }
        PersistentManagerTest::TearDown();
        AttachCoreClassFactory(kShaderClassID, nullptr, 0);
        AttachCoreClassFactory(kMaterialClassID, nullptr, 0);
        AttachCoreClassHooks(kMaterialClassID, nullptr, nullptr, nullptr);
        AttachCoreClassFactory(kScriptMapperClassID, nullptr, 0);
    }

    // A run-time shader built from a stored form with the given declared name.
    Shader* MakeShader(const char* name, const std::vector<SerializedProperty>& properties,
                       const std::vector<SerializedSubShader>& subShaders, const char* fallback = "")
    {
        Shader* shader =
            static_cast<Shader*>(ProduceObject(TypeOf<Shader>(), 0, kMemShader, kCreateObjectDefault));
        if (shader == nullptr)
            return nullptr;
        FillParsedForm(*shader->GetParsedForm(), name, properties, subShaders, fallback);
        shader->SetNeedsParsing();
        shader->EnsureRuntimeShader();
        return shader;
    }

    static void FillParsedForm(SerializedShader& form, const char* name,
                               const std::vector<SerializedProperty>& properties,
                               const std::vector<SerializedSubShader>& subShaders, const char* fallback)
    {
        form.m_Name = name;
        form.m_FallbackName = fallback;
        for (const SerializedProperty& property : properties)
            form.m_PropInfo.m_Props.push_back(property);
        for (const SerializedSubShader& subShader : subShaders)
            form.m_SubShaders.push_back(subShader);
    }

    // A built-in shader made in memory under its built-in instance ID (so the built-in lookups find
    // it) and built from the given sub-shaders.
    Shader* MakeBuiltinShader(const char* resourceName, const char* name,
                              const std::vector<SerializedSubShader>& subShaders)
    {
        if (!GetBuiltinResourceManager()->IsReady())
            InitializeBuiltinResources();
        const InstanceID id =
            GetBuiltinResourceManager()->GetResourceInstanceID(TypeOf<Shader>(), core::string(resourceName));
        Shader* shader =
            static_cast<Shader*>(ProduceObject(TypeOf<Shader>(), id, kMemShader, kCreateObjectDefault));
        if (shader == nullptr)
            return nullptr;
        FillParsedForm(*shader->GetParsedForm(), name, {}, subShaders, "");
        shader->SetNeedsParsing();
        shader->EnsureRuntimeShader();
        return shader;
    }

    ScriptMapper& Mapper()
    {
        if (ScriptMapper* mapper = GetScriptMapperPtr())
            return *mapper;
        Object* made = ProduceObject(TypeOf<ScriptMapper>(), 0, kMemManager, kCreateObjectDefault);
        EXPECT_TRUE(SetManagerPtrInContext(kScriptMapperIndex, made));
        return *static_cast<ScriptMapper*>(made);
    }

    // The built-in resources file holding the error shader (built from a stored form), then the
    // table made ready.
    void InstallErrorShader(const std::vector<SerializedProperty>& properties)
    {
        Shader* source =
            static_cast<Shader*>(ProduceObject(TypeOf<Shader>(), 0, kMemShader, kCreateObjectDefault));
        ASSERT_NE(source, nullptr);
        FillParsedForm(*source->GetParsedForm(), "Hidden/InternalErrorShader", properties, {SubShader(0)},
                       "");
        const TestBytes bytes = WriteObjectStream(*source, kTransferReadWriteFromSerializedFile);
        DeleteObject(source);

        serializedtest::FileDescription file;
        file.typeTrees = false;
        serializedtest::TypeRecord type;
        type.classID = kShaderClassID;
        file.types = {type};
        serializedtest::ObjectRecord object;
        object.localIdentifier = 17;
        object.type = 0;
        object.classID = static_cast<std::int16_t>(kShaderClassID);
        object.data.assign(bytes.begin(), bytes.end());
        file.objects = {object};
        ASSERT_EQ(mkdir((m_Folder / "Library").c_str(), 0755), 0);
        WriteFile("Library/moxel default resources", file);
        InitializeBuiltinResources();
    }
};
} // namespace shadertest
