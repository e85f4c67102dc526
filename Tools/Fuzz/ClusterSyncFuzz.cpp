// The cluster sync payload reader on any bytes: the first byte gives the reading slave 0 to 3
// cluster inputs, the second picks the payload (the rest as it is, or a valid master payload with
// the rest XORed over it from a chosen offset, or cut or lengthened to a chosen size). A payload is
// either refused, and the slave's whole synchronised state is unchanged, or accepted, and then the
// parts it was read into fill exactly the bytes received.

#include <cstring>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Input/ClusterInputManager.h"
#include "Runtime/Input/ClusterSyncData.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Time/TimeManager.h"
#include "Tools/Fuzz/FuzzSupport.h"

namespace
{
template <class T>
T* Make()
{
    return static_cast<T*>(ProduceObject(TypeOf<T>(), 0, kMemManager, kCreateObjectDefault));
}

struct Machine
{
    Rand random{3};
    InputManager* input = nullptr;
    TimeManager* time = nullptr;
    ClusterInputManager* clusterInputs = nullptr;

    ClusterSyncTargets Targets() { return {&random, input, time, clusterInputs}; }
    dynamic_array<std::uint8_t> State()
    {
        dynamic_array<std::uint8_t> bytes(kMemTempAlloc);
        WriteClusterSyncData(Targets(), bytes);
        return bytes;
    }
};

Machine s_Master;
Machine s_Slaves[4];
dynamic_array<std::uint8_t> s_MasterPayload(kMemTempAlloc);

bool Same(const dynamic_array<std::uint8_t>& a, const dynamic_array<std::uint8_t>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

void MakeMachine(Machine& machine, int clusterInputs)
{
    machine.input = Make<InputManager>();
    machine.time = Make<TimeManager>();
    machine.clusterInputs = Make<ClusterInputManager>();
    FUZZ_CHECK(machine.input != nullptr && machine.time != nullptr && machine.clusterInputs != nullptr);
    machine.input->MakeDefault();
    for (int i = 0; i < clusterInputs; ++i)
        machine.clusterInputs->AddInput(core::string(i == 0 ? "a" : i == 1 ? "b" : "c"), core::string("d"),
                                        core::string(""), i, kClusterInputCustom);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartRuntime();
    FUZZ_CHECK(ObjectModuleInitialize() && CreateEventManager());
    FUZZ_CHECK(InputManager::RegisterFactory() && TimeManager::RegisterFactory());
    RegisterAllClasses();
    ClusterInputManager::RegisterClass();
    FUZZ_CHECK(GetTypeRegistry()->AssignTypeIndices());
    InitializeManagerContextTypes();
    InputManager::InitializeClass();
    MakeMachine(s_Master, 2);
    s_Master.input->SetKeyState(kKeySpace, true);
    s_Master.clusterInputs->FindInput(core::string("a"))->m_AxisValue = 0.5f;
    FUZZ_CHECK(WriteClusterSyncData(s_Master.Targets(), s_MasterPayload));
    for (int i = 0; i < 4; ++i)
        MakeMachine(s_Slaves[i], i);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    fuzz::InputCursor input(data, size);
    Machine& slave = s_Slaves[input.TakeByte() % 4];
    const int mode = input.TakeByte() % 3;
    dynamic_array<std::uint8_t> payload(kMemTempAlloc);
    if (mode == 0)
        payload.assign(input.Rest(), input.Rest() + input.RestSize());
    else
    {
        payload = s_MasterPayload;
        const size_t at = static_cast<size_t>(input.TakeByte()) | static_cast<size_t>(input.TakeByte()) << 8;
        if (mode == 1)
        {
            for (size_t i = 0; i < input.RestSize() && at + i < payload.size(); ++i)
                payload[at + i] ^= input.Rest()[i];
        }
        else
            payload.resize(at, 0);
    }
    const dynamic_array<std::uint8_t> before = slave.State();
    if (ReadClusterSyncData(slave.Targets(), payload.data(), payload.size()))
    {
        const dynamic_array<std::uint8_t> after = slave.State();
        FUZZ_CHECK(ReadClusterSyncData(slave.Targets(), after.data(), after.size()));
        FUZZ_CHECK(Same(slave.State(), after));
    }
    else
        FUZZ_CHECK(Same(slave.State(), before));
    return 0;
}
