#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/VirtualFileSystem/Streams/StreamingMemoryPipe.h"
#include "Runtime/VirtualFileSystem/Streams/Tests/CountedLabel.h"

namespace
{
constexpr std::uint64_t kBlock = StreamingMemoryData::kDefaultBlockSize;

std::string Pattern(size_t size, size_t start = 0)
{
    std::string bytes(size, 0);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(((start + i) * 13) ^ ((start + i) >> 8));
    return bytes;
}

class StreamingMemoryPipeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Pipe = MOXEL_NEW(StreamingMemoryData, m_Label.Label(), m_Label.Label());
        ASSERT_NE(m_Pipe, nullptr);
    }
    void TearDown() override
    {
        m_Pipe->Release();
        // The pipe and every block it made were freed under its label.
        EXPECT_EQ(m_Label.LiveAllocations(), 0);
    }

    std::string ReadAt(std::uint64_t offset, std::uint64_t size)
    {
        std::string bytes(static_cast<size_t>(size), '?');
        bytes.resize(static_cast<size_t>(m_Pipe->Read(offset, size, bytes.data())));
        return bytes;
    }

    CountedLabel m_Label;
    StreamingMemoryData* m_Pipe = nullptr;
};

TEST_F(StreamingMemoryPipeTest, AClosedUnlimitedPipeIsAnUnboundedBuffer)
{
    m_Pipe->SetBlockSize(16);
    m_Pipe->Reset(false);
    const std::string data = Pattern(100);
    // Pieces that start and end inside blocks and span several.
    EXPECT_EQ(m_Pipe->Write(0, 7, data.data()), 7u);
    EXPECT_EQ(m_Pipe->Write(999, 40, data.data() + 7), 40u);
    EXPECT_EQ(m_Pipe->Write(0, 53, data.data() + 47), 53u);
    EXPECT_EQ(m_Pipe->GetSize(), 96u); // six full blocks; the last four bytes are still being filled
    m_Pipe->FinishWriting();
    EXPECT_EQ(m_Pipe->GetSize(), 100u);
    EXPECT_EQ(m_Pipe->Write(0, 5, data.data()), 0u);

    struct Case
    {
        std::uint64_t offset;
        std::uint64_t size;
        std::uint64_t expected;
    };
    const Case cases[] = {
        {0, 100, 100}, {15, 2, 2}, {5, 60, 60}, {96, 4, 4}, {90, 50, 10}, {100, 1, 0}, {150, 8, 0}, {3, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(ReadAt(c.offset, c.size),
                  c.expected > 0 ? data.substr(static_cast<size_t>(c.offset), c.expected) : "");
    }
    void* view = nullptr;
    EXPECT_FALSE(m_Pipe->Map(&view));
    EXPECT_EQ(m_Pipe->Clone(), nullptr);
}

TEST_F(StreamingMemoryPipeTest, AReadAfterTheWriterFinishedEndsAtTheEnd)
{
    // Fresh and open: nothing would end a wait but the finished writer.
    const std::string data = Pattern(60);
    EXPECT_EQ(m_Pipe->Write(0, 60, data.data()), 60u);
    m_Pipe->FinishWriting();
    EXPECT_EQ(ReadAt(0, 100), data);
    // Past the written bytes, inside the last block: its rest was never written.
    EXPECT_EQ(ReadAt(70, 10), "");
}

TEST_F(StreamingMemoryPipeTest, ReleasingGivesBackOnlyWholeBlocksBeforeThePosition)
{
    const std::string data = Pattern(2 * kBlock + 20);
    EXPECT_EQ(m_Pipe->Write(0, data.size(), data.data()), data.size());
    m_Pipe->ReleaseBefore(kBlock - 1);
    EXPECT_EQ(ReadAt(100, 4), data.substr(100, 4));

    m_Pipe->ReleaseBefore(40000);
    EXPECT_EQ(ReadAt(100, 4), "");
    EXPECT_EQ(ReadAt(kBlock, 4), data.substr(kBlock, 4));
    EXPECT_EQ(m_Pipe->GetSize(), 2 * kBlock);

    // The partly filled last block stays however far the release reaches.
    m_Pipe->FinishWriting();
    m_Pipe->ReleaseBefore(10 * kBlock);
    EXPECT_EQ(m_Pipe->GetSize(), data.size());
    EXPECT_EQ(ReadAt(2 * kBlock, 50), data.substr(2 * kBlock));
}

TEST_F(StreamingMemoryPipeTest, TheBlockSizeChangesOnlyBeforeTheFirstBlock)
{
    {
        LogCapture capture;
        m_Pipe->SetBlockSize(0);
        ASSERT_EQ(capture.Entries().size(), 1u);
        EXPECT_EQ(capture.Entries()[0].message, "StreamingMemoryData: a block size of 0 is refused.");
    }
    m_Pipe->SetBlockSize(16);
    const std::string data = Pattern(40);
    EXPECT_EQ(m_Pipe->Write(0, 20, data.data()), 20u);
    m_Pipe->SetBlockSize(64);
    EXPECT_EQ(m_Pipe->Write(0, 20, data.data() + 20), 20u);
    // Blocks of 16: two are complete and the first can be released.
    EXPECT_EQ(m_Pipe->GetSize(), 32u);
    m_Pipe->ReleaseBefore(16);
    EXPECT_EQ(ReadAt(0, 4), "");
    EXPECT_EQ(ReadAt(16, 16), data.substr(16, 16));
}

TEST_F(StreamingMemoryPipeTest, ABoundedPipeWithoutBlocksWritesShortAfterItWasClosed)
{
    struct Case
    {
        bool unlimited;
        std::uint64_t maxBlocks;
        std::uint64_t written;
    };
    const Case cases[] = {
        {false, 4, 4 * kBlock},
        {false, 6, 5 * kBlock},
        {true, 4, 5 * kBlock},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.maxBlocks);
        StreamingMemoryData* pipe = MOXEL_NEW(StreamingMemoryData, m_Label.Label(), m_Label.Label());
        pipe->SetUnlimited(c.unlimited);
        pipe->SetMaxBlocks(c.maxBlocks);
        pipe->SetMaxBlocks(2); // never lowers the bound
        pipe->Reset(false);
        const std::string data = Pattern(5 * kBlock);
        EXPECT_EQ(pipe->Write(0, data.size(), data.data()), c.written);
        pipe->Release();
    }
}

// The producer writes five blocks into a pipe of at most four, then finishes; the consumer reads
// all it can, and either releases the first block or closes the pipe.
TEST_F(StreamingMemoryPipeTest, TheProducerWaitsForTheFifthBlockUntilABlockIsReleased)
{
    for (const bool release : {true, false})
    {
        SCOPED_TRACE(release);
        StreamingMemoryData* pipe = MOXEL_NEW(StreamingMemoryData, m_Label.Label(), m_Label.Label());
        pipe->SetUnlimited(false);
        pipe->Reset(true);
        const std::string data = Pattern(5 * kBlock);
        std::atomic<bool> producerDone{false};
        std::uint64_t written = 0;
        std::thread producer(
            [&]
            {
                written = pipe->Write(0, data.size(), data.data());
                pipe->FinishWriting();
                producerDone = true;
            });

        std::string bytes(data.size(), 0);
        // Four full blocks can be read without any release.
        EXPECT_EQ(pipe->Read(0, 4 * kBlock, bytes.data()), 4 * kBlock);
        EXPECT_FALSE(producerDone.load());
        if (release)
        {
            pipe->ReleaseBefore(kBlock);
            EXPECT_EQ(pipe->Read(4 * kBlock, kBlock, bytes.data() + 4 * kBlock), kBlock);
            producer.join();
            EXPECT_EQ(written, 5 * kBlock);
            EXPECT_EQ(bytes, data);
        }
        else
        {
            pipe->Reset(false);
            producer.join();
            EXPECT_EQ(written, 4 * kBlock);
            EXPECT_EQ(pipe->Read(4 * kBlock, kBlock, bytes.data()), 0u);
        }
        EXPECT_EQ(bytes.substr(0, 100), data.substr(0, 100));
        pipe->Release();
    }
}

TEST_F(StreamingMemoryPipeTest, AWaitingReadEndsWithWhatCameWhenTheWriterFinishesOrThePipeCloses)
{
    for (const bool close : {false, true})
    {
        SCOPED_TRACE(close);
        StreamingMemoryData* pipe = MOXEL_NEW(StreamingMemoryData, m_Label.Label(), m_Label.Label());
        const std::string data = Pattern(kBlock + 60);
        std::uint64_t got = 0;
        std::string bytes(kBlock + 100, 0);
        std::thread consumer([&] { got = pipe->Read(0, bytes.size(), bytes.data()); });
        EXPECT_EQ(pipe->Write(0, data.size(), data.data()), data.size());
        if (close)
            pipe->Reset(false);
        else
            pipe->FinishWriting();
        consumer.join();
        // Closed before the partly filled block was queued, the read gets the full block only.
        EXPECT_EQ(got, close ? kBlock : kBlock + 60);
        EXPECT_EQ(bytes.substr(0, static_cast<size_t>(got)), data.substr(0, static_cast<size_t>(got)));
        pipe->Release();
    }
}

TEST_F(StreamingMemoryPipeTest, ReopeningAClosedPipeMakesReadsWaitAgain)
{
    m_Pipe->Reset(false);
    std::string bytes(10, 0);
    EXPECT_EQ(m_Pipe->Read(0, 10, bytes.data()), 0u);
    m_Pipe->Reset(true);

    const std::string data = Pattern(10);
    std::uint64_t got = 0;
    std::thread consumer([&] { got = m_Pipe->Read(0, 10, bytes.data()); });
    EXPECT_EQ(m_Pipe->Write(0, 10, data.data()), 10u);
    m_Pipe->FinishWriting();
    consumer.join();
    EXPECT_EQ(got, 10u);
    EXPECT_EQ(bytes, data);
}

TEST_F(StreamingMemoryPipeTest, BytesStreamThroughABoundedPipeInOrder)
{
    m_Pipe->SetBlockSize(64);
    m_Pipe->SetUnlimited(false);
    m_Pipe->Reset(true);
    const std::string data = Pattern(64 * 50 + 17);
    std::thread producer(
        [&]
        {
            // Uneven pieces, so that writes start and end inside blocks.
            for (size_t done = 0; done < data.size();)
            {
                const size_t piece = std::min<size_t>(data.size() - done, 37 + done % 91);
                const std::uint64_t took = m_Pipe->Write(0, piece, data.data() + done);
                EXPECT_EQ(took, piece);
                if (took != piece)
                    break;
                done += piece;
            }
            m_Pipe->FinishWriting();
        });
    std::string received;
    std::vector<char> buffer(100);
    for (std::uint64_t got; (got = m_Pipe->Read(received.size(), buffer.size(), buffer.data())) > 0;)
    {
        received.append(buffer.data(), static_cast<size_t>(got));
        m_Pipe->ReleaseBefore(received.size());
    }
    producer.join();
    EXPECT_EQ(received, data);
}
} // namespace
