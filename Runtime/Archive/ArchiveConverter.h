#pragma once
// ArchiveConverter: stores an archive that arrives piece by piece (a download) as a file while it
// is still arriving, either byte for byte or recompressed into a "MoxelFS" archive of a chosen
// compression type. The caller feeds the received bytes; once enough of them are there the source
// header is read and the listener chooses the output (Start) from OnHeaderRead. The data is then
// copied or recompressed in order, inside Feed on the caller's thread, or on a writer thread of the
// converter's own. Finish, called once all bytes were fed, completes the output.
//
// Threaded mode: Feed runs on the caller's thread (it may wait while the bounded pipe is full);
// the listener, Start and every read of the source run on the writer thread. Queries may be made
// from any thread and may see the values of a step in progress. A conversion that fails stays
// failed: later Feed calls return -1 and Finish returns false. Allocate under kMemFile.

#include <atomic>
#include <cstdint>

#include "Runtime/Archive/ArchiveStorageFormat.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"

class ArchiveConverter;
class ArchiveStorageReader;
class ArchiveStorageWriter;
class FileAccessor;
class MemoryDataStream;
class StreamingMemoryData;

class ArchiveConverterListener
{
public:
    virtual ~ArchiveConverterListener() = default;
    // The source header, block info and (when the archive holds it there) directory are read. The
    // listener normally calls converter.Start here; false aborts the conversion.
    virtual bool OnHeaderRead(ArchiveConverter& converter, ArchiveStorageReader& reader) = 0;
    // The source directory has become complete; false aborts the conversion.
    virtual bool OnDirectoryRead(ArchiveConverter& converter, ArchiveStorageReader& reader) = 0;
};

class ArchiveConverter
{
public:
    // Received bytes are held in blocks of this size until they are consumed.
    static constexpr std::uint64_t kPipeBlockSize = 32768;
    // Bytes moved per step when copying.
    static constexpr std::uint64_t kCopyStepSize = 65536;

    // The listener is not owned and must outlive the converter.
    ArchiveConverter(ArchiveConverterListener* listener, bool threaded);
    ~ArchiveConverter();
    ArchiveConverter(const ArchiveConverter&) = delete;
    ArchiveConverter& operator=(const ArchiveConverter&) = delete;

    // Appends received bytes. Not threaded: 0 when the conversion has handled everything it
    // needs, 1 when it waits for more data. Threaded: 0. -1 when the bytes were refused or the
    // conversion failed.
    int Feed(const void* data, std::uint64_t size);
    // Chooses the output: a copy of the archive when every source block already has the target's
    // form (NeedsConversion false), otherwise a recompressed archive whose blocks hold chunkSize
    // uncompressed bytes each. False when an output was chosen already, the header is not read
    // yet, or the output cannot be created (reported).
    bool Start(const char* path, int targetCompressionType, std::uint32_t chunkSize);
    // All data was fed: completes the output. *crc (when given) receives the CRC-32 of the
    // uncompressed data written into a recompressed archive, and 0 for a byte-for-byte copy (its
    // bytes are the source's: a caller checks them in the written file). False when the data
    // ended early or was invalid (reported), or the output could not be completed.
    bool Finish(std::uint32_t* crc);

    // The source directory once it is complete, else null.
    const ArchiveDirectory* GetSourceDirectory() const;
    // The size the source header gives for the whole archive, 0 before the header is read.
    std::uint64_t GetSourceArchiveSize() const;
    // Header, block info, data and directory sizes of an archive of the source's blocks; 0 before
    // the header is read.
    std::uint64_t GetExpectedOutputSize() const;
    // Processed / total bytes once the header is read, else 0.
    float GetProgress() const;
    // Any thread: applies to the writer thread now, or when it starts.
    void SetThreadPriority(int priority);

    bool IsHeaderRead() const { return m_HeaderRead.load(std::memory_order_acquire); }
    // The source block list once the header is read, else null.
    const dynamic_array<StorageBlock>* GetSourceBlocks() const;
    // Source stream bytes handled when recompressing, archive bytes when copying.
    std::uint64_t GetProcessedBytes() const { return m_Processed.load(std::memory_order_relaxed); }
    // Whether some source block is not yet in the form the target type asks for (false before
    // the header is read).
    bool NeedsConversion(int targetCompressionType) const;

private:
    static void* WriterThreadEntry(void* userData);
    void RunWriterThread();
    void WaitForMoreData(std::uint64_t held);
    void StopWriterThread();

    int Process();
    int ProcessSteps();
    int ParseHeader();
    // Calls OnDirectoryRead once the source directory is complete; false when the listener aborts.
    bool ReportDirectoryOnceRead();
    int ReadSourceSignatureAndHeader();
    int CopyStep();
    int RecompressStep();
    void ReleaseConsumedData();
    void ReportIncompleteData();

    ArchiveConverterListener* m_Listener;
    // Kept alive by m_PipeStream's reference.
    StreamingMemoryData* m_Pipe;
    std::uint64_t m_FedTotal;
    std::uint64_t m_ConsumedPosition;
    MemoryDataStream* m_PipeStream;
    ArchiveStorageReader* m_Source;
    std::uint64_t m_HeaderBytesNeeded;
    std::atomic<std::uint64_t> m_Processed;
    std::atomic<std::uint64_t> m_Total;
    std::atomic<bool> m_HeaderRead;
    bool m_DirectoryReported;
    FileAccessor* m_CopyOutput;
    ArchiveStorageWriter* m_Writer;
    core::string m_OutputPath;
    dynamic_array<std::uint8_t> m_TransferBuffer;
    std::uint32_t m_ChunkSize;
    // Running CRC-32 of the bytes handed to the writer.
    std::uint32_t m_CRC;
    // The feeding thread starts and joins the writer thread while another thread may change its
    // priority (a script re-prioritising a download): those three steps take this lock.
    Mutex m_ThreadControlMutex;
    Thread m_Thread;
    bool m_Threaded;
    bool m_ThreadStarted;
    // Set by the first failure of Process, on whichever thread it ran.
    std::atomic<bool> m_Failed;
};
