#pragma once
// Built into the object model library (Tools/Layers.txt): these work on game objects and
// components.
// What the internal calls behind GameObject creation and AddComponent share: making a scripted
// game object with its transform, and adding a component by class name or by managed class with the
// log entries scripts see when that is refused. These never raise; a refusal is logged and answered
// with null. They hand back the engine component: the binding makes its managed wrapper. Main
// thread only, like the script calls they serve.

#include "Runtime/BaseClasses/ComponentScripting.h"

class Component;
class GameObject;

// A new game object named name ("New Game Object" when null) carrying one Transform; null only
// when the object model could not make it (the reason is logged).
GameObject* CreateGameObjectWithTransform(const char* name);

// The component of the named class added to go, or null with the refusal logged as a plain entry
// carrying go's instance ID (0 without a game object).
Component* AddComponentByName(GameObject* go, const char* className);

// The component of the managed class added to go: a MonoBehaviour subclass as a script behaviour,
// any other class by its engine type name. klass is the class of the script's type object, null
// when the type object had none. Null when refused, with the reason logged.
Component* AddComponentWithType(GameObject* go, ScriptingClassPtr klass);
