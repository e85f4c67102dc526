// The build's writer of the player's built-in resources, run as the build runs it: into a data
// folder without the file, and again over the file it wrote, as a rebuild does.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "Tests/Support/PlayerRunFolder.h"

namespace
{
using playerrun::Contains;
using playerrun::Exists;
using playerrun::ReadFile;

class BuiltinResourcesWriterRun : public testing::Test
{
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/moxel-builtin-writer-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_Folder = folder;
    }

    void TearDown() override
    {
        const std::string command = "rm -rf '" + m_Folder + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }

    // The writer's exit status; its output goes to output.
    int Write(const std::string& data, std::string& output) const
    {
        const std::string outputPath = m_Folder + "/output.txt";
        const std::string command =
            "'" + std::string(MOXEL_BUILTIN_RESOURCES_WRITER) + "' '" + data + "' > '" + outputPath + "' 2>&1";
        const int status = std::system(command.c_str());
        output = ReadFile(outputPath);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string m_Folder;
};

// The writer makes the error shader itself: it must not look for it in the file it is about to
// write (a fresh build logged that the shader could not be loaded), nor load the old file's shader
// on a rebuild, which shared its instance ID with the one it then made.
TEST_F(BuiltinResourcesWriterRun, WritesTheFileWithoutLookingForItAndWritesItAgainTheSame)
{
    const std::string data = m_Folder + "/Game_Data";
    const std::string file = data + "/Resources/moxel default resources";
    std::string output;
    ASSERT_EQ(Write(data, output), 0) << output;
    EXPECT_FALSE(Contains(output, "could not be loaded")) << output;
    EXPECT_TRUE(Contains(output, "Wrote 10 built-in objects to " + file)) << output;
    ASSERT_TRUE(Exists(file));
    const std::string first = ReadFile(file);

    ASSERT_EQ(Write(data, output), 0) << output;
    EXPECT_FALSE(Contains(output, "could not be loaded")) << output;
    EXPECT_TRUE(Contains(output, "Wrote 10 built-in objects to " + file)) << output;
    EXPECT_EQ(ReadFile(file), first) << "a rebuild writes the same file";
}
} // namespace
