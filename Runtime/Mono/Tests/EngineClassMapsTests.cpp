// The maps between the engine's native classes and the engine assembly's managed classes, rebuilt
// by the host's assembly load, and the lookups built on them.

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingClassQueries.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Tests/ScriptObjectTestFixture.h"

namespace
{
// A native class named like a managed value type of the engine assembly (the struct Keyframe):
// the managed type does not derive from the managed Object, so it stands for nothing.
class Keyframe : public Component
{
    MOXEL_DECLARE_OBJECT_CLASS(Keyframe, Component)
    explicit Keyframe(MemLabelIdentifier label) : Component(label) {}
};
TypeInfo Keyframe::s_TypeInfo;
void Keyframe::RegisterClass()
{
    TypeRegistrationRecord record;
    record.base = TypeOf<Component>();
    record.factory = &ProduceClassObject<Keyframe>;
    record.name = "Keyframe";
    record.classID = 9612;
    record.size = sizeof(Keyframe);
    record.storage = &s_TypeInfo;
    GetTypeRegistry()->RegisterClass(&record);
}
ScriptingTestClassRegistration s_KeyframeRegistration(&Keyframe::RegisterClass);

class EngineClassMapsTest : public ScriptObjectTest
{
protected:
    static ScriptingClassPtr Engine(const char* name, const char* nameSpace = "MoxelEngine")
    {
        return mono_class_from_name(GetScriptingTestRuntime().engineImage, nameSpace, name);
    }
    static const CorlibScriptingClasses& Corlib() { return Manager().GetCorlibScriptingClasses(); }
};

TEST_F(EngineClassMapsTest, EveryNativeTypeGetsItsOwnOrItsNearestBasesManagedClass)
{
    const struct
    {
        const TypeInfo* type;
        ScriptingClassPtr expected;
    } cases[] = {
        {TypeOf<Object>(), Engine("Object")},
        {TypeOf<GameObject>(), Engine("GameObject")},
        {TypeOf<Component>(), Engine("Component")},
        {TypeOf<Transform>(), Engine("Transform")},
        {FindTypeByName("RectTransform"), Engine("RectTransform")},
        {TypeOf<MonoBehaviour>(), Engine("MonoBehaviour")},
        {FindTypeByName("Texture2D"), Engine("Texture2D")},
        {FindTypeByName("Texture3D"), Engine("Texture3D")},
        {FindTypeByName("Texture2DArray"), Engine("Texture2DArray")},
        // Its native base is Texture2D, its managed one Texture: the own class wins.
        {FindTypeByName("Cubemap"), Engine("Cubemap")},
        {FindTypeByName("Mesh"), Engine("Mesh")},
        // No managed class of their own: their nearest base's.
        {FindTypeByName("MeshFilter"), Engine("Component")},
        {TypeOf<Keyframe>(), Engine("Component")},
    };
    for (const auto& c : cases)
    {
        ASSERT_NE(c.type, nullptr);
        SCOPED_TRACE(c.type->name);
        ASSERT_NE(c.expected, nullptr);
        EXPECT_EQ(GetScriptingClassForTypeEntry(c.type), c.expected);
        EXPECT_EQ(NativeTypeToScriptingClass(c.type), c.expected);
    }
}

TEST_F(EngineClassMapsTest, ManagedClassesMapBackToTheNativeTypeOfTheirName)
{
    const struct
    {
        ScriptingClassPtr klass;
        const TypeInfo* expected;
    } cases[] = {
        {Engine("Object"), TypeOf<Object>()},
        {Engine("Transform"), TypeOf<Transform>()},
        {Engine("MonoBehaviour"), TypeOf<MonoBehaviour>()},
        {Engine("Texture"), FindTypeByName("Texture")},
        {Corlib().int32, GetNonObjectType(100000)},
        {Corlib().boolean, GetNonObjectType(100001)},
        {Corlib().single, GetNonObjectType(100002)},
        // A managed class found by name that is no engine object maps to nothing.
        {Engine("Keyframe"), nullptr},
        {Corlib().string, nullptr},
        {nullptr, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.klass != nullptr ? mono_class_get_name(c.klass) : "null");
        EXPECT_EQ(Manager().LookupNativeType(c.klass), c.expected);
        EXPECT_EQ(ScriptingClassToNativeType(c.klass), c.expected);
    }
    // System.Double has a record of its own, which no class registers.
    EXPECT_EQ(ScriptingClassToNativeType(Corlib().systemDouble), GetDoubleTypeRecord());
    EXPECT_EQ(NativeTypeToScriptingClass(GetDoubleTypeRecord()), Corlib().systemDouble);
    EXPECT_EQ(NativeTypeToScriptingClass(GetNonObjectType(100000)), Corlib().int32);
    EXPECT_EQ(NativeTypeToScriptingClass(FindTypeByName("Vector3f")), nullptr);
    EXPECT_EQ(NativeTypeToScriptingClass(nullptr), nullptr);

    // The System.Type forms, and the native type kept as the class's user data.
    EXPECT_EQ(SystemTypeToNativeType(NativeTypeToSystemType(TypeOf<Transform>())), TypeOf<Transform>());
    EXPECT_EQ(mono_class_get_userdata(Engine("Transform")), TypeOf<Transform>());
    EXPECT_EQ(NativeTypeToSystemType(FindTypeByName("Vector3f")), nullptr);
    EXPECT_EQ(SystemTypeToNativeType(nullptr), nullptr);
}

TEST_F(EngineClassMapsTest, ThePairsAreSortedByClassAndHoldEachClassOnce)
{
    const auto& pairs = Manager().GetClassTypePairs();
    ASSERT_FALSE(pairs.empty());
    for (std::size_t i = 1; i < pairs.size(); ++i)
        EXPECT_LT(reinterpret_cast<std::uintptr_t>(pairs[i - 1].klass), reinterpret_cast<std::uintptr_t>(pairs[i].klass));
}

TEST_F(EngineClassMapsTest, NativeTypesOfScriptAndEngineClasses)
{
    const struct
    {
        ScriptingClassPtr klass;
        const TypeInfo* expected;
    } cases[] = {
        {Engine("Transform"), TypeOf<Transform>()},
        {Engine("GameObject"), TypeOf<GameObject>()},
        // Scripts are script behaviours natively, the scriptable ones too.
        {TestClass("PlainBehaviour"), TypeOf<MonoBehaviour>()},
        {TestClass("PlainScriptable"), TypeOf<MonoBehaviour>()},
        {Engine("ScriptableObject"), TypeOf<MonoBehaviour>()},
        // A script named like a native class is still a script behaviour.
        {TestClass("Light"), TypeOf<MonoBehaviour>()},
        {Corlib().string, nullptr},
        {nullptr, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.klass != nullptr ? mono_class_get_name(c.klass) : "null");
        ASSERT_TRUE(c.klass != nullptr || c.expected == nullptr);
        EXPECT_EQ(GetNativeTypeForScriptingClass(c.klass), c.expected);
    }
}

TEST_F(EngineClassMapsTest, EngineClassesByNameAndTheirNativeTypesBases)
{
    EXPECT_EQ(FindEngineClassByName("Transform"), Engine("Transform"));
    EXPECT_EQ(FindEngineClassByName("PlayableAsset"), Engine("PlayableAsset", "MoxelEngine.Playables"))
        << "a later engine namespace";
    EXPECT_EQ(FindEngineClassByName("SceneManager"), nullptr) << "not among the engine namespaces";
    EXPECT_EQ(FindEngineClassByName(nullptr), nullptr);
    EXPECT_EQ(FindEngineClassForNativeType(FindTypeByName("MeshFilter"), Engine("Object")), Engine("Component"));
    EXPECT_EQ(FindEngineClassForNativeType(TypeOf<Transform>(), Engine("Behaviour")), nullptr);
}

TEST_F(EngineClassMapsTest, DictionaryClassAndScriptAssemblyNames)
{
    ScriptingClassPtr dictionary = mono_class_from_name(mono_get_corlib(), "System.Collections.Generic", "Dictionary`2");
    ASSERT_NE(dictionary, nullptr);
    EXPECT_TRUE(IsCorlibDictionaryClass(dictionary));
    EXPECT_FALSE(IsCorlibDictionaryClass(Corlib().hashtable));
    EXPECT_FALSE(IsCorlibDictionaryClass(nullptr));

    EXPECT_STREQ(GetMainScriptAssemblyFileName().c_str(), "Assembly-CSharp.dll");
    EXPECT_STREQ(GetFirstpassScriptAssemblyFileName().c_str(), "Assembly-CSharp-firstpass.dll");
    core::string name;
    MakeScriptAssemblyFileName(name, "Boo", "-x");
    EXPECT_STREQ(name.c_str(), "Assembly-Boo-x.dll");
}
} // namespace
