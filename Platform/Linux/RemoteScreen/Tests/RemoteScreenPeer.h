#pragma once
// Test helper: the other process of the remote screen, as a child of the test. The child creates
// the segment "/MoxelRemoteGameNScreen<id>", sizes it, initialises its process-shared mutex, writes
// the size it wants and waits: told to, it either quits (removing the segment) or takes the mutex
// and dies holding it. The test maps the same segment to write input and read the frames, under the
// mutex, as the other process's user interface would. Ids derive from the test's process ID, so
// parallel test runs never share a segment. The child uses system calls only (it is forked from a
// process with threads).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/Linux/RemoteScreen/NScreenSharedMem.h"

class RemoteScreenPeer
{
public:
    static constexpr std::size_t kFullSize = NScreenSharedMem::kHeaderSize + NScreenSharedMem::kPixelAreaSize;

    // An id of its own for each segment a test process makes.
    static int UniqueID()
    {
        static int s_Next = 0;
        return static_cast<int>(getpid()) * 16 + (s_Next++ % 16);
    }

    // The child makes a segment of size bytes wanting width x height, with a robust mutex when
    // asked (one whose owner's death the next locker is told of); false when it could not.
    bool Start(int id, std::size_t size, int width, int height, bool robust = false)
    {
        m_ID = id;
        std::snprintf(m_Name, sizeof(m_Name), "/MoxelRemoteGameNScreen%d", id);
        int commands[2];
        int ready[2];
        if (pipe(commands) != 0 || pipe(ready) != 0)
            return false;
        m_Child = fork();
        if (m_Child == 0)
        {
            close(commands[1]);
            close(ready[0]);
            RunChild(size, width, height, robust, commands[0], ready[1]);
        }
        close(commands[0]);
        close(ready[1]);
        m_Commands = commands[1];
        char answer = 0;
        const bool started = read(ready[0], &answer, 1) == 1 && answer == 'y';
        close(ready[0]);
        if (started && size >= sizeof(NScreenHeader))
        {
            const int fd = shm_open(m_Name, O_RDWR, 0600);
            void* base = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            close(fd);
            m_Header = base == MAP_FAILED ? nullptr : static_cast<NScreenHeader*>(base);
            m_Size = size;
        }
        return started;
    }

    ~RemoteScreenPeer()
    {
        if (m_Child > 0)
        {
            Send('q');
            waitpid(m_Child, nullptr, 0);
        }
        if (m_Header != nullptr)
            munmap(m_Header, m_Size);
        // Left behind by a child that died holding the mutex.
        shm_unlink(m_Name);
    }

    // The child takes the mutex and ends without letting it go.
    void DieHoldingTheMutex()
    {
        Send('d');
        waitpid(m_Child, nullptr, 0);
        m_Child = 0;
    }

    // The test's view of the segment, as the other process sees it; lock around every use.
    NScreenHeader& Header() { return *m_Header; }
    const std::uint8_t* Pixels() const { return reinterpret_cast<const std::uint8_t*>(m_Header) + sizeof(NScreenHeader); }
    void Lock() { pthread_mutex_lock(&m_Header->mutex); }
    void Unlock() { pthread_mutex_unlock(&m_Header->mutex); }
    int ID() const { return m_ID; }

private:
    void Send(char command)
    {
        if (m_Commands >= 0)
        {
            (void)!write(m_Commands, &command, 1);
            if (command == 'q' || command == 'd')
            {
                close(m_Commands);
                m_Commands = -1;
            }
        }
    }

    [[noreturn]] void RunChild(std::size_t size, int width, int height, bool robust, int commands, int ready)
    {
        shm_unlink(m_Name);
        const int fd = shm_open(m_Name, O_RDWR | O_CREAT | O_EXCL, 0600);
        bool made = fd >= 0 && ftruncate(fd, static_cast<off_t>(size)) == 0;
        NScreenHeader* header = nullptr;
        if (made && size >= sizeof(NScreenHeader))
        {
            void* base = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            made = base != MAP_FAILED;
            if (made)
            {
                header = static_cast<NScreenHeader*>(base);
                pthread_mutexattr_t attributes;
                pthread_mutexattr_init(&attributes);
                pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
                if (robust)
                    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
                pthread_mutex_init(&header->mutex, &attributes);
                pthread_mutexattr_destroy(&attributes);
                header->width = width;
                header->height = height;
            }
        }
        const char answer = made ? 'y' : 'n';
        (void)!write(ready, &answer, 1);
        char command = 'q';
        if (read(commands, &command, 1) != 1)
            command = 'q';
        if (command == 'd' && header != nullptr)
        {
            pthread_mutex_lock(&header->mutex);
            _exit(0);
        }
        if (header != nullptr)
            pthread_mutex_destroy(&header->mutex);
        shm_unlink(m_Name);
        _exit(0);
    }

    int m_ID = -1;
    char m_Name[64] = {};
    pid_t m_Child = 0;
    int m_Commands = -1;
    NScreenHeader* m_Header = nullptr;
    std::size_t m_Size = 0;
};
