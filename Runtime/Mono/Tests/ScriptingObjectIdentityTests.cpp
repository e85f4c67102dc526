// From a managed wrapper to the instance ID of the engine object its native-pointer field holds.

#include <cstring>

#include "Runtime/BaseClasses/ScriptingObjectIdentity.h"
#include "Runtime/Mono/Tests/ScriptObjectTestFixture.h"

namespace
{
TEST_F(ScriptObjectTest, AWrapperLeadsToTheInstanceIDOfItsEngineObject)
{
    // A managed object: the runtime's header, then the native-pointer field.
    alignas(16) unsigned char wrapper[32] = {};
    ScriptingObjectPtr managed = reinterpret_cast<ScriptingObjectPtr>(wrapper);
    EXPECT_EQ(ScriptingObjectToInstanceID(nullptr), 0);
    EXPECT_EQ(ScriptingObjectToInstanceID(managed), 0);

    Object* object = MakeGameObject("Wrapped");
    ASSERT_NE(object, nullptr);
    std::memcpy(wrapper + 16, &object, sizeof(object));
    EXPECT_EQ(ScriptingObjectToInstanceID(managed), object->GetInstanceID());
    EXPECT_NE(object->GetInstanceID(), 0);
}
} // namespace
