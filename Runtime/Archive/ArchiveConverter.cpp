#include "Runtime/Archive/ArchiveConverter.h"

#include <algorithm>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Archive/ArchiveLegacyFormats.h"
#include "Runtime/Archive/ArchiveStorageReader.h"
#include "Runtime/Archive/ArchiveStorageWriter.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/Compression/Compressor.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/Streams/FileStreamIOHandler.h"
#include "Runtime/VirtualFileSystem/Streams/MemoryDataStream.h"
#include "Runtime/VirtualFileSystem/Streams/StreamingMemoryPipe.h"

namespace
{
// The longest signature ("MoxelArchive") and its 0 byte, or "MoxelWeb", its 0 byte and the
// version that tells the two web layouts apart, fit in one byte more than this.
constexpr std::uint64_t kSignatureBytes = 12;
// Recompressed output is written at the fastest level: the converter runs while data arrives.
constexpr std::uint32_t kOutputLevel = 1;

void ReportConversionError(const core::string& reason)
{
    ErrorString(FormatString("Unable to convert the archive: %s", reason.c_str()).c_str());
}

unsigned long long ULL(std::uint64_t value)
{
    return static_cast<unsigned long long>(value);
}
} // namespace

ArchiveConverter::ArchiveConverter(ArchiveConverterListener* listener, bool threaded)
    : m_Listener(listener), m_Pipe(nullptr), m_FedTotal(0), m_ConsumedPosition(0), m_PipeStream(nullptr),
      m_Source(nullptr), m_HeaderBytesNeeded(0), m_Processed(0), m_Total(0), m_HeaderRead(false),
      m_DirectoryReported(false), m_CopyOutput(nullptr), m_Writer(nullptr), m_TransferBuffer(kMemFile),
      m_ChunkSize(0), m_CRC(CRC32Begin()), m_Threaded(threaded), m_ThreadStarted(false), m_Failed(false)
{
    StreamingMemoryData* pipe = MOXEL_NEW(StreamingMemoryData, kMemFile, kMemFile);
    if (pipe == nullptr)
        return;
    pipe->SetUnlimited(true);
    // With a writer thread reads wait for data; without one the pipe is a buffer whose reads
    // return what is there.
    pipe->Reset(threaded);
    m_PipeStream = MemoryDataStream::CreateTakingReference(kMemFile, pipe, kFileRead);
    if (m_PipeStream != nullptr)
        m_Pipe = pipe;
}

ArchiveConverter::~ArchiveConverter()
{
    StopWriterThread();
    if (m_CopyOutput != nullptr)
    {
        m_CopyOutput->Close();
        MOXEL_DELETE(m_CopyOutput, kMemFile);
    }
    MOXEL_DELETE(m_Writer, kMemFile);
    if (m_Source != nullptr)
    {
        m_Source->Close();
        m_Source->Release();
    }
    MOXEL_DELETE(m_PipeStream, kMemFile);
}

void ArchiveConverter::StopWriterThread()
{
    if (m_Pipe == nullptr)
        return;
    // The quit request comes first: once the pipe no longer waits, the loop must not go round
    // again without seeing it.
    if (m_ThreadStarted)
        m_Thread.SignalQuit();
    m_Pipe->Reset(false);
    if (m_ThreadStarted)
    {
        Mutex::AutoLock lock(m_ThreadControlMutex);
        m_Thread.WaitForExit(true);
        m_ThreadStarted = false;
    }
}

int ArchiveConverter::Feed(const void* data, std::uint64_t size)
{
    if (m_Pipe == nullptr || m_Failed.load(std::memory_order_acquire))
        return -1;
    const std::uint64_t written = m_Pipe->Write(m_FedTotal, size, data);
    if (written < size)
        return -1;
    m_FedTotal += size;
    if (!m_Threaded)
        return Process();
    if (m_Failed.load(std::memory_order_acquire))
        return -1;
    if (!m_ThreadStarted)
    {
        Mutex::AutoLock lock(m_ThreadControlMutex);
        if (!m_Thread.Run(&ArchiveConverter::WriterThreadEntry, this))
            return -1;
        m_ThreadStarted = true;
    }
    return 0;
}

void* ArchiveConverter::WriterThreadEntry(void* userData)
{
    static_cast<ArchiveConverter*>(userData)->RunWriterThread();
    return nullptr;
}

void ArchiveConverter::RunWriterThread()
{
    while (!m_Thread.IsQuitSignaled())
    {
        // Taken before Process: bytes that arrive while it runs must end the wait below, or the
        // feeder could fill the bounded pipe and wait for a release that never comes.
        const std::uint64_t held = m_Pipe->GetSize();
        if (Process() == -1)
        {
            // Give back every block, and stop the pipe from waiting for releases that will never
            // come, so that Feed can never be left waiting for room.
            m_Pipe->ReleaseBefore(~std::uint64_t(0));
            m_Pipe->Reset(false);
            return;
        }
        WaitForMoreData(held);
    }
}

void ArchiveConverter::WaitForMoreData(std::uint64_t held)
{
    // Whether Process finished or ran out of data, it has nothing to do until a byte past the
    // held ones arrives, the writer finishes, or the pipe is closed: a read of that byte waits
    // for exactly that (and returns at once when it came already or was released).
    std::uint8_t byte = 0;
    m_Pipe->Read(held, 1, &byte);
}

int ArchiveConverter::Process()
{
    if (m_Failed.load(std::memory_order_acquire))
        return -1;
    const int status = ProcessSteps();
    if (status == -1)
        m_Failed.store(true, std::memory_order_release);
    return status;
}

int ArchiveConverter::ProcessSteps()
{
    if (m_Pipe == nullptr)
        return -1;
    if (!m_HeaderRead.load(std::memory_order_relaxed))
    {
        const int status = ParseHeader();
        if (status != 0)
            return status;
        if (m_Listener != nullptr && !m_Listener->OnHeaderRead(*this, *m_Source))
            return -1;
    }
    if (!ReportDirectoryOnceRead())
        return -1;
    int status = -1;
    if (m_CopyOutput != nullptr)
        status = CopyStep();
    else if (m_Writer != nullptr)
        status = RecompressStep();
    else
    {
        ReportConversionError("no output was chosen when its header was read");
        return -1;
    }
    // The step may have decoded the rest of a directory that is stored in the data; the last
    // step (inside Finish) has no later call to report it in.
    if (status != -1 && !ReportDirectoryOnceRead())
        return -1;
    // Done: bytes fed after the archive are never read, and holding them would leave the feeder
    // waiting on the bounded pipe.
    if (status == 0)
        m_Pipe->ReleaseBefore(~std::uint64_t(0));
    return status;
}

bool ArchiveConverter::ReportDirectoryOnceRead()
{
    if (m_DirectoryReported || !m_Source->IsDirectoryRead())
        return true;
    m_DirectoryReported = true;
    return m_Listener == nullptr || m_Listener->OnDirectoryRead(*this, *m_Source);
}

int ArchiveConverter::ReadSourceSignatureAndHeader()
{
    if (!m_PipeStream->Seek(0, kFileBegin))
        return -1;
    FileAccessor file;
    if (!file.Open(MakeStreamFileEntry(kMemTempAlloc, m_PipeStream, false), kFileRead, 0))
        return -1;
    ArchiveStorageHeader header;
    ArchiveBlocksInfo info;
    if (ReadArchiveSignature(file, header) != 0)
    {
        ReportConversionError("its signature is not one of an archive");
        return -1;
    }
    int status = 0;
    if (IsLegacyWebSignature(header.signature))
        status = ReadLegacyWebHeader(file, header, info);
    else if (header.signature == kArchiveSignatureArchive)
    {
        ReportConversionError(FormatString("\"%s\" archives cannot be converted", kArchiveSignatureArchive));
        return -1;
    }
    else
        status = ReadArchiveHeader(file, header);
    if (status < 0)
        ReportConversionError("its header is invalid");
    if (status != 0)
        return status;
    m_HeaderBytesNeeded = GetArchiveBytesNeeded(header);
    if (m_HeaderBytesNeeded == 0)
    {
        // No amount of further data can tell where the block info is.
        ReportConversionError("its header does not give the position of its block info");
        return -1;
    }
    return 0;
}

int ArchiveConverter::ParseHeader()
{
    if (m_HeaderBytesNeeded == 0)
    {
        if (m_Pipe->GetSize() <= kSignatureBytes)
            return 1;
        const int status = ReadSourceSignatureAndHeader();
        if (status != 0)
            return status;
    }
    if (m_Pipe->GetSize() < m_HeaderBytesNeeded)
        return 1;

    if (!m_PipeStream->Seek(0, kFileBegin))
        return -1;
    ArchiveStorageReader* reader = MOXEL_NEW(ArchiveStorageReader, kMemFile, kMemFile);
    if (reader == nullptr)
        return -1;
    const int status = reader->ReadHeader(MakeStreamFileEntry(kMemFile, m_PipeStream, false), 0);
    if (status != 0)
    {
        reader->Release();
        return status;
    }
    m_Source = reader;
    m_ConsumedPosition = m_PipeStream->Tell();
    m_Processed.store(0, std::memory_order_relaxed);
    m_Total.store(reader->GetUncompressedSize(), std::memory_order_relaxed);
    m_HeaderRead.store(true, std::memory_order_release);
    return 0;
}

bool ArchiveConverter::NeedsConversion(int targetCompressionType) const
{
    const dynamic_array<StorageBlock>* blocks = GetSourceBlocks();
    if (blocks == nullptr)
        return false;
    for (const StorageBlock& block : *blocks)
    {
        const int type = block.flags & kStorageBlockCompressionMask;
        const bool streamed = (block.flags & kStorageBlockStreamed) != 0;
        bool passes = false;
        if (targetCompressionType == kCompressionLZ4)
            passes = !streamed && (type == kCompressionLZ4 || type == kCompressionLZ4HC);
        else
            passes = (!streamed || type == kCompressionNone) && type == targetCompressionType;
        if (!passes)
            return true;
    }
    return false;
}

bool ArchiveConverter::Start(const char* path, int targetCompressionType, std::uint32_t chunkSize)
{
    if (m_CopyOutput != nullptr || m_Writer != nullptr || !IsHeaderRead() || path == nullptr)
        return false;
    m_OutputPath = path;
    if (NeedsConversion(targetCompressionType))
    {
        // Every step moves chunkSize bytes: with 0 the conversion could never advance.
        if (chunkSize == 0)
        {
            ErrorString(
                FormatString("Unable to convert the archive to '%s': the chunk size must be above 0", path)
                    .c_str());
            return false;
        }
        m_ChunkSize = chunkSize;
        ArchiveStorageWriter* writer = MOXEL_NEW(ArchiveStorageWriter, kMemFile);
        if (writer == nullptr)
            return false;
        bool ok = writer->Create(path, false);
        if (ok && targetCompressionType != kCompressionNone)
            ok = writer->BeginChunkedBlock(targetCompressionType, kOutputLevel, chunkSize);
        else if (ok)
            ok = writer->BeginStreamedBlock(kCompressionNone, kOutputLevel);
        if (!ok)
        {
            MOXEL_DELETE(writer, kMemFile);
            return false;
        }
        m_Writer = writer;
        if (m_Threaded)
        {
            // Enough blocks for the largest read of the source (a chunk, or a compressed block
            // with its read-ahead) twice over, so the reader never waits for bytes the bound
            // keeps out.
            const std::uint64_t largestRead =
                std::max<std::uint64_t>(chunkSize, 3 * std::uint64_t(m_Source->GetReadAheadSize()));
            m_Pipe->SetUnlimited(false);
            m_Pipe->SetMaxBlocks(largestRead * 2 / kPipeBlockSize + 2);
        }
        return true;
    }

    FileAccessor* output = MOXEL_NEW(FileAccessor, kMemFile);
    if (output == nullptr)
        return false;
    if (!output->OpenPath(path, kFileWrite, 0))
    {
        MOXEL_DELETE(output, kMemFile);
        ErrorString(FormatString("Unable to open archive file for writing: '%s'", path).c_str());
        return false;
    }
    m_CopyOutput = output;
    m_Total.store(m_Source->GetHeader().size, std::memory_order_relaxed);
    return true;
}

void ArchiveConverter::ReleaseConsumedData()
{
    m_Pipe->ReleaseBefore(m_ConsumedPosition);
}

int ArchiveConverter::CopyStep()
{
    if (m_TransferBuffer.size() < kCopyStepSize && !m_TransferBuffer.resize(kCopyStepSize))
        return -1;
    const std::uint64_t total = m_Total.load(std::memory_order_relaxed);
    std::uint64_t processed = m_Processed.load(std::memory_order_relaxed);
    while (processed < total)
    {
        const std::uint64_t want = std::min(kCopyStepSize, total - processed);
        std::uint64_t got = 0;
        if (!m_PipeStream->ReadAt(processed, want, m_TransferBuffer.data(), &got))
            return -1;
        if (got == 0)
            return 1;
        std::uint64_t written = 0;
        if (!m_CopyOutput->Write(got, m_TransferBuffer.data(), &written) || written != got)
        {
            ErrorString(
                FormatString("Failed to write archive file during conversion: '%s'", m_OutputPath.c_str())
                    .c_str());
            return -1;
        }
        processed += got;
        m_Processed.store(processed, std::memory_order_relaxed);
        m_ConsumedPosition = processed;
        ReleaseConsumedData();
    }
    return 0;
}

int ArchiveConverter::RecompressStep()
{
    if (m_TransferBuffer.size() < m_ChunkSize && !m_TransferBuffer.resize(m_ChunkSize))
        return -1;
    const std::uint64_t total = m_Total.load(std::memory_order_relaxed);
    std::uint64_t processed = m_Processed.load(std::memory_order_relaxed);
    while (processed < total)
    {
        const std::uint64_t want = std::min<std::uint64_t>(m_ChunkSize, total - processed);
        std::uint64_t got = 0;
        if (!m_Source->Read(processed, want, m_TransferBuffer.data(), &got))
        {
            ReportConversionError(
                FormatString("its data could not be read or decoded at byte %llu", ULL(processed + got)));
            return -1;
        }
        if (got == 0)
            return 1;
        m_CRC = CRC32Feed(m_CRC, m_TransferBuffer.data(), static_cast<size_t>(got));
        if (!m_Writer->AddData(m_TransferBuffer.data(), got))
            return -1;
        processed += got;
        m_Processed.store(processed, std::memory_order_relaxed);
        m_ConsumedPosition = m_PipeStream->Tell();
        ReleaseConsumedData();
    }
    return 0;
}

void ArchiveConverter::ReportIncompleteData()
{
    if (!IsHeaderRead())
        ReportConversionError(FormatString(
            "the data ended before its header was complete (%llu bytes received)", ULL(m_FedTotal)));
    else
        ReportConversionError(FormatString("the data ended after %llu of %llu bytes were converted",
                                           ULL(GetProcessedBytes()),
                                           ULL(m_Total.load(std::memory_order_relaxed))));
}

bool ArchiveConverter::Finish(std::uint32_t* crc)
{
    if (m_Pipe == nullptr)
        return false;
    // Asked to quit before its input ends, the writer thread cannot go round its loop again.
    if (m_ThreadStarted)
        m_Thread.SignalQuit();
    m_Pipe->FinishWriting();
    StopWriterThread();
    const int status = Process();
    if (status != 0)
    {
        if (status == 1)
        {
            ReportIncompleteData();
            m_Failed.store(true, std::memory_order_release);
        }
        return false;
    }

    if (m_CopyOutput != nullptr)
    {
        const bool closed = m_CopyOutput->Close();
        MOXEL_DELETE(m_CopyOutput, kMemFile);
        m_CopyOutput = nullptr;
        if (!closed)
        {
            ErrorString("Failed to close archive file after conversion");
            return false;
        }
        if (crc != nullptr)
            *crc = 0;
        return true;
    }

    if (m_Writer != nullptr)
    {
        if (!m_Source->IsDirectoryRead())
        {
            ReportConversionError("its directory is incomplete");
            return false;
        }
        // A node the writer refuses would be missing from the output: the conversion fails.
        for (const ArchiveNode& node : m_Source->GetDirectory())
        {
            if (!m_Writer->AddNode(node.path.c_str(), node.flags, node.offset, node.size))
                return false;
        }
        std::uint32_t unused = 0;
        if (!m_Writer->Finish(&unused))
            return false;
        if (crc != nullptr)
            *crc = CRC32Finish(m_CRC);
        return true;
    }
    return true;
}

const ArchiveDirectory* ArchiveConverter::GetSourceDirectory() const
{
    if (!IsHeaderRead() || !m_Source->IsDirectoryRead())
        return nullptr;
    return &m_Source->GetDirectory();
}

std::uint64_t ArchiveConverter::GetSourceArchiveSize() const
{
    return IsHeaderRead() ? m_Source->GetHeader().size : 0;
}

std::uint64_t ArchiveConverter::GetExpectedOutputSize() const
{
    if (!IsHeaderRead())
        return 0;
    const ArchiveDirectory* directory = GetSourceDirectory();
    // An incomplete directory is still being filled on the writer thread: count it as empty.
    const std::uint64_t directorySize = directory != nullptr ? GetArchiveDirectorySize(*directory)
                                                             : GetArchiveDirectorySize(ArchiveDirectory());
    return GetArchiveHeaderSize(m_Source->GetHeader()) + GetArchiveBlocksInfoSize(m_Source->GetBlocksInfo()) +
           m_Total.load(std::memory_order_relaxed) + directorySize;
}

float ArchiveConverter::GetProgress() const
{
    if (!IsHeaderRead())
        return 0.0f;
    const std::uint64_t total = m_Total.load(std::memory_order_relaxed);
    if (total == 0)
        return 0.0f;
    return static_cast<float>(GetProcessedBytes()) / static_cast<float>(total);
}

void ArchiveConverter::SetThreadPriority(int priority)
{
    Mutex::AutoLock lock(m_ThreadControlMutex);
    m_Thread.SetPriority(priority);
}

const dynamic_array<StorageBlock>* ArchiveConverter::GetSourceBlocks() const
{
    return IsHeaderRead() ? &m_Source->GetBlocksInfo().blocks : nullptr;
}
