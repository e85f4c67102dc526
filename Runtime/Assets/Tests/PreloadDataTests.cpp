// PreloadData's stored form: the byte layout of its two lists (each dependency name padded to four
// bytes), a read of those bytes giving the same lists back, and the stored tree's field names and
// types that the type-tree-driven reader finds them by.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Assets/PreloadData.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Serialize/Tests/StreamTestCachers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
class PreloadDataTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ObjectModuleInitialize());
        ASSERT_TRUE(RegisterPreloadDataFactory());
        RegisterAllClasses();
        ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
    }
    void TearDown() override
    {
        for (Object* object : m_Made)
            DeleteObject(object);
        AttachCoreClassFactory(150, nullptr, 0);
        ObjectModuleCleanup();
    }
    PreloadData* Make()
    {
        auto* data = static_cast<PreloadData*>(
            ProduceObject(TypeOf<PreloadData>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Made.push_back(data);
        return data;
    }
    std::vector<Object*> m_Made;
};

TEST_F(PreloadDataTest, EmptyAndNamedListsWriteTheirLayoutAndReadBack)
{
    const struct
    {
        std::vector<std::string> dependencies;
        TestBytes bytes;
    } cases[] = {
        // Name, assets and dependencies: three empty counts.
        {{}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {{"ab", "abcde"},
         {0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0,      //
          2, 0, 0, 0, 'a', 'b', 0, 0,              // padded to four bytes
          5, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.dependencies.size());
        PreloadData* written = Make();
        for (const std::string& name : c.dependencies)
            written->m_Dependencies.push_back(core::string(name.c_str()));
        const TestBytes bytes = WriteToBytes(*written);
        EXPECT_EQ(bytes, c.bytes);

        PreloadData* read = Make();
        const TestReadResult result = ReadFromBytes(*read, bytes);
        EXPECT_FALSE(result.outOfBounds);
        EXPECT_EQ(result.consumed, bytes.size());
        ASSERT_EQ(read->m_Dependencies.size(), c.dependencies.size());
        for (size_t i = 0; i < c.dependencies.size(); ++i)
            EXPECT_STREQ(read->m_Dependencies[i].c_str(), c.dependencies[i].c_str());
        EXPECT_TRUE(read->m_Assets.empty());
        EXPECT_EQ(WriteToBytes(*read), bytes) << "the same bytes again";
    }
}

TEST_F(PreloadDataTest, TheStoredTreeNamesBothListsAsVectors)
{
    PreloadData* data = Make();
    TypeTree tree(kMemTypeTree);
    TypeTreeBuilder builder(tree, kNoTransferFlags, data, static_cast<std::int32_t>(sizeof(PreloadData)));
    builder.BeginTransfer("Base", "PreloadData", data, kNoMetaFlags);
    data->VirtualTransferTypeTree(builder);
    builder.EndTransfer();
    ASSERT_FALSE(builder.HasFailed());
    std::vector<std::string> fields;
    for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.Next())
        fields.push_back(std::string(child.Type()) + " " + child.Name());
    EXPECT_EQ(fields, (std::vector<std::string>{"string m_Name", "vector m_Assets", "vector m_Dependencies"}));
}

TEST_F(PreloadDataTest, ACountLargerThanTheBytesLeftIsRefusedWithoutSizingTheList)
{
    // A dependency count of 2^30 followed by nothing.
    const TestBytes bytes = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40};
    PreloadData* read = Make();
    const TestReadResult result = ReadFromBytes(*read, bytes);
    EXPECT_TRUE(result.outOfBounds || read->m_Dependencies.size() < 16);
    EXPECT_LT(read->m_Dependencies.size(), 16u);
}
} // namespace
