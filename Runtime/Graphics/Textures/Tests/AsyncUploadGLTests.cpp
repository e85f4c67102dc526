// A texture streamed from a real resource file: queued on a loading thread, read by the process's
// asynchronous read manager, uploaded to the OpenGL device on llvmpipe when the main thread waits
// for it; every level GL gives back equals the file's bytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Graphics/Textures/AsyncUploadManager.h"
#include "Runtime/Graphics/Textures/Tests/TextureGLTestFixture.h"
#include "Runtime/SerializeIO/AsyncReadManager.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/Local/LocalFileSystemPosix.h"
#include "Tests/Support/ScratchFolder.h"

namespace
{
TEST_F(TextureGLTest, AStreamedTextureUploadsFromItsResourceFile)
{
    // The reads go through the process's file system over the local disk.
    const bool madeFileSystem = !HasFileSystem();
    if (madeFileSystem)
    {
        ASSERT_NE(CreateFileSystem(MOXEL_NEW(LocalFileSystemPosix, kMemFile), nullptr), nullptr);
    }
    const bool madeReader = GetAsyncReadManager() == nullptr;
    if (madeReader)
        CreateAsyncReadManager();
    AsyncUploadManager manager;
    SetAsyncUploadManager(&manager);

    constexpr std::uint64_t kOffset = 40;
    const std::uint64_t chain = CalculateMipChainSize(16, 8, kTexFormatRGBA32, 5);
    std::string file(kOffset + chain, '\0');
    for (std::size_t i = 0; i < file.size(); ++i)
        file[i] = static_cast<char>(i * 11 + i / 7);
    ScratchFolder folder;
    ASSERT_TRUE(folder.MakeFile("textures.resS", file));

    Texture2D* texture = Produce<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(16, 8, kTexFormatRGBA32, kTextureCreateMipmaps));
    ASSERT_EQ(texture->CountMipmaps(), 5);
    texture->SetIsReadable(false);
    texture->GetStreamData().path = (folder / "textures.resS").c_str();
    texture->GetStreamData().offset = kOffset;
    texture->GetStreamData().size = chain;
    std::thread loading([texture] { texture->AwakeFromLoadThreaded(); });
    loading.join();
    texture->AwakeFromLoad(0);
    EXPECT_TRUE(AsyncUploadManager::IsRequestDone(texture->GetAsyncUploadFence()));

    std::uint64_t offset = kOffset;
    for (int level = 0; level < 5; ++level)
    {
        SCOPED_TRACE(level);
        const std::size_t bytes = static_cast<std::size_t>(CalculateImageSize(16 >> level, std::max(1, 8 >> level),
                                                                              kTexFormatRGBA32));
        const std::vector<std::uint8_t> gl = ReadLevel(texture->GetTextureID(), level, bytes);
        EXPECT_EQ(gl, std::vector<std::uint8_t>(file.begin() + static_cast<std::ptrdiff_t>(offset),
                                                file.begin() + static_cast<std::ptrdiff_t>(offset + bytes)));
        offset += bytes;
    }
    SetAsyncUploadManager(nullptr);
    if (madeReader)
        DestroyAsyncReadManager();
    if (madeFileSystem)
    {
        DestroyFileSystem();
        FileSystem::SetCurrentDirectory("");
    }
}
} // namespace
