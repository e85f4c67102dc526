#include "Runtime/Mono/ScriptMethodTable.h"

#include <cstring>
#include <map>

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Core/Containers/STLAllocator.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingClassQueries.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Script errors are logged with this mode, naming the script and the MonoManager.
constexpr int kScriptErrorMode = 0x804;

const char* s_SlotNames[kScriptMethodSlotCount] = {
    "Update",
    "LateUpdate",
    "FixedUpdate",
    "Awake",
    "__internalAwake",
    "Start",
    "Main",
    "OnRenderObject",
    "OnEnable",
    "OnDisable",
    "OnDisableINTERNAL",
    "Start",
    "Main",
    "OnRenderImage",
    "OnDrawGizmos",
    "OnGUI",
    "OnValidate",
    "OnSerializeNetworkView",
    "OnNetworkInstantiate",
    "OnDestroy",
    "OnAudioFilterRead",
    "OnDidApplyAnimationProperties",
};

ScriptMethodSlotChecker* s_SlotCheckers[kScriptMethodSlotCount] = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, &CheckOnRenderImage, nullptr, nullptr, nullptr, &CheckOnSerializeNetworkView,
    &CheckOnNetworkInstantiate, nullptr, &CheckOnAudioFilterRead, nullptr,
};

struct NameLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};
using ScriptMethodNameMap = std::map<const char*, ScriptingMethodHandle, NameLess,
                                     stl_allocator<std::pair<const char* const, ScriptingMethodHandle>, kMemTempAlloc>>;

InstanceID InstanceIDOf(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

void ReportScriptError(const core::string& message, MonoScript* script, const MonoManager* manager)
{
    ReportLogMessage(message.c_str(), 0, "", 0, kScriptErrorMode, InstanceIDOf(script), InstanceIDOf(manager), 0);
}

const char* ClassName(ScriptingClassPtr klass)
{
    return klass != nullptr ? ScriptingClassGetName(klass) : "";
}

// A class the engine assembly lacks is named so in the messages instead of being read.
const char* ExpectedClassName(ScriptingClassPtr klass)
{
    return klass != nullptr ? ScriptingClassGetName(klass) : "(missing class)";
}

ScriptingClassPtr ParameterClass(ScriptingMethodHandle method, int index)
{
    MonoType* type = ScriptingMethodGetParamType(method, index);
    return type != nullptr ? mono_class_from_mono_type(type) : nullptr;
}

// The methods of the class and of each base in turn, up to and including the engine's Object
// class (or the root for classes not derived from it).
void GatherMethodsUpToEngineObject(ScriptingClassPtr klass, dynamic_array<ScriptingMethodHandle>& out)
{
    const CommonScriptingClasses* common = GetCommonScriptingClasses();
    ScriptingClassPtr stop = common != nullptr ? common->object : nullptr;
    for (ScriptingClassPtr current = klass; current != nullptr; current = ScriptingClassGetParent(current))
    {
        GetScriptingMethodsOfClass(current, out);
        if (current == stop)
            break;
    }
}

ScriptingMethodHandle Lookup(const ScriptMethodNameMap& map, const char* name)
{
    const auto found = map.find(name);
    return found != map.end() ? found->second : ScriptingMethodHandle();
}

ScriptingMethodHandle CheckFixedSlot(int slot, ScriptingMethodHandle method, ScriptingClassPtr klass,
                                     MonoScript* script, const MonoManager* manager)
{
    if (ScriptMethodSlotChecker* checker = s_SlotCheckers[slot])
        return checker(method, klass, script);
    const char* name = s_SlotNames[slot];
    if (ScriptingMethodGetParamCount(method) != 0)
    {
        ReportScriptError(FormatString("Script error (%s): %s() can not take parameters.", ClassName(klass), name),
                          script, manager);
        return {};
    }
    if (manager != nullptr && IsCoroutineMethod(method, manager->GetCorlibScriptingClasses()))
    {
        // A coroutine Start or Main runs from its coroutine slot instead.
        if (slot == kStartSlot || slot == kMainSlot)
            return {};
        if (slot == kCoroutineStartSlot || slot == kCoroutineMainSlot)
            return method;
        ReportScriptError(FormatString("Script error (%s): %s() can not be a coroutine.", ClassName(klass), name),
                          script, manager);
        return {};
    }
    return method;
}

// The private type of the character controller's hit message, which takes any single parameter:
// that message's parameter type.
const TypeInfo* ControllerHitType()
{
    MessageIdentifierList* messages = GetMessageIdentifierList();
    if (messages == nullptr)
        return nullptr;
    for (const MessageIdentifier* message : *messages)
    {
        if (message != nullptr && std::strcmp(message->messageName, "OnControllerColliderHit") == 0)
            return message->parameterType;
    }
    return nullptr;
}

bool AcceptsMessageParameter(ScriptingClassPtr parameter, const MessageIdentifier& message,
                             const MonoManager* manager)
{
    const TypeInfo* type = message.parameterType;
    if (message.scriptParameterName != nullptr && manager != nullptr)
    {
        MonoImage* engineImage = manager->GetEngineImage();
        if (engineImage != nullptr && parameter != nullptr &&
            FindScriptingClassInImage(engineImage, "MoxelEngine", message.scriptParameterName) == parameter)
            return true;
    }
    if (manager != nullptr && parameter != nullptr && parameter == manager->GetCorlibScriptingClasses().systemObject)
        return true;
    if (type->size == 0)
        return manager != nullptr && parameter != nullptr && manager->LookupNativeType(parameter) == type;
    if (type->IsDerivedFrom(TypeOf<Object>()))
    {
        const TypeInfo* native = parameter != nullptr ? GetNativeTypeForScriptingClass(parameter) : nullptr;
        return native != nullptr && type->IsDerivedFrom(native);
    }
    return type == ControllerHitType();
}
} // namespace

void RegisterScriptMethodSlot(int slot, ScriptMethodSlotChecker* checker, const char* name)
{
    if (slot < 0 || slot >= kScriptMethodSlotCount)
    {
        ErrorString(FormatString("Script method slot %d is outside the %d fixed slots.", slot,
                                 kScriptMethodSlotCount)
                        .c_str());
        return;
    }
    s_SlotNames[slot] = name;
    s_SlotCheckers[slot] = checker;
}

const char* GetScriptMethodSlotName(int slot)
{
    return slot >= 0 && slot < kScriptMethodSlotCount ? s_SlotNames[slot] : nullptr;
}

void BuildScriptMethodTable(MonoScriptCache& cache, ScriptingClassPtr klass, MonoScript* script)
{
    const MonoManager* manager = GetMonoManager();
    MessageIdentifierList* messages = GetMessageIdentifierList();
    const std::size_t messageCount = messages != nullptr ? messages->size() : 0;
    cache.methods.resize(kScriptMethodSlotCount + messageCount);

    dynamic_array<ScriptingMethodHandle> gathered(kMemTempAlloc);
    GatherMethodsUpToEngineObject(klass, gathered);
    // Bases before derived classes, and in one class its last method before its first, so that
    // each name ends with the most derived class's first method of that name.
    ScriptMethodNameMap map;
    for (std::size_t i = gathered.size(); i-- > 0;)
    {
        if (ScriptingMethodIsInstance(gathered[i]))
            map[ScriptingMethodGetName(gathered[i])] = gathered[i];
    }

    for (int slot = 0; slot < kScriptMethodSlotCount; ++slot)
    {
        if (s_SlotNames[slot] == nullptr)
            continue;
        const ScriptingMethodHandle method = Lookup(map, s_SlotNames[slot]);
        cache.methods[slot] = method.IsNull() ? method : CheckFixedSlot(slot, method, klass, script, manager);
    }

    for (std::size_t id = 0; id < messageCount; ++id)
    {
        const MessageIdentifier* message = (*messages)[id];
        if (message == nullptr || (message->options & MessageIdentifier::kSendToScripts) == 0)
            continue;
        ScriptingMethodHandle method = Lookup(map, message->messageName);
        if (method.IsNull())
            continue;
        if (std::strcmp(message->messageName, "OnLevelWasLoaded") == 0)
        {
            const core::string warning = FormatString(
                "%s was found on %s\n%s", "OnLevelWasLoaded", ClassName(klass),
                "This message has been deprecated and will be removed in a later version of Moxel.\nAdd a "
                "delegate to SceneManager.sceneLoaded instead to get notifications after scene loading has "
                "completed");
            ReportLogMessage(warning.c_str(), 0, "", 0, kLogModeWarning, InstanceIDOf(script), 0, 0);
        }
        if (!CheckMessageMethodSignature(method, *message, script, manager))
            method = {};
        cache.methods[kScriptMethodSlotCount + id] = method;
    }
}

bool CheckMessageMethodSignature(ScriptingMethodHandle method, const MessageIdentifier& message,
                                 MonoScript* script, const MonoManager* manager)
{
    const int count = ScriptingMethodGetParamCount(method);
    if (count == 0)
        return true;
    const core::string head = FormatString("Script error: %s\n", message.messageName);
    const char* tail = "The message will be ignored.";
    if (count >= 2)
    {
        ReportScriptError(head + "The message must have 0 or 1 parameters.\n" + tail, script, manager);
        return false;
    }
    if (message.parameterType == nullptr)
    {
        ReportScriptError(head + "The message may not have any parameters.\n" + tail, script, manager);
        return false;
    }
    if (AcceptsMessageParameter(ParameterClass(method, 0), message, manager))
        return true;
    ReportScriptError(head + "This message parameter has to be of type: " + message.parameterType->name + "\n" + tail,
                      script, manager);
    return false;
}

bool CheckMethodSignature(ScriptingMethodHandle method, ScriptingClassPtr klass, const ScriptingClassPtr* expected,
                          int count, MonoScript* script, const MonoManager* manager)
{
    const char* className = ClassName(klass);
    const char* methodName = ScriptingMethodGetName(method);
    if (ScriptingMethodGetParamCount(method) != count)
    {
        const core::string head = FormatString("Script error (%s): %s.\n", className, methodName);
        ReportScriptError(FormatString("%sThe function must have exactly %i parameters.\n%s", head.c_str(), count,
                                       "The function will be ignored."),
                          script, manager);
        return false;
    }
    ScriptingClassPtr systemObject = manager != nullptr ? manager->GetCorlibScriptingClasses().systemObject : nullptr;
    for (int i = 0; i < count; ++i)
    {
        ScriptingClassPtr parameter = ParameterClass(method, i);
        const bool accepted =
            parameter != nullptr && (parameter == systemObject ||
                                     (expected[i] != nullptr && ScriptingClassIsSubclassOf(expected[i], parameter)));
        if (accepted)
            continue;
        core::string message = FormatString("Script error(%s): %s.\n", className, methodName);
        message += "The function parameters have to be of type: ";
        for (int j = 0; j < count; ++j)
        {
            message += ExpectedClassName(expected[j]);
            message += j + 1 < count ? " and " : ".";
        }
        message += "\nThe function will be ignored.";
        ReportScriptError(message, script, manager);
        return false;
    }
    return true;
}

bool CheckMethodSignature1(ScriptingMethodHandle method, ScriptingClassPtr klass, ScriptingClassPtr expected0,
                           MonoScript* script, const MonoManager* manager)
{
    const ScriptingClassPtr expected[] = {expected0};
    return CheckMethodSignature(method, klass, expected, 1, script, manager);
}

bool CheckMethodSignature2(ScriptingMethodHandle method, ScriptingClassPtr klass, ScriptingClassPtr expected0,
                           ScriptingClassPtr expected1, MonoScript* script, const MonoManager* manager)
{
    const ScriptingClassPtr expected[] = {expected0, expected1};
    return CheckMethodSignature(method, klass, expected, 2, script, manager);
}

bool CheckMethodSignature3(ScriptingMethodHandle method, ScriptingClassPtr klass, ScriptingClassPtr expected0,
                           ScriptingClassPtr expected1, ScriptingClassPtr expected2, MonoScript* script,
                           const MonoManager* manager)
{
    const ScriptingClassPtr expected[] = {expected0, expected1, expected2};
    return CheckMethodSignature(method, klass, expected, 3, script, manager);
}

bool CheckMethodSignature4(ScriptingMethodHandle method, ScriptingClassPtr klass, ScriptingClassPtr expected0,
                           ScriptingClassPtr expected1, ScriptingClassPtr expected2, ScriptingClassPtr expected3,
                           MonoScript* script, const MonoManager* manager)
{
    const ScriptingClassPtr expected[] = {expected0, expected1, expected2, expected3};
    return CheckMethodSignature(method, klass, expected, 4, script, manager);
}

ScriptingMethodHandle CheckOnRenderImage(ScriptingMethodHandle method, ScriptingClassPtr klass, MonoScript* script)
{
    const CommonScriptingClasses* common = GetCommonScriptingClasses();
    ScriptingClassPtr renderTexture = common != nullptr ? common->renderTexture : nullptr;
    return CheckMethodSignature2(method, klass, renderTexture, renderTexture, script, GetMonoManager())
               ? method
               : ScriptingMethodHandle();
}

ScriptingMethodHandle CheckOnSerializeNetworkView(ScriptingMethodHandle method, ScriptingClassPtr klass,
                                                  MonoScript* script)
{
    const CommonScriptingClasses* common = GetCommonScriptingClasses();
    ScriptingClassPtr bitStream = common != nullptr ? common->bitStream : nullptr;
    ScriptingClassPtr info = common != nullptr ? common->networkMessageInfo : nullptr;
    const bool accepted = ScriptingMethodGetParamCount(method) == 1
                              ? CheckMethodSignature1(method, klass, bitStream, script, GetMonoManager())
                              : CheckMethodSignature2(method, klass, bitStream, info, script, GetMonoManager());
    return accepted ? method : ScriptingMethodHandle();
}

ScriptingMethodHandle CheckOnNetworkInstantiate(ScriptingMethodHandle method, ScriptingClassPtr klass,
                                                MonoScript* script)
{
    const CommonScriptingClasses* common = GetCommonScriptingClasses();
    ScriptingClassPtr info = common != nullptr ? common->networkMessageInfo : nullptr;
    return CheckMethodSignature1(method, klass, info, script, GetMonoManager()) ? method : ScriptingMethodHandle();
}

ScriptingMethodHandle CheckOnAudioFilterRead(ScriptingMethodHandle method, ScriptingClassPtr klass,
                                             MonoScript* script)
{
    const MonoManager* manager = GetMonoManager();
    ScriptingClassPtr samples = manager != nullptr ? manager->GetCorlibScriptingClasses().singleArray : nullptr;
    ScriptingClassPtr channels = manager != nullptr ? manager->GetCorlibScriptingClasses().int32 : nullptr;
    return CheckMethodSignature2(method, klass, samples, channels, script, manager) ? method
                                                                                   : ScriptingMethodHandle();
}

bool IsCoroutineMethod(ScriptingMethodHandle method, const CorlibScriptingClasses& corlib)
{
    MonoType* returnType = ScriptingMethodGetReturnType(method);
    return returnType != nullptr && corlib.iEnumerator != nullptr &&
           mono_class_from_mono_type(returnType) == corlib.iEnumerator;
}
