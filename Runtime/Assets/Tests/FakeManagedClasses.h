#pragma once
// Test support for lookups by managed class without a scripting runtime: managed classes as plain
// records with a parent and the engine class they stand for, a scripting bridge that answers
// class questions from such a list, and the stored-class query of bundles answered from the
// persistent manager's files.

#include <initializer_list>
#include <vector>

#include "Runtime/BaseClasses/ComponentScripting.h"
#include "Runtime/Serialize/PersistentManager.h"

namespace managedtest
{
struct FakeClass
{
    FakeClass* parent;
    ClassID engineClass;
};

inline ScriptingClassPtr Ptr(FakeClass& klass)
{
    return reinterpret_cast<ScriptingClassPtr>(&klass);
}

// The class of an engine type is the first listed class that stands for it; subclasses follow
// the parent links.
class FakeClassHost : public ComponentScriptingBridge
{
public:
    FakeClassHost(std::initializer_list<FakeClass*> classes) : m_Classes(classes) {}

    ScriptingClassPtr GetBehaviourClass(const Component&) override { return nullptr; }
    core::string GetBehaviourScriptClassName(const Component&) override { return core::string(); }
    bool IsBehaviourDestroyNotified(const Component&) override { return false; }
    void SetBehaviourScript(Component&, InstanceID) override {}
    void SetBehaviourClass(Component&, ScriptingClassPtr) override {}
    void CopyBehaviourScript(Component&, const Component&) override {}
    Object* FindScriptForClass(ScriptingClassPtr) override { return nullptr; }
    Object* FindScriptByClassName(const char*) override { return nullptr; }
    ScriptingClassPtr GetScriptClass(Object&) override { return nullptr; }
    core::string GetScriptClassName(Object&) override { return core::string(); }
    int GetScriptTypeStatus(Object&) override { return kScriptTypeNotCompiled; }
    bool IsEditorScript(Object&) override { return false; }
    ScriptingClassPtr GetScriptingClassForType(const TypeInfo* type) override
    {
        for (FakeClass* klass : m_Classes)
        {
            if (klass->engineClass == type->classID)
                return Ptr(*klass);
        }
        return nullptr;
    }
    bool IsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr parent) override
    {
        for (FakeClass* k = reinterpret_cast<FakeClass*>(klass); k != nullptr; k = k->parent)
        {
            if (k == reinterpret_cast<FakeClass*>(parent))
                return true;
        }
        return false;
    }
    const char* GetClassName(ScriptingClassPtr) override { return ""; }
    const char* GetClassNamespace(ScriptingClassPtr) override { return ""; }
    bool GetRequiredComponents(ScriptingClassPtr, dynamic_array<ScriptingClassPtr>&) override
    {
        return false;
    }
    ScriptingClassPtr GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr) override
    {
        return nullptr;
    }

private:
    std::vector<FakeClass*> m_Classes;
};
} // namespace managedtest
