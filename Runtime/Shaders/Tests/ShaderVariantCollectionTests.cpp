// Shader variant collections and the CG program asset: adding,
// removing and finding variants with the warmed-up mark, the list order, keyword names from
// scripts, the stored form with its type tree, and CGProgram's source path.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/CGProgram.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Runtime/Shaders/Tests/ShaderTestFixture.h"

using namespace shadertest;

namespace
{
constexpr ClassID kCGProgramClassID = 109;
constexpr ClassID kCollectionClassID = 200;

class ShaderVariantCollectionTest : public ShaderTest
{
protected:
    void RegisterTestClasses() override
    {
        ASSERT_TRUE(ShaderVariantCollection::RegisterFactory());
        ASSERT_TRUE(CGProgram::RegisterFactory());
        ShaderTest::RegisterTestClasses();
    }
    void TearDown() override
    {
        for (const TypeInfo* type : {TypeOf<ShaderVariantCollection>(), TypeOf<CGProgram>()})
        {
            dynamic_array<Object*> left(kMemTempAlloc);
            Object::FindObjectsOfType(type, left, true);
            for (Object* object : left)
                DeleteObject(object);
        }
        ShaderTest::TearDown();
        AttachCoreClassFactory(kCollectionClassID, nullptr, 0);
        AttachCoreClassFactory(kCGProgramClassID, nullptr, 0);
    }

    ShaderVariantCollection& Collection()
    {
        Object* made = ProduceObject(TypeOf<ShaderVariantCollection>(), 0, kMemShader, kCreateObjectDefault);
        EXPECT_NE(made, nullptr);
        return *static_cast<ShaderVariantCollection*>(made);
    }
    Shader* Named(const char* name) { return MakeShader(name, {}, {SubShader(0)}); }

    static ShaderKeywordSet Keywords(const char* names)
    {
        ShaderKeywordSet set;
        set.FromString(core::string(names));
        return set;
    }
};

TEST_F(ShaderVariantCollectionTest, AddRemoveAndContainsFollowTheirRules)
{
    ShaderVariantCollection& collection = Collection();
    Shader* shader = Named("Collect/A");
    const ShaderKeywordSet fog = Keywords("SVC_FOG");
    EXPECT_FALSE(collection.IsWarmedUp());
    EXPECT_TRUE(collection.AddVariant(shader, 0, fog));
    collection.SetWarmedUp(true);
    EXPECT_FALSE(collection.AddVariant(shader, 0, fog)) << "listed already";
    EXPECT_TRUE(collection.IsWarmedUp()) << "a refused add keeps the mark";
    EXPECT_TRUE(collection.ContainsVariant(shader, 0, fog));
    EXPECT_FALSE(collection.ContainsVariant(shader, 1, fog));
    EXPECT_FALSE(collection.ContainsVariant(shader, 0, ShaderKeywordSet()));

    struct Case
    {
        const Shader* shader;
        int passType;
    };
    const Case refused[] = {{nullptr, 0}, {shader, 14}, {shader, -1}, {shader, 1000}};
    for (const Case& c : refused)
    {
        EXPECT_FALSE(collection.AddVariant(c.shader, c.passType, fog)) << c.passType;
        EXPECT_FALSE(collection.ContainsVariant(c.shader, c.passType, fog)) << c.passType;
        EXPECT_FALSE(collection.RemoveVariant(c.shader, c.passType, fog)) << c.passType;
    }
    EXPECT_TRUE(collection.IsWarmedUp());
    EXPECT_EQ(collection.GetVariantCount(), 1);

    EXPECT_TRUE(collection.AddVariant(shader, 13, fog));
    EXPECT_FALSE(collection.IsWarmedUp()) << "an add clears the mark";
    EXPECT_EQ(collection.GetVariantCount(), 2);
    collection.SetWarmedUp(true);
    EXPECT_FALSE(collection.RemoveVariant(shader, 5, fog)) << "not listed";
    EXPECT_FALSE(collection.RemoveVariant(Named("Collect/Other"), 0, fog)) << "shader not listed";
    EXPECT_TRUE(collection.IsWarmedUp());
    EXPECT_TRUE(collection.RemoveVariant(shader, 0, fog));
    EXPECT_FALSE(collection.IsWarmedUp()) << "a removal clears the mark";
    EXPECT_TRUE(collection.RemoveVariant(shader, 13, fog));
    EXPECT_EQ(collection.GetVariantCount(), 0);
    EXPECT_EQ(collection.GetShaderCount(), 1) << "the emptied entry stays";

    collection.AddVariant(shader, 1, fog);
    collection.SetWarmedUp(true);
    collection.Clear();
    EXPECT_FALSE(collection.IsWarmedUp());
    EXPECT_EQ(collection.GetShaderCount(), 0);
    EXPECT_EQ(collection.GetVariantCount(), 0);
}

TEST_F(ShaderVariantCollectionTest, ListsAreOrderedByPassTypeThenByTheHighestKeywordWord)
{
    ShaderVariantCollection& collection = Collection();
    Shader* shader = Named("Collect/Order");
    // Keyword indices far apart: fill the registry so one lands in word 3.
    ShaderKeywordSet low;
    low.Enable(kBuiltinShaderKeywordCount);
    ShaderKeywordSet high;
    high.Enable(200);
    ShaderKeywordSet many = Keywords("SVC_ONE SVC_TWO SVC_THREE");
    ASSERT_TRUE(collection.AddVariant(shader, 1, many));
    ASSERT_TRUE(collection.AddVariant(shader, 0, high));
    ASSERT_TRUE(collection.AddVariant(shader, 0, ShaderKeywordSet()));
    ASSERT_TRUE(collection.AddVariant(shader, 0, low));
    const dynamic_array<ShaderVariantInfo>& variants = collection.GetEntries()[0].second.variants;
    ASSERT_EQ(variants.size(), 4u);
    EXPECT_EQ(variants[0].passType, 0);
    EXPECT_TRUE(variants[0].keywords == ShaderKeywordSet());
    EXPECT_TRUE(variants[1].keywords == low);
    EXPECT_TRUE(variants[2].keywords == high) << "word 3 decides before word 0";
    EXPECT_EQ(variants[3].passType, 1) << "pass type before keywords";
    for (const ShaderVariantInfo& variant : variants)
        EXPECT_TRUE(collection.ContainsVariant(shader, variant.passType, variant.keywords));

    ShaderKeywordSet combined = collection.GetCombinedKeywords(shader);
    for (int word = 0; word < 4; ++word)
        EXPECT_EQ(combined.words[word], low.words[word] | high.words[word] | many.words[word]) << word;
    EXPECT_TRUE(collection.GetCombinedKeywords(Named("Collect/Unlisted")) == ShaderKeywordSet());
    EXPECT_TRUE(collection.GetCombinedKeywords(nullptr) == ShaderKeywordSet());
}

TEST_F(ShaderVariantCollectionTest, EntriesAreKeptInAscendingInstanceID)
{
    ShaderVariantCollection& collection = Collection();
    Shader* a = Named("Collect/A");
    Shader* b = Named("Collect/B");
    Shader* c = Named("Collect/C");
    for (Shader* shader : {c, a, b})
        ASSERT_TRUE(collection.AddVariant(shader, 0, ShaderKeywordSet()));
    ASSERT_EQ(collection.GetShaderCount(), 3);
    const auto& entries = collection.GetEntries();
    EXPECT_LT(entries[0].first.GetInstanceID(), entries[1].first.GetInstanceID());
    EXPECT_LT(entries[1].first.GetInstanceID(), entries[2].first.GetInstanceID());
}

TEST_F(ShaderVariantCollectionTest, KeywordNamesAreTrimmedAndEmptyOnesSkipped)
{
    struct Case
    {
        std::vector<std::string> names;
        const char* expected;
    };
    const Case cases[] = {{{" SVC_TRIM\t", "\tSVC_OTHER"}, "SVC_TRIM SVC_OTHER"},
                          {{"SVC_TRIM"}, "SVC_TRIM"},
                          {{"", " ", "\t \t"}, ""},
                          {{}, ""}};
    for (const Case& c : cases)
    {
        dynamic_array<core::string> names(kMemTempAlloc);
        for (const std::string& name : c.names)
            names.push_back(core::string(name.c_str()));
        EXPECT_TRUE(KeywordSetFromNames(names) == Keywords(c.expected)) << c.expected;
    }
}

TEST_F(ShaderVariantCollectionTest, StoredFormWritesEachEntryWithItsKeywordNames)
{
    ShaderVariantCollection& collection = Collection();
    collection.SetName("Preload");
    Shader* shader = Named("Collect/Stored");
    ASSERT_TRUE(collection.AddVariant(shader, 4, Keywords("SVC_STORED_B")));
    ASSERT_TRUE(collection.AddVariant(shader, 0, ShaderKeywordSet()));
    const TestBytes expected = StreamBytes()
                                   .Str("Preload")
                                   .I32(1)
                                   .Link(shader->GetInstanceID())
                                   .I32(2)
                                   .Str("")
                                   .I32(0)
                                   .Str("SVC_STORED_B")
                                   .I32(4)
                                   .Bytes();
    EXPECT_EQ(WriteObjectStream(collection), expected);

    ShaderVariantCollection& read = Collection();
    read.SetWarmedUp(true);
    const TestReadResult result = ReadObjectStream(read, expected);
    EXPECT_EQ(result.consumed, expected.size());
    EXPECT_STREQ(read.GetName(), "Preload");
    EXPECT_TRUE(read.ContainsVariant(shader, 4, Keywords("SVC_STORED_B")));
    EXPECT_TRUE(read.ContainsVariant(shader, 0, ShaderKeywordSet()));
    EXPECT_TRUE(read.IsWarmedUp()) << "reading does not touch the mark";
    EXPECT_EQ(WriteObjectStream(read), expected);
}

TEST_F(ShaderVariantCollectionTest, StoredDuplicatesAndUnorderedListsAreMendedOnLoad)
{
    Shader* a = Named("Collect/A");
    Shader* b = Named("Collect/B");
    if (b->GetInstanceID() < a->GetInstanceID())
        std::swap(a, b);
    // b first, then a with an unordered list holding a duplicate, then b again.
    const TestBytes stored = StreamBytes()
                                 .Str("")
                                 .I32(3)
                                 .Link(b->GetInstanceID())
                                 .I32(1)
                                 .Str("SVC_FIRST")
                                 .I32(2)
                                 .Link(a->GetInstanceID())
                                 .I32(3)
                                 .Str("SVC_Z")
                                 .I32(5)
                                 .Str("")
                                 .I32(1)
                                 .Str("SVC_Z")
                                 .I32(5)
                                 .Link(b->GetInstanceID())
                                 .I32(1)
                                 .Str("SVC_SECOND")
                                 .I32(2)
                                 .Bytes();
    ShaderVariantCollection& collection = Collection();
    const TestReadResult result = ReadObjectStream(collection, stored);
    EXPECT_EQ(result.consumed, stored.size());
    ASSERT_EQ(collection.GetShaderCount(), 2);
    EXPECT_EQ(collection.GetEntries()[0].first.GetInstanceID(), a->GetInstanceID());
    EXPECT_TRUE(collection.ContainsVariant(b, 2, Keywords("SVC_FIRST"))) << "the first entry of b wins";
    EXPECT_FALSE(collection.ContainsVariant(b, 2, Keywords("SVC_SECOND")));
    // Stored lists are put in order (the source kept them as read, so lookups could miss).
    EXPECT_EQ(collection.GetVariantCount(), 3);
    EXPECT_TRUE(collection.ContainsVariant(a, 1, ShaderKeywordSet()));
    EXPECT_TRUE(collection.ContainsVariant(a, 5, Keywords("SVC_Z")));
    EXPECT_TRUE(collection.RemoveVariant(a, 5, Keywords("SVC_Z")));
    EXPECT_FALSE(collection.ContainsVariant(a, 5, Keywords("SVC_Z"))) << "the duplicate went at load";
}

TEST_F(ShaderVariantCollectionTest, TypeTreeNamesTheStoredFields)
{
    ShaderVariantCollection& collection = Collection();
    collection.AddVariant(Named("Collect/Tree"), 0, ShaderKeywordSet());
    TypeTree tree;
    ASSERT_TRUE(BuildObjectTypeTree(collection, tree));
    const std::string text = DescribeTypeTree(tree);
    // 0x8000: a node at or below aligns; 0x4001: the string's character array, aligned after it.
    const std::string expected = "  m_Shaders:map:32768:-1\n"
                                 "    Array:Array:32768:-1\n"
                                 "      size:int:0:4\n"
                                 "      data:pair:32768:-1\n"
                                 "        first:PPtr<Shader>:0:12\n"
                                 "          m_FileID:int:1:4\n"
                                 "          m_PathID:SInt64:1:8\n"
                                 "        second:ShaderInfo:32768:-1\n"
                                 "          variants:set:32768:-1\n"
                                 "            Array:Array:32768:-1\n"
                                 "              size:int:0:4\n"
                                 "              data:VariantInfo:32768:-1\n"
                                 "                keywords:string:32768:-1\n"
                                 "                  Array:Array:16385:-1\n"
                                 "                    size:int:1:4\n"
                                 "                    data:char:1:1\n"
                                 "                passType:int:0:4\n";
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    EXPECT_EQ(text.find("m_IsWarmedUp"), std::string::npos) << "the mark is not stored";
}

TEST_F(ShaderVariantCollectionTest, CGProgramNamesItsSourceFileAndStoresOnlyTheText)
{
    CGProgram* program =
        static_cast<CGProgram*>(ProduceObject(TypeOf<CGProgram>(), 0, kMemShader, kCreateObjectDefault));
    ASSERT_NE(program, nullptr);
    EXPECT_TRUE(program->GetSourcePath().empty());
    EXPECT_TRUE(program->GetSourceFileName().empty());
    struct Case
    {
        const char* path;
        const char* fileName;
    };
    const Case cases[] = {{"Assets/Shaders/Lit.cginc", "Lit.cginc"},
                          {"Lit.cginc", "Lit.cginc"},
                          {"", ""},
                          {"Assets/Shaders/", ""}};
    for (const Case& c : cases)
    {
        program->SetSourcePath(core::string(c.path));
        EXPECT_EQ(program->GetSourcePath(), core::string(c.path));
        EXPECT_EQ(program->GetSourceFileName(), core::string(c.fileName)) << c.path;
    }
    program->SetSourcePath(program->GetSourcePath());
    EXPECT_EQ(program->GetSourcePath(), core::string("Assets/Shaders/"));

    program->SetName("Lit");
    program->SetScript(core::string("float4 frag() : SV_Target { return 1; }"));
    const TestBytes written = WriteObjectStream(*program);
    EXPECT_EQ(written, StreamBytes().Str("Lit").Str("float4 frag() : SV_Target { return 1; }").Bytes());
    CGProgram* read =
        static_cast<CGProgram*>(ProduceObject(TypeOf<CGProgram>(), 0, kMemShader, kCreateObjectDefault));
    ASSERT_NE(read, nullptr);
    ReadObjectStream(*read, written);
    EXPECT_EQ(read->GetScript(), program->GetScript());
    EXPECT_STREQ(read->GetName(), "Lit");
    EXPECT_TRUE(read->GetSourcePath().empty());
    EXPECT_TRUE(read->GetSourceFileName().empty());
    EXPECT_STREQ(read->GetTypeInfo()->name, "CGProgram");
}
} // namespace
