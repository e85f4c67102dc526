#include "Runtime/ScriptBindings/RandomBindings.h"

#include <atomic>
#include <cmath>
#include <cstdint>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"

namespace
{
// 2 pi as a float (bits 0x40c90fdb), the top of the angle range.
const float kTwoPi = 6.2831855f;
// The float nearest 1/3 (bits 0x3eaaaaab).
const float kOneThird = 0.33333334f;
// Below this length a random quaternion counts as zero (bits 0x3727c5ac).
const float kMinQuaternionLength = 1e-5f;

// Scripts may call from worker threads too; one draw at a time keeps the shared generator's words
// consistent, and a single thread's sequence is the same with or without the lock.
std::atomic_flag s_GeneratorLock = ATOMIC_FLAG_INIT;

class GeneratorLock
{
public:
    GeneratorLock()
    {
        while (s_GeneratorLock.test_and_set(std::memory_order_acquire))
        {
        }
    }
    ~GeneratorLock() { s_GeneratorLock.clear(std::memory_order_release); }
    GeneratorLock(const GeneratorLock&) = delete;
    GeneratorLock& operator=(const GeneratorLock&) = delete;
};

// The script state value: the generator's four words in order.
struct ScriptRandomState
{
    std::uint32_t words[4];
};

// The three ranges the samplers draw from, each one draw, written the way the float range
// (u * min + (1 - u) * max) comes out for their bounds.
float DrawSigned(Rand& rand)
{
    const float u = rand.GetFloat();
    return (1.0f - u) - u;
}

float DrawAngle(Rand& rand)
{
    const float u = rand.GetFloat();
    return (1.0f - u) * kTwoPi;
}

float DrawComplement(Rand& rand)
{
    return 1.0f - rand.GetFloat();
}

int Random_get_seed()
{
    GeneratorLock lock;
    return static_cast<int>(GetScriptingRand().GetSeed());
}

void Random_InitState(int seed)
{
    GeneratorLock lock;
    GetScriptingRand().SetSeed(static_cast<std::uint32_t>(seed));
}

void Random_INTERNAL_get_state(ScriptRandomState* out)
{
    GeneratorLock lock;
    const std::uint32_t* words = GetScriptingRand().GetState();
    for (int i = 0; i < 4; ++i)
        out->words[i] = words[i];
}

void Random_INTERNAL_set_state(const ScriptRandomState* state)
{
    GeneratorLock lock;
    GetScriptingRand().SetState(state->words);
}

float Random_Range(float min, float max)
{
    GeneratorLock lock;
    return GetScriptingRand().Range(min, max);
}

int Random_RandomRangeInt(int min, int max)
{
    GeneratorLock lock;
    return GetScriptingRand().Range(min, max);
}

float Random_get_value()
{
    GeneratorLock lock;
    return GetScriptingRand().GetFloat();
}

// A point on the unit sphere: z from one draw, the angle around z from the next.
Vector3f DrawOnUnitSphere(Rand& rand, float& circleRadius, float& sine, float& cosine)
{
    const float z = DrawSigned(rand);
    const float angle = DrawAngle(rand);
    circleRadius = std::sqrt(1.0f - z * z);
    sincosf(angle, &sine, &cosine);
    return Vector3f(cosine * circleRadius, sine * circleRadius, z);
}

void Random_INTERNAL_get_onUnitSphere(Vector3f* out)
{
    GeneratorLock lock;
    float radius, sine, cosine;
    *out = DrawOnUnitSphere(GetScriptingRand(), radius, sine, cosine);
}

void Random_INTERNAL_get_insideUnitSphere(Vector3f* out)
{
    GeneratorLock lock;
    Rand& rand = GetScriptingRand();
    float radius, sine, cosine;
    const Vector3f onSphere = DrawOnUnitSphere(rand, radius, sine, cosine);
    const float scale = powf(rand.GetFloat(), kOneThird);
    *out = Vector3f((cosine * radius) * scale, (sine * radius) * scale, onSphere.z * scale);
}

void Random_GetRandomUnitCircle(Vector2f* out)
{
    GeneratorLock lock;
    Rand& rand = GetScriptingRand();
    const float angle = DrawAngle(rand);
    const float radius = std::sqrt(DrawComplement(rand));
    float sine, cosine;
    sincosf(angle, &sine, &cosine);
    *out = Vector2f(cosine * radius, sine * radius);
}

Quaternionf WithNonNegativeW(const Quaternionf& q)
{
    return q.w < 0.0f ? Quaternionf(-q.x, -q.y, -q.z, -q.w) : q;
}

void Random_INTERNAL_get_rotation(Quaternionf* out)
{
    GeneratorLock lock;
    Rand& rand = GetScriptingRand();
    const float x = DrawSigned(rand);
    const float y = DrawSigned(rand);
    const float z = DrawSigned(rand);
    const float w = DrawSigned(rand);
    const float length = std::sqrt(((x * x + y * y) + z * z) + w * w);
    if (length < kMinQuaternionLength)
    {
        *out = Quaternionf::Identity();
        return;
    }
    *out = WithNonNegativeW(Quaternionf(x / length, y / length, z / length, w / length));
}

// Shoemake's uniformly distributed rotation.
void Random_INTERNAL_get_rotationUniform(Quaternionf* out)
{
    GeneratorLock lock;
    Rand& rand = GetScriptingRand();
    const float v = DrawComplement(rand);
    const float angle1 = DrawAngle(rand);
    const float angle2 = DrawAngle(rand);
    const float radius1 = std::sqrt(1.0f - v);
    const float radius2 = std::sqrt(v);
    float sine1, cosine1, sine2, cosine2;
    sincosf(angle1, &sine1, &cosine1);
    sincosf(angle2, &sine2, &cosine2);
    *out = WithNonNegativeW(Quaternionf(radius1 * sine1, radius1 * cosine1, radius2 * sine2, radius2 * cosine2));
}

const ScriptingInternalCall kInternalCalls[] = {
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Random::get_seed", Random_get_seed),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Random::set_seed", Random_InitState),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Random::InitState", Random_InitState),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Random::INTERNAL_get_state", Random_INTERNAL_get_state),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Random::INTERNAL_set_state", Random_INTERNAL_set_state),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Random::Range", Random_Range),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Random::RandomRangeInt", Random_RandomRangeInt),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Random::get_value", Random_get_value),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Random::INTERNAL_get_insideUnitSphere", Random_INTERNAL_get_insideUnitSphere),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Random::GetRandomUnitCircle", Random_GetRandomUnitCircle),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Random::INTERNAL_get_onUnitSphere", Random_INTERNAL_get_onUnitSphere),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Random::INTERNAL_get_rotation", Random_INTERNAL_get_rotation),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Random::INTERNAL_get_rotationUniform", Random_INTERNAL_get_rotationUniform),
};
} // namespace

void RegisterRandomBindings()
{
    RegisterScriptingInternalCalls(kInternalCalls);
}
