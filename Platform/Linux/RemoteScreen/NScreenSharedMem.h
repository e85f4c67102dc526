#pragma once
// The shared-memory segment of the remote screen: a 336-byte header (the size the other process
// wants, its mouse and key input, an input reset request and a process-shared mutex) followed by a
// pixel area of 1280 x 720 pixels of 4 bytes. The other process creates the segment, sizes it and
// initialises the mutex; the player only opens an existing segment that is large enough, so it
// never maps pages that are not there. Everything but the mutex is touched only while holding it;
// a lock that cannot be had within a time-out (a peer stuck or dead with it held) is given up.

#include <cstddef>
#include <cstdint>
#include <pthread.h>

#include "Runtime/Core/Containers/String.h"

struct NScreenHeader
{
    static constexpr int kMaxKeyEvents = 32;

    std::int32_t width;
    std::int32_t height;
    std::int32_t unused8;
    std::int32_t resetRequest;
    std::int32_t mouseX;
    std::int32_t mouseY;
    std::int32_t mouseButton;
    // 0 press, 1 release, anything else none.
    std::int32_t mouseAction;
    std::int32_t keyEventCount;
    std::int32_t keyCodes[kMaxKeyEvents];
    // 4 key down, 5 key up, anything else ignored.
    std::int32_t keyKinds[kMaxKeyEvents];
    std::int32_t unused292;
    pthread_mutex_t mutex;
};
static_assert(offsetof(NScreenHeader, keyEventCount) == 32 && offsetof(NScreenHeader, keyCodes) == 36 &&
              offsetof(NScreenHeader, keyKinds) == 164 && offsetof(NScreenHeader, mutex) == 296 &&
              sizeof(NScreenHeader) == 336, "the segment's layout is shared with the other process");

class NScreenSharedMem
{
public:
    static constexpr std::size_t kHeaderSize = sizeof(NScreenHeader);
    static constexpr std::size_t kPixelAreaSize = 1280 * 720 * 4;
    // How long a frame waits for the other process to release the mutex.
    static constexpr int kLockTimeoutMilliseconds = 100;

    NScreenSharedMem(std::size_t dataSize, const core::string& name);
    ~NScreenSharedMem();
    NScreenSharedMem(const NScreenSharedMem&) = delete;
    NScreenSharedMem& operator=(const NScreenSharedMem&) = delete;

    // Opens "/" + name read-write without creating it, checks that it holds the header and the
    // data, and maps it; false, with a message, otherwise.
    bool Open();
    void Close();
    bool IsOpen() const { return m_Base != nullptr; }

    // Takes the mutex, waiting at most the time-out; a mutex whose owner died is made consistent
    // and taken. False when it could not be had.
    bool Lock();
    void Unlock();

    NScreenHeader& GetHeader() const { return *static_cast<NScreenHeader*>(m_Base); }
    std::uint8_t* GetData() const { return m_Data; }
    std::size_t GetDataSize() const { return m_Size - kHeaderSize; }
    const core::string& GetName() const { return m_Name; }

private:
    int m_Descriptor = 0;
    std::size_t m_Size;
    core::string m_Name;
    void* m_Base = nullptr;
    std::uint8_t* m_Data = nullptr;
};
