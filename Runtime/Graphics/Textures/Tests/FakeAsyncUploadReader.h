#pragma once
// Test stand-ins for the asynchronous upload: a file reader over files held in memory that
// finishes reads at once or only when told, and a clock that moves on by a set step at every
// reading.

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Graphics/Textures/AsyncUploadManager.h"

class FakeAsyncUploadReader final : public AsyncUploadFileReader
{
public:
    void Request(AsyncReadCommand& command) override
    {
        command.status.store(kAsyncReadInProgress, std::memory_order_release);
        requests.push_back(command.fileName.c_str());
        if (completeAtOnce)
            Complete(command);
        else
            pending.push_back(&command);
    }
    void Wait(AsyncReadCommand& command) override
    {
        ++waits;
        for (std::size_t i = 0; i < pending.size(); ++i)
        {
            if (pending[i] == &command)
            {
                pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
                Complete(command);
                return;
            }
        }
    }
    void CloseFile(const core::string& path) override { closed.push_back(path.c_str()); }
    void CloseAllFiles() override { closed.push_back("*"); }

    // Finishes the oldest read still pending.
    void CompleteOldest()
    {
        if (pending.empty())
            return;
        AsyncReadCommand* command = pending.front();
        pending.erase(pending.begin());
        Complete(*command);
    }

    std::map<std::string, std::vector<std::uint8_t>> files;
    bool completeAtOnce = true;
    std::vector<AsyncReadCommand*> pending;
    std::vector<std::string> requests;
    std::vector<std::string> closed;
    int waits = 0;

private:
    void Complete(AsyncReadCommand& command)
    {
        auto file = files.find(command.fileName.c_str());
        const bool fits = file != files.end() && command.offset <= file->second.size() &&
                          command.size <= file->second.size() - command.offset;
        if (fits && command.size != 0)
            std::memcpy(command.buffer, file->second.data() + command.offset, command.size);
        command.status.store(fits ? kAsyncReadCompleted : kAsyncReadFailed, std::memory_order_release);
    }
};

struct SteppingClock
{
    double now = 0.0;
    double step = 0.0;

    static double Read(void* userData)
    {
        auto* clock = static_cast<SteppingClock*>(userData);
        const double value = clock->now;
        clock->now += clock->step;
        return value;
    }
};
