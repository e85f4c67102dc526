#pragma once
// The component bridge over the running Mono runtime: script components are MonoBehaviour
// objects, script assets MonoScript objects found through the MonoManager, and the requirement and
// single-inclusion attributes of script classes are read by the engine's managed
// AttributeHelperEngine. Made and installed by StartScriptingBridges; main thread only.

#include "Runtime/BaseClasses/ComponentScripting.h"

class MonoComponentScriptingBridge final : public ComponentScriptingBridge
{
public:
    ScriptingClassPtr GetBehaviourClass(const Component& behaviour) override;
    core::string GetBehaviourScriptClassName(const Component& behaviour) override;
    bool IsBehaviourDestroyNotified(const Component& behaviour) override;
    void SetBehaviourScript(Component& behaviour, InstanceID script) override;
    void SetBehaviourClass(Component& behaviour, ScriptingClassPtr klass) override;
    void CopyBehaviourScript(Component& copy, const Component& source) override;
    core::string GetBehaviourLoadedScriptFullName(const Component& behaviour) override;
    InstanceID GetBehaviourScript(const Component& behaviour) override;
    void BindProducedBehaviourScript(Component& behaviour, InstanceID script, Object* found) override;

    Object* FindScriptForClass(ScriptingClassPtr klass) override;
    Object* CreateScriptForClass(ScriptingClassPtr klass) override;
    Object* FindScriptByClassName(const char* name) override;
    ScriptingClassPtr GetScriptClass(Object& script) override;
    core::string GetScriptClassName(Object& script) override;
    int GetScriptTypeStatus(Object& script) override;
    bool IsEditorScript(Object& script) override;

    ScriptingClassPtr GetScriptingClassForType(const TypeInfo* type) override;
    bool IsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr parent) override;
    const char* GetClassName(ScriptingClassPtr klass) override;
    const char* GetClassNamespace(ScriptingClassPtr klass) override;
    bool GetRequiredComponents(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out) override;
    ScriptingClassPtr GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr klass) override;
};
