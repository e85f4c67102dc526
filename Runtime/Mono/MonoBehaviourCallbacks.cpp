// The script callbacks of a behaviour: Awake, OnEnable, Start, the update calls, OnDisable,
// OnDestroy and the engine messages, with the calls through which they reach the script.
//
// Script code may destroy the behaviour from any callback, and an immediate destruction frees it
// at once. So after every call into the script the behaviour is looked up again by its instance
// ID before this object is touched, and a sequence stops when it is gone.

#include <cstring>

#include "Runtime/BaseClasses/CoreClasses.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/CorlibScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingExceptionLogging.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Serialize/TypeSortOrderTable.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Which delayed-call passes may run the start call: whichever of the fixed step, the frame and
// the start-up pass comes first.
constexpr std::int32_t kStartCallPasses =
    DelayedCallManager::kRunInFixedStep | DelayedCallManager::kRunInFrame | DelayedCallManager::kRunAtStartup;
constexpr float kStartCallDelay = -10.0f;

// The value types the message system names by ClassID.
constexpr ClassID kIntType = 100000;
constexpr ClassID kBoolType = 100001;
constexpr ClassID kFloatType = 100002;
constexpr ClassID kManagedObjectType = 100003;

// Type codes of method parameters, as the runtime reports them.
enum ParameterTypeCode : int
{
    kTypeBoolean = 2,
    kTypeInt32 = 8,
    kTypeSingle = 12,
    kTypeDouble = 13,
    kTypeString = 14,
    kTypeValueType = 17,
    kTypeClass = 18,
    kTypeObject = 28,
};

// Whether the object of that ID is still the given one (not destroyed by script code meanwhile).
bool StillLive(InstanceID id, const Object* object)
{
    return InstanceIDToObject(id, false) == object;
}

// The data may ship without delayed calls.
DelayedCallManager* DelayedCalls()
{
    return GetManagerOfTypeFromContext<DelayedCallManager>(kDelayedCallManagerIndex);
}

// A primitive argument as the parameter's type: the same type passes, and int, float and double
// convert into each other (to int by truncation). Every other pair gives no value.
union PrimitiveValue
{
    std::uint8_t bytes[8];
    std::int32_t intValue;
    float floatValue;
    double doubleValue;
};

bool ConvertPrimitiveArgument(ScriptingObjectPtr boxed, int targetCode, PrimitiveValue& out)
{
    MonoClass* klass = mono_object_get_class(boxed);
    const int sourceCode = mono_type_get_type(mono_class_get_type(klass));
    const void* value = mono_object_unbox(boxed);
    if (sourceCode == targetCode)
    {
        // Boolean, Char, SByte, Byte, Int16, UInt16, Int32, UInt32, Int64, UInt64, Single, Double.
        static constexpr std::size_t kSizes[] = {1, 2, 1, 1, 2, 2, 4, 4, 8, 8, 4, 8};
        std::memcpy(out.bytes, value, kSizes[sourceCode - kTypeBoolean]);
        return true;
    }
    double source;
    if (sourceCode == kTypeInt32)
        source = *static_cast<const std::int32_t*>(value);
    else if (sourceCode == kTypeSingle)
        source = *static_cast<const float*>(value);
    else if (sourceCode == kTypeDouble)
        source = *static_cast<const double*>(value);
    else
        return false;
    switch (targetCode)
    {
    case kTypeInt32:
        if (sourceCode == kTypeInt32)
            return false;
        out.intValue = static_cast<std::int32_t>(source);
        return true;
    case kTypeSingle:
        out.floatValue = static_cast<float>(source);
        return true;
    case kTypeDouble:
        out.doubleValue = source;
        return true;
    default:
        return false;
    }
}

// The sort-order table asks this only for objects that derive from MonoBehaviour.
std::int32_t ExecutionOrderOfBehaviour(Object& behaviour)
{
    return static_cast<MonoBehaviour&>(behaviour).GetExecutionOrder();
}
} // namespace

void MonoBehaviour::InitializeClass()
{
    GetMessageHandler().SetScriptMessageCallbacks(TypeOf<MonoBehaviour>(), &MonoBehaviour::ScriptMessageHandler,
                                                  &MonoBehaviour::CanHandleNotifyMessage);
    // Loaded and activated behaviours wake in their scripts' execution order.
    SetScriptExecutionOrderFunction(&ExecutionOrderOfBehaviour);
}

ScriptingMethodHandle MonoBehaviour::GetMethod(int slot) const
{
    if (m_Methods == nullptr || m_ScriptCache == nullptr || slot < 0 ||
        static_cast<std::size_t>(slot) >= m_ScriptCache->methods.size())
        return ScriptingMethodHandle();
    return m_Methods[slot];
}

bool MonoBehaviour::IsInstanceAlive() const
{
    MonoObject* instance = GetInstance();
    return instance != nullptr && GetScriptingWrapperNativePointer(instance) == this;
}

bool MonoBehaviour::IsStateMachine() const
{
    return m_ScriptCache != nullptr && m_ScriptCache->isStateMachineBehaviour;
}

bool MonoBehaviour::HasStartMethod() const
{
    return !GetMethod(kCoroutineStartSlot).IsNull() || !GetMethod(kCoroutineMainSlot).IsNull();
}

bool MonoBehaviour::CallMethod(ScriptingMethodHandle method)
{
    MonoObject* instance = GetInstance();
    if (instance == nullptr || method.IsNull())
        return false;
    ScriptingInvocation invocation;
    invocation.InitWithObject(instance, method);
    invocation.SetInstanceID(GetInstanceID());
    ScriptingObjectPtr exception = nullptr;
    invocation.Invoke(&exception);
    return exception == nullptr;
}

ScriptingObjectPtr MonoBehaviour::CallMethodIfActive(int slot)
{
    const ScriptingMethodHandle method = GetMethod(slot);
    GameObject* go = GetGameObjectPtr();
    MonoObject* instance = GetInstance();
    if (method.IsNull() || instance == nullptr || go == nullptr || !go->IsActiveInHierarchy())
        return nullptr;
    ScriptingInvocation invocation;
    invocation.InitWithObject(instance, method);
    invocation.SetInstanceID(GetInstanceID());
    ScriptingObjectPtr exception = nullptr;
    return invocation.Invoke(&exception);
}

bool MonoBehaviour::CallMethodByName(const char* name)
{
    const ScriptingMethodHandle method =
        FindScriptingMethodWithFlags(GetClass(), name, kScriptingMethodWithoutParameters);
    return !method.IsNull() && CallMethod(method);
}

ScriptingObjectPtr MonoBehaviour::CallMethodWithArgument(ScriptingMethodHandle method, ScriptingObjectPtr argument,
                                                         ScriptingObjectPtr* exception)
{
    *exception = nullptr;
    MonoObject* instance = GetInstance();
    if (instance == nullptr || method.IsNull())
        return nullptr;
    ScriptingInvocation invocation;
    invocation.SetInstanceID(GetInstanceID());
    invocation.SetLogExceptions(false);
    const int parameterCount = ScriptingMethodGetParamCount(method);
    if (parameterCount == 0)
    {
        invocation.InitWithObject(instance, method);
        return invocation.Invoke(exception);
    }
    if (argument == nullptr || parameterCount != 1)
    {
        const char* name = ScriptingMethodGetName(method);
        core::string message = FormatString("Failed to call function %s of class %s\n", name,
                                            GetScriptClassName().c_str());
        message.append(argument != nullptr
                           ? FormatString("Calling function %s with 1 parameter but the function requires %d.",
                                          name, parameterCount)
                           : FormatString("Calling function %s with no parameters but the function requires %d.",
                                          name, parameterCount));
        ErrorStringObject(message.c_str(), GetInstanceID());
        return nullptr;
    }

    MonoType* parameterType = ScriptingMethodGetParamType(method, 0);
    const int code = mono_type_get_type(parameterType);
    MonoClass* parameterClass = mono_class_from_mono_type(parameterType);
    MonoClass* argumentClass = mono_object_get_class(argument);
    invocation.InitWithObject(instance, method);
    PrimitiveValue primitive;
    bool passed = false;
    if (code >= kTypeBoolean && code <= kTypeDouble)
        passed = ConvertPrimitiveArgument(argument, code, primitive) && invocation.Arguments().AddStruct(&primitive);
    else if (code == kTypeValueType)
        passed = argumentClass == parameterClass && invocation.Arguments().AddStruct(mono_object_unbox(argument));
    else if (code == kTypeClass)
        passed = (argumentClass == parameterClass || mono_class_is_subclass_of(argumentClass, parameterClass, 1)) &&
                 invocation.Arguments().AddObject(argument);
    else if (code == kTypeString)
        passed = argumentClass == mono_get_string_class() && invocation.Arguments().AddObject(argument);
    else if (code == kTypeObject)
        passed = invocation.Arguments().AddObject(argument);
    if (passed)
        return invocation.Invoke(exception);

    // The managed side converts what the runtime would not take as it is.
    const CommonScriptingClasses* common = GetCommonScriptingClasses();
    if (common == nullptr || common->setupCoroutineInvokeMember.IsNull())
        return nullptr;
    ScriptingInvocation member(common->setupCoroutineInvokeMember);
    member.SetInstanceID(GetInstanceID());
    member.SetLogExceptions(false);
    member.Arguments().AddObject(instance);
    member.Arguments().AddString(ScriptingMethodGetName(method));
    member.Arguments().AddObject(argument);
    return member.Invoke(exception);
}

void MonoBehaviour::CallAwake()
{
    m_DidAwake = true;
    const InstanceID id = GetInstanceID();
    const ScriptingMethodHandle internalAwake = GetMethod(kInternalAwakeSlot);
    if (!internalAwake.IsNull())
    {
        CallMethod(internalAwake);
        if (!StillLive(id, this))
            return;
    }
    const ScriptingMethodHandle awake = GetMethod(kAwakeSlot);
    if (awake.IsNull())
        return;
    const bool succeeded = CallMethod(awake);
    // A behaviour whose Awake failed does not run.
    if (!succeeded && StillLive(id, this) && IsInstanceAlive())
        SetEnabled(false);
}

void MonoBehaviour::CallStart()
{
    m_DidStart = true;
    const InstanceID id = GetInstanceID();
    for (const int slot : {kCoroutineMainSlot, kCoroutineStartSlot})
    {
        const ScriptingMethodHandle method = GetMethod(slot);
        if (method.IsNull())
            continue;
        ScriptingObjectPtr exception = nullptr;
        ScriptingObjectPtr result = CallMethodWithArgument(method, nullptr, &exception);
        if (exception != nullptr)
            LogScriptingException(exception, id, nullptr);
        if (!StillLive(id, this) || !IsInstanceAlive())
            return;
        if (exception == nullptr)
            StartCoroutineFromResult(method, result);
    }
}

int MonoBehaviour::DelayedStartCall(Object* object, void* userData)
{
    (void)userData;
    auto* behaviour = static_cast<MonoBehaviour*>(object);
    if (!behaviour->m_DidStart)
        behaviour->CallStart();
    return 1;
}

void MonoBehaviour::AddToManager()
{
    if (GetInstance() == nullptr || IsStateMachine())
        return;
    const InstanceID id = GetInstanceID();
    if (HasStartMethod())
    {
        if (DelayedCallManager* calls = DelayedCalls())
            calls->CallDelayed(&MonoBehaviour::DelayedStartCall, id, nullptr, nullptr, kStartCallPasses,
                               kStartCallDelay, 0.0f);
    }
    AddBehaviourCallbacksToManagers();
    // Awake or OnEnable may disable the behaviour, deactivate its game object or destroy it: the
    // rest of the sequence is then not due.
    const auto stillRunning = [this, id]() {
        return StillLive(id, this) && IsInstanceAlive() && GetEnabled() && IsAddedToManager();
    };
    if (!m_DidAwake)
    {
        CallAwake();
        if (!stillRunning())
            return;
    }
    if (!GetMethod(kOnEnableSlot).IsNull())
    {
        CallMethodIfActive(kOnEnableSlot);
        if (!stillRunning())
            return;
    }
    UpdateImageFilterRegistration(true);
}

void MonoBehaviour::AddBehaviourCallbacksToManagers()
{
    const int order = GetExecutionOrder();
    if (!GetMethod(kUpdateSlot).IsNull())
    {
        if (BehaviourManager* manager = GetBehaviourManager())
            manager->AddBehaviour(m_UpdateNode, order);
    }
    if (!GetMethod(kFixedUpdateSlot).IsNull())
    {
        if (BehaviourManager* manager = GetFixedBehaviourManager())
            manager->AddBehaviour(m_FixedUpdateNode, order);
    }
    if (!GetMethod(kLateUpdateSlot).IsNull())
    {
        if (BehaviourManager* manager = GetLateBehaviourManager())
            manager->AddBehaviour(m_LateUpdateNode, order);
    }
    if (!GetMethod(kOnRenderObjectSlot).IsNull())
    {
        if (RenderManager* manager = GetRenderManager())
            manager->AddRenderObjectCallback(m_RenderObjectNode);
    }
}

void MonoBehaviour::RemoveFromManager()
{
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
    m_RenderObjectNode.RemoveFromList();
    UpdateImageFilterRegistration(false);
    if (IsStateMachine() || !IsInstanceAlive())
        return;
    const InstanceID id = GetInstanceID();
    if (m_DidAwake && !CallDisableMethods())
        return;
    if (HasStartMethod())
    {
        if (DelayedCallManager* calls = DelayedCalls())
            calls->CancelCallDelayed(id, &MonoBehaviour::DelayedStartCall, nullptr, nullptr);
    }
}

void MonoBehaviour::AwakeFromLoad(int awakeMode)
{
    GameObject* go = GetGameObjectPtr();
    if (go != nullptr)
        go->SupportedMessagesDidChange();
    if (GetInstance() == nullptr)
    {
        Super::AwakeFromLoad(awakeMode);
        return;
    }
    const InstanceID id = GetInstanceID();
    const bool active = go != nullptr && go->IsActiveInHierarchy();
    if (IsStateMachine())
    {
        // Shared ones and those made at run time wake at once; the animator wakes the others.
        if (!m_DidAwake && GetEnabled() && (m_ScriptCache->isSharedBetweenAnimators || !IsPersistent()))
        {
            CallAwake();
            if (!StillLive(id, this))
                return;
            if (IsInstanceAlive())
                CallMethod(GetMethod(kOnEnableSlot));
            if (!StillLive(id, this))
                return;
        }
        Super::AwakeFromLoad(awakeMode);
        return;
    }
    if ((awakeMode & kAnimationAwakeFromLoad) != 0 && active)
    {
        CallMethodIfActive(kOnDidApplyAnimationPropertiesSlot);
        if (!StillLive(id, this))
            return;
    }
    // A running behaviour wakes through AddToManager.
    if (GetEnabled() && active)
    {
        Super::AwakeFromLoad(awakeMode);
        return;
    }
    if (!m_DidAwake && (active || IsScriptableObjectKind()))
    {
        const bool scriptableObject = IsScriptableObjectKind();
        CallAwake();
        if (!StillLive(id, this))
            return;
        if (scriptableObject && IsInstanceAlive())
        {
            CallMethod(GetMethod(kOnEnableSlot));
            if (!StillLive(id, this))
                return;
        }
    }
    Super::AwakeFromLoad(awakeMode);
}

void MonoBehaviour::CallUpdateMethod(int slot)
{
    if (GetInstance() == nullptr || IsStateMachine())
        return;
    if (!m_DidStart)
    {
        const InstanceID id = GetInstanceID();
        CallStart();
        if (!StillLive(id, this))
            return;
    }
    if (IsInstanceAlive())
        CallMethodIfActive(slot);
}

void MonoBehaviour::Update()
{
    CallUpdateMethod(kUpdateSlot);
}

void MonoBehaviour::LateUpdate()
{
    CallUpdateMethod(kLateUpdateSlot);
}

void MonoBehaviour::FixedUpdate()
{
    CallUpdateMethod(kFixedUpdateSlot);
}

void MonoBehaviour::WillDestroyComponent()
{
    if (m_IsDestroying)
    {
        ErrorStringObject("DestroyImmediate should not be called on the same game object when destroying a "
                          "MonoBehaviour",
                          GetInstanceID());
        return;
    }
    m_IsDestroying = true;
    if (GetInstance() == nullptr || !m_DidAwake)
        return;
    if (IsScriptableObjectKind() && !CallDisableMethods())
        return;
    if (IsInstanceAlive())
        CallMethod(GetMethod(kOnDestroySlot));
}

bool MonoBehaviour::CallOnDisableForUnload()
{
    if (GetInstance() == nullptr)
        return true;
    const bool due = IsStateMachine() ? (m_ScriptCache->isSharedBetweenAnimators || !IsPersistent())
                                      : IsScriptableObjectKind();
    return due ? CallDisableMethods() : IsInstanceAlive();
}

bool MonoBehaviour::CallDisableMethods()
{
    const InstanceID id = GetInstanceID();
    for (const int slot : {kOnDisableSlot, kOnDisableInternalSlot})
    {
        const ScriptingMethodHandle method = GetMethod(slot);
        if (method.IsNull())
            continue;
        CallMethod(method);
        if (!StillLive(id, this) || !IsInstanceAlive())
            return false;
    }
    return true;
}

std::uint32_t MonoBehaviour::GetSupportedMessageMask() const
{
    const MessageIdentifierList* messages = GetMessageIdentifierList();
    if (GetInstance() == nullptr || m_Methods == nullptr || messages == nullptr)
        return 0;
    constexpr std::int32_t kMaskedScriptMessage =
        MessageIdentifier::kSendToScripts | MessageIdentifier::kTrackedInMessageMask;
    std::uint32_t mask = 0;
    for (const MessageIdentifier* message : *messages)
    {
        if (message == nullptr || message->messageID < 0 ||
            (message->options & kMaskedScriptMessage) != kMaskedScriptMessage)
            continue;
        if (!GetMethod(kScriptMethodSlotCount + message->messageID).IsNull())
            mask |= 1u << (message->messageID % 32);
    }
    return mask;
}

void MonoBehaviour::ScriptMessageHandler(Object* receiver, std::int32_t messageID, MessageData& data)
{
    auto* behaviour = static_cast<MonoBehaviour*>(receiver);
    if (behaviour->GetInstance() != nullptr)
        behaviour->HandleNotifyMessage(messageID, data);
}

bool MonoBehaviour::CanHandleNotifyMessage(Object* receiver, std::int32_t messageID)
{
    const auto* behaviour = static_cast<const MonoBehaviour*>(receiver);
    return behaviour->GetInstance() != nullptr &&
           !behaviour->GetMethod(kScriptMethodSlotCount + messageID).IsNull();
}

void MonoBehaviour::HandleNotifyMessage(std::int32_t messageID, MessageData& data)
{
    const ScriptingMethodHandle method = GetMethod(kScriptMethodSlotCount + messageID);
    if (method.IsNull() || IsStateMachine())
        return;
    const MessageIdentifier* message = GetMessageIdentifier(messageID);
    if (message != nullptr && (message->options & MessageIdentifier::kDontSendToDisabled) != 0 && !GetEnabled())
        return;

    ScriptingInvocation invocation;
    invocation.InitWithObject(GetInstance(), method);
    const InstanceID id = GetInstanceID();
    invocation.SetInstanceID(id);
    ScriptingArguments& arguments = invocation.Arguments();
    const TypeInfo* type = data.type;
    if (type == nullptr)
    {
    }
    else if (type == GetNonObjectType(kIntType))
        arguments.AddInt(static_cast<std::int32_t>(data.data));
    else if (type == GetNonObjectType(kFloatType))
    {
        float value;
        std::memcpy(&value, &data.data, sizeof(value));
        arguments.AddFloat(value);
    }
    else if (type == GetNonObjectType(kBoolType))
        arguments.AddBoolean(static_cast<std::int32_t>(data.data) != 0);
    else if (type == GetNonObjectType(kManagedObjectType) || data.scriptingObject != nullptr)
    {
        auto* object = static_cast<ScriptingObjectPtr>(data.scriptingObject);
        MonoType* parameterType = ScriptingMethodGetParamType(method, 0);
        MonoClass* parameterClass = parameterType != nullptr ? mono_class_from_mono_type(parameterType) : nullptr;
        if (object != nullptr && parameterClass != nullptr && mono_object_isinst(object, parameterClass) == nullptr)
        {
            ErrorStringObject(FormatString("%s couldn't be called because the expected parameter %s doesn't match "
                                           "%s.",
                                           ScriptingMethodGetName(method), mono_class_get_name(parameterClass),
                                           mono_class_get_name(mono_object_get_class(object)))
                                  .c_str(),
                              id);
            return;
        }
        arguments.AddObject(object);
    }
    else if (type->IsDerivedFrom(TypeOf<Object>()))
        arguments.AddObject(ScriptingWrapperForObject(reinterpret_cast<Object*>(data.data)));
    else
    {
        // The contact records of the physics modules reach scripts through those modules, which
        // do not hand them over here yet: the method is not called without its argument.
        return;
    }
    invocation.AdjustArgCount();
    ScriptingObjectPtr exception = nullptr;
    ScriptingObjectPtr result = invocation.Invoke(&exception);
    if (exception == nullptr && StillLive(id, this) && IsInstanceAlive())
        StartCoroutineFromResult(method, result);
}
