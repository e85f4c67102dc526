#include "Tools/DataWriter/SampleGameWriter.h"

#include <cstdint>
#include <cstring>

#include "Runtime/Assets/PreloadData.h"
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"
#include "Tools/DataWriter/SampleGameData.h"
#include "Tools/DataWriter/Writer/FileObjectMapping.h"
#include "Tools/DataWriter/Writer/LevelWriter.h"
#include "Tools/DataWriter/Writer/SerializedFileWriter.h"

namespace
{
constexpr const char kGlobalManagerAssets[] = "globalgamemanagers.assets";
constexpr std::int64_t kPreloadDataLocalID = 1;

// Sets the script fields of one behaviour's instance; the first missing field fails the whole.
class FieldSetter
{
public:
    explicit FieldSetter(MonoObject* instance) : m_Instance(instance) {}

    FieldSetter& Value(const char* name, void* value)
    {
        if (MonoClassField* field = Find(m_Instance, name))
            mono_field_set_value(m_Instance, field, value);
        return *this;
    }
    FieldSetter& Float(const char* name, float value) { return Value(name, &value); }
    FieldSetter& Int(const char* name, std::int32_t value) { return Value(name, &value); }
    FieldSetter& Bool(const char* name, bool value)
    {
        std::uint8_t stored = value ? 1 : 0;
        return Value(name, &stored);
    }
    FieldSetter& String(const char* name, const char* text) { return Value(name, mono_string_new_wrapper(text)); }
    FieldSetter& Reference(const char* name, Object* object)
    {
        return Value(name, object != nullptr ? ScriptingWrapperForObject(object) : nullptr);
    }
    FieldSetter& Ints(const char* name, const int* values, int count)
    {
        MonoArray* array = mono_array_new(mono_domain_get(), mono_get_int32_class(), count);
        if (array == nullptr)
        {
            m_Failed = true;
            return *this;
        }
        for (int i = 0; i < count; ++i)
            std::memcpy(mono_array_addr_with_size(array, sizeof(std::int32_t), i), &values[i], sizeof(std::int32_t));
        return Value(name, array);
    }
    // The setter of the nested object the field holds (made by the class's field initialiser).
    FieldSetter Nested(const char* name)
    {
        MonoObject* nested = nullptr;
        if (MonoClassField* field = Find(m_Instance, name))
            mono_field_get_value(m_Instance, field, &nested);
        if (nested == nullptr)
            m_Failed = true;
        return FieldSetter(nested);
    }
    bool Failed() const { return m_Failed; }

private:
    MonoClassField* Find(MonoObject* instance, const char* name)
    {
        MonoClassField* field =
            instance != nullptr ? mono_class_get_field_from_name(mono_object_get_class(instance), name) : nullptr;
        if (field == nullptr)
        {
            ErrorString(FormatString("The sample's script class has no field %s.", name).c_str());
            m_Failed = true;
        }
        return field;
    }

    MonoObject* m_Instance;
    bool m_Failed = false;
};

// Destroys the game object, made inactive again first so that its scripts, which never ran here,
// hear nothing.
void DestroyWrittenObject(GameObject& go)
{
    go.SetIsActiveInSubtree(false);
    DestroyObjectChecked(&go, false);
}

// A root game object with a transform and one script component of the script's class. It is made
// inactive, so that no script code runs in the writer, and stored as active: only its own flag is
// set, without the activation pass that would wake its scripts.
MonoBehaviour* MakeScriptObject(const core::string& name, MonoScript& script)
{
    GameObject* go = CreateGameObjectWithHideFlags(name, false, 0, "Transform", nullptr);
    if (go == nullptr)
        return nullptr;
    core::string error;
    auto* behaviour =
        static_cast<MonoBehaviour*>(AddComponent(*go, TypeOf<MonoBehaviour>(), script.GetClass(), &error));
    if (behaviour == nullptr || behaviour->GetInstance() == nullptr)
    {
        ErrorString(FormatString("The sample's %s could not be made: %s", name.c_str(), error.c_str()).c_str());
        DestroyWrittenObject(*go);
        return nullptr;
    }
    // Produced behaviours are disabled; set while the game object is inactive, nothing runs.
    behaviour->SetEnabled(true);
    go->SetIsActiveInSubtree(true);
    return behaviour;
}

// The first level's camera: a root game object with a transform and a camera that clears the whole
// screen with the sample's background colour. Made inactive and stored as active, as the script
// objects are.
GameObject* MakeCameraObject()
{
    GameObject* go = CreateGameObjectWithHideFlags(core::string("Main Camera"), false, 0, "Transform", "Camera", nullptr);
    Camera* camera = go != nullptr ? go->QueryComponent<Camera>() : nullptr;
    if (camera == nullptr)
    {
        ErrorString("The sample's camera could not be made.");
        if (go != nullptr)
            DestroyWrittenObject(*go);
        return nullptr;
    }
    camera->SetClearFlags(kCameraClearSolidColor);
    const float* colour = samplegame::kCameraBackground;
    camera->SetBackgroundColor(ColorRGBAf(colour[0], colour[1], colour[2], 1.0f));
    go->SetIsActiveInSubtree(true);
    return go;
}

bool SetMoverFields(MonoBehaviour& mover, const samplegame::MoverValues& values, MonoBehaviour& partner)
{
    FieldSetter fields(mover.GetInstance());
    float offset[3] = {values.offset[0], values.offset[1], values.offset[2]};
    fields.Float("speed", values.speed)
        .Value("offset", offset)
        .Int("kind", values.kind)
        .String("label", values.label.c_str())
        .Ints("steps", values.steps, 3)
        .Reference("partner", &partner)
        .Bool("watched", values.watched);
    FieldSetter path = fields.Nested("path");
    path.Float("radius", values.radius).Int("laps", values.laps);
    return !fields.Failed() && !path.Failed();
}

void AppendGameObjectsOf(const dynamic_array<MonoBehaviour*>& behaviours, dynamic_array<GameObject*>& out)
{
    for (MonoBehaviour* behaviour : behaviours)
        out.push_back(behaviour->GetGameObjectPtr());
}

// Writes the level's root game objects; they are destroyed again either way.
bool WriteLevel(const core::string& dataFolder, int index, const dynamic_array<GameObject*>& roots)
{
    const core::string level = FormatString("level%d", index);
    const core::string shared = FormatString("sharedassets%d.assets", index);
    bool written = false;
    {
        LevelWriter writer(level, shared);
        bool added = true;
        for (GameObject* root : roots)
            added = writer.AddGameObjectHierarchy(*root) && added;
        written = added && writer.Write(AppendPathName(dataFolder, level), AppendPathName(dataFolder, shared));
    }
    for (GameObject* root : roots)
        DestroyWrittenObject(*root);
    if (written)
        printf("Wrote the sample's %s into %s\n", level.c_str(), dataFolder.c_str());
    return written;
}
} // namespace

SampleGameWriter::~SampleGameWriter()
{
    for (MonoScript* script : m_Scripts)
    {
        UnmapObjectFromFile(script->GetInstanceID());
        DeleteObject(script);
    }
}

bool SampleGameWriter::MakeScripts(MonoManager& scripting)
{
    const int fileIndex = PersistentFileIndexOf(core::string(kGlobalManagerAssets));
    if (fileIndex < 0)
        return false;
    for (const char* className : samplegame::kScriptClasses)
    {
        MonoClass* klass = scripting.FindClassInAssembly(core::string(className), core::string(samplegame::kNamespace),
                                                         core::string(samplegame::kAssemblyName));
        MonoScript* script = klass != nullptr ? CreateMonoScriptForClass(klass) : nullptr;
        if (script == nullptr)
        {
            ErrorString(FormatString("The sample's assembly has no script class %s.%s.", samplegame::kNamespace,
                                     className)
                            .c_str());
            return false;
        }
        // The assets file's PreloadData comes first.
        MapObjectIntoFile(script->GetInstanceID(), fileIndex,
                          kPreloadDataLocalID + 1 + static_cast<std::int64_t>(m_Scripts.size()));
        m_Scripts.push_back(script);
    }
    return true;
}

MonoScript* SampleGameWriter::Script(const char* className) const
{
    for (MonoScript* script : m_Scripts)
        if (script->GetScriptClassName() == className)
            return script;
    return nullptr;
}

bool SampleGameWriter::WriteGlobalManagerAssets(const core::string& dataFolder) const
{
    auto* preload =
        static_cast<PreloadData*>(ProduceObject(TypeOf<PreloadData>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (preload == nullptr)
        return false;
    SerializedFileWriter writer{core::string(kGlobalManagerAssets)};
    bool added = writer.AddObject(*preload, kPreloadDataLocalID);
    for (std::size_t i = 0; i < m_Scripts.size(); ++i)
    {
        preload->m_Assets.push_back(PPtr<Object>(m_Scripts[i]->GetInstanceID()));
        added = writer.AddObject(*m_Scripts[i], kPreloadDataLocalID + 1 + static_cast<std::int64_t>(i)) && added;
    }
    const bool written =
        added && writer.WriteToFile(AppendPathName(dataFolder, core::string(kGlobalManagerAssets)));
    DeleteObject(preload);
    if (written)
        printf("Wrote %s with %zu script assets\n", kGlobalManagerAssets, m_Scripts.size());
    return written;
}

bool SampleGameWriter::WriteLevels(const core::string& dataFolder) const
{
    MonoScript* moverScript = Script("Mover");
    MonoScript* controllerScript = Script("SampleController");
    MonoScript* survivorScript = Script("Survivor");
    MonoScript* quitterScript = Script("Quitter");
    if (moverScript == nullptr || controllerScript == nullptr || survivorScript == nullptr || quitterScript == nullptr)
        return false;

    // The first level: the controller, the survivor, then the movers, each naming the next, and the
    // camera.
    dynamic_array<MonoBehaviour*> first(kMemTempAlloc);
    dynamic_array<MonoBehaviour*> movers(kMemTempAlloc);
    bool made = true;
    for (int i = 0; i < samplegame::kMoverCount && made; ++i)
    {
        MonoBehaviour* mover = MakeScriptObject(core::string(samplegame::MoverLabel(i).c_str()), *moverScript);
        made = mover != nullptr;
        if (made)
            movers.push_back(mover);
    }
    MonoBehaviour* controller = made ? MakeScriptObject(core::string("Controller"), *controllerScript) : nullptr;
    MonoBehaviour* survivor = controller != nullptr ? MakeScriptObject(core::string("Survivor"), *survivorScript) : nullptr;
    if (controller != nullptr)
        first.push_back(controller);
    if (survivor != nullptr)
        first.push_back(survivor);
    first.insert(first.end(), movers.begin(), movers.end());
    made = made && survivor != nullptr;
    for (int i = 0; i < samplegame::kMoverCount && made; ++i)
    {
        const samplegame::MoverValues values = samplegame::MoverValuesOf(i);
        made = SetMoverFields(*movers[i], values, *movers[values.partner]);
    }
    if (made)
    {
        FieldSetter fields(controller->GetInstance());
        fields.Reference("template", movers[0])
            .Int("moverCount", samplegame::kMoverCount)
            .Int("framesInLevel", samplegame::kFramesInFirstLevel)
            .Float("coroutineWait", samplegame::kCoroutineWait)
            .Int("throwAtFrame", samplegame::kThrowAtFrame);
        made = !fields.Failed();
    }
    dynamic_array<GameObject*> firstRoots(kMemTempAlloc);
    AppendGameObjectsOf(first, firstRoots);
    GameObject* camera = made ? MakeCameraObject() : nullptr;
    if (camera != nullptr)
        firstRoots.push_back(camera);
    made = made && camera != nullptr;
    const bool firstWritten = made && WriteLevel(dataFolder, 0, firstRoots);
    if (!made)
        for (GameObject* root : firstRoots)
            DestroyWrittenObject(*root);

    // The second level: the quitter alone.
    dynamic_array<MonoBehaviour*> second(kMemTempAlloc);
    if (MonoBehaviour* quitter = MakeScriptObject(core::string("Quitter"), *quitterScript))
    {
        second.push_back(quitter);
        FieldSetter fields(quitter->GetInstance());
        fields.Int("framesBeforeQuit", samplegame::kFramesBeforeQuit);
        if (fields.Failed())
        {
            DestroyWrittenObject(*quitter->GetGameObjectPtr());
            return false;
        }
    }
    dynamic_array<GameObject*> secondRoots(kMemTempAlloc);
    AppendGameObjectsOf(second, secondRoots);
    return firstWritten && !secondRoots.empty() && WriteLevel(dataFolder, 1, secondRoots);
}
