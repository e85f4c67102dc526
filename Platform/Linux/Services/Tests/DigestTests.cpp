#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "Platform/Linux/Services/Md5Digest.h"
#include "Platform/Linux/Services/Sha1HexString.h"
#include "Runtime/Utilities/Word.h"
#include "Tests/Support/ScratchFolder.h"

namespace
{
// The digest that a system tool (sha1sum, md5sum) prints for the bytes.
std::string ToolDigest(const char* tool, const std::string& bytes, const ScratchFolder& scratch)
{
    const std::string path = scratch / "input";
    std::ofstream(path, std::ios::binary) << bytes;
    const std::string command = std::string(tool) + " < '" + path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    char digest[64] = {};
    const int read = pipe != nullptr ? std::fscanf(pipe, "%63s", digest) : 0;
    if (pipe != nullptr)
        pclose(pipe);
    return read == 1 ? digest : "<no digest>";
}

TEST(Digests, AgreeWithTheSystemTools)
{
    ScratchFolder scratch;
    ASSERT_TRUE(scratch.IsValid());
    std::string large(1 << 20, '\0');
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>((i * 2654435761u) >> 13);
    for (const std::string& bytes : {std::string(), std::string("abc"), std::string("\0\xff\n", 3), large})
    {
        const core::string sha1 = Sha1HexString(bytes.data(), bytes.size());
        EXPECT_EQ(sha1.size(), 40u);
        EXPECT_EQ(std::string(sha1.c_str()), ToolDigest("sha1sum", bytes, scratch)) << bytes.size();

        std::uint8_t md5[16];
        ASSERT_TRUE(ComputeMD5(bytes.data(), bytes.size(), md5));
        EXPECT_EQ(std::string(Digest16ToString(md5).c_str()), ToolDigest("md5sum", bytes, scratch))
            << bytes.size();
    }
}
} // namespace
