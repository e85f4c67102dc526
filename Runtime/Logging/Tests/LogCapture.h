#pragma once
// Test helper: while alive, records every report that reaches the log callbacks and sends the
// log output to a temporary file whose bytes Output() returns. The previous log output stream is
// restored on destruction. Reports may come from any thread.

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogOutput.h"

class LogCapture
{
public:
    struct Entry
    {
        std::string message;
        std::string strippedStackTrace;
        std::string stackTrace;
        bool hasStrippedStackTrace;
        bool hasStackTrace;
        int errorNum;
        std::string file;
        int line;
        int mode;
        int instanceID;
        int identifier;
        std::uint64_t extra;
        int logType;
        bool isMainThread;
        // Log output bytes written before this entry's callback ran.
        std::string outputBeforeCallback;
    };

    LogCapture() : m_PreviousStream(GetLogOutputStream()), m_File(std::tmpfile())
    {
        if (m_File != nullptr)
            SetLogOutputStream(m_File);
        GetGlobalCallbackLists().logMessage.Register(&LogCapture::OnLogMessage, this);
    }

    ~LogCapture()
    {
        GetGlobalCallbackLists().logMessage.Unregister(&LogCapture::OnLogMessage, this);
        SetLogOutputStream(m_PreviousStream == stdout ? nullptr : m_PreviousStream);
        if (m_File != nullptr)
            std::fclose(m_File);
    }

    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    bool IsValid() const { return m_File != nullptr; }

    std::vector<Entry> Entries() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Entries;
    }

    // The message texts of the entries, in order.
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> messages;
        for (const Entry& entry : Entries())
            messages.push_back(entry.message);
        return messages;
    }

    // Every byte written to the log output since the capture began.
    std::string Output() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return ReadFile();
    }

private:
    static void OnLogMessage(void* userData, const LogMessageRecord& record, int logType, bool isMainThread)
    {
        auto* self = static_cast<LogCapture*>(userData);
        Entry entry;
        entry.message = record.message;
        entry.hasStrippedStackTrace = record.strippedStackTrace != nullptr;
        entry.hasStackTrace = record.stackTrace != nullptr;
        entry.strippedStackTrace = entry.hasStrippedStackTrace ? record.strippedStackTrace : "";
        entry.stackTrace = entry.hasStackTrace ? record.stackTrace : "";
        entry.errorNum = record.errorNum;
        entry.file = record.file;
        entry.line = record.line;
        entry.mode = record.mode;
        entry.instanceID = record.instanceID;
        entry.identifier = record.identifier;
        entry.extra = record.extra;
        entry.logType = logType;
        entry.isMainThread = isMainThread;
        std::lock_guard<std::mutex> lock(self->m_Mutex);
        entry.outputBeforeCallback = self->ReadFile();
        self->m_Entries.push_back(entry);
    }

    std::string ReadFile() const
    {
        std::string bytes;
        if (m_File == nullptr)
            return bytes;
        // Holding the stream's own lock keeps another thread's write from landing mid-read.
        flockfile(m_File);
        std::fflush(m_File);
        const long end = std::ftell(m_File);
        std::rewind(m_File);
        bytes.resize(end > 0 ? static_cast<size_t>(end) : 0);
        const size_t got = std::fread(bytes.data(), 1, bytes.size(), m_File);
        bytes.resize(got);
        std::fseek(m_File, 0, SEEK_END);
        funlockfile(m_File);
        return bytes;
    }

    FILE* m_PreviousStream;
    FILE* m_File;
    mutable std::mutex m_Mutex;
    std::vector<Entry> m_Entries;
};
