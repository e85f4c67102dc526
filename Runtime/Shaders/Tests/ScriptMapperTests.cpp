// The script mapper: shaders by name with the hide-flag rule, renamed built-in shaders, the
// dependency lookup of shader builds, and its stored form.

#include <gtest/gtest.h>

#include <utility>

#include "Runtime/Shaders/ShaderLookup.h"
#include "Runtime/Shaders/Tests/ShaderTestFixture.h"

using namespace shadertest;

namespace
{
// Exchanges two instance IDs.
struct SwapMapping : InstanceIDMapping
{
    InstanceID a = 0;
    InstanceID b = 0;
    InstanceID MapInstanceID(InstanceID id, TransferMetaFlags) override
    {
        return id == a ? b : id == b ? a : id;
    }
};

class ScriptMapperTest : public ShaderTest
{
protected:
    Shader* Named(const char* name) { return MakeShader(name, {}, {SubShader(0)}); }
};

TEST_F(ScriptMapperTest, FindsByExactNameAndThroughTheScriptCall)
{
    EXPECT_EQ(Shader::Find(core::string("Standard")), nullptr) << "no mapper loaded";
    Shader* standard = Named("Standard");
    Mapper().AddShader(*standard);
    EXPECT_EQ(Mapper().FindShader(core::string("Standard")), standard);
    EXPECT_EQ(Shader::Find(core::string("Standard")), standard);
    for (const char* miss : {"standard", "Standard ", "", "Nothing"})
        EXPECT_EQ(Shader::Find(core::string(miss)), nullptr) << miss;
}

TEST_F(ScriptMapperTest, HiddenCandidatesLoseToVisibleOnes)
{
    struct Case
    {
        int firstFlags;
        int secondFlags;
        bool expectFirst;
    };
    // Registered in ascending instance ID: the later one wins unless it carries all of 0x3D; when
    // every candidate carries them, the first.
    const Case cases[] = {{0, 0x3D, true}, {0, 0, false}, {0x3D, 0x3D, true}, {0x3D, 0x3C, false}};
    for (const Case& c : cases)
    {
        Shader* first = Named("Twin");
        Shader* second = Named("Twin");
        if (second->GetInstanceID() < first->GetInstanceID())
            std::swap(first, second);
        first->SetHideFlags(c.firstFlags);
        second->SetHideFlags(c.secondFlags);
        ScriptMapper& mapper = Mapper();
        mapper.AddShader(*first);
        mapper.AddShader(*second);
        EXPECT_EQ(mapper.FindShader(core::string("Twin")), c.expectFirst ? first : second)
            << c.firstFlags << " " << c.secondFlags;
        SetManagerPtrInContext(kScriptMapperIndex, nullptr);
        DeleteObject(&mapper);
    }
}

TEST_F(ScriptMapperTest, RenamedBuiltinShadersAreFoundUnderTheirNewNames)
{
    Shader* diffuse = Named("Legacy Shaders/Diffuse");
    Shader* alpha = Named("Legacy Shaders/Transparent/Diffuse");
    Shader* skybox = Named("Skybox/6 Sided");
    for (Shader* shader : {diffuse, alpha, skybox})
        Mapper().AddShader(*shader);
    struct Case
    {
        const char* name;
        Shader* expected;
    };
    const Case cases[] = {{"Diffuse", diffuse},
                          {" Diffuse", diffuse},
                          {"diffuse", nullptr},
                          {"Alpha/Diffuse", alpha},
                          {"RenderFX/Skybox", skybox},
                          {"Transparent/Diffuse", alpha},
                          {"Legacy Shaders/Diffuse", diffuse}};
    for (const Case& c : cases)
        EXPECT_EQ(Mapper().FindShader(core::string(c.name)), c.expected) << c.name;
    EXPECT_STREQ(FindLegacyShaderName(core::string("Diffuse Fast")), "Legacy Shaders/Diffuse Fast");
    EXPECT_EQ(FindLegacyShaderName(core::string("Legacy Shaders/Diffuse")), nullptr);
}

TEST_F(ScriptMapperTest, RegisteringAgainReplacesTheOldName)
{
    Shader* shader = Named("Old");
    Mapper().AddShaderName(core::string("Old"), PPtr<Shader>(shader));
    Mapper().AddShaderName(core::string("New"), PPtr<Shader>(shader));
    EXPECT_EQ(Mapper().FindShader(core::string("Old")), nullptr);
    EXPECT_EQ(Mapper().FindShader(core::string("New")), shader);
    EXPECT_EQ(Mapper().GetShaders().GetObjectToName().size(), 1u);
    EXPECT_EQ(Mapper().GetShaders().GetShadersByName().size(), 1u);
}

TEST_F(ScriptMapperTest, DependentLookupRecordsEachShaderOnceAndBakedListsOnly)
{
    Shader* alpha = Named("Legacy Shaders/Transparent/Diffuse");
    Mapper().AddShader(*alpha);
    dynamic_array<PPtr<Shader>> dependencies;
    EXPECT_EQ(FindDependentShader(core::string("Alpha/Diffuse"), dependencies, false), alpha);
    EXPECT_EQ(FindDependentShader(core::string("Legacy Shaders/Transparent/Diffuse"), dependencies, false),
              alpha);
    ASSERT_EQ(dependencies.size(), 1u);
    EXPECT_EQ(dependencies[0].GetInstanceID(), alpha->GetInstanceID());

    // Baked: only the list is searched (an empty list finds nothing, a filled mapper is ignored).
    dynamic_array<PPtr<Shader>> none;
    EXPECT_EQ(FindDependentShader(core::string("Alpha/Diffuse"), none, true), nullptr);
    EXPECT_EQ(FindDependentShader(core::string("Alpha/Diffuse"), dependencies, true), alpha);
    EXPECT_EQ(dependencies.size(), 1u);
    EXPECT_TRUE(none.empty());
}

TEST_F(ScriptMapperTest, StoredFormKeepsTheFirstOfTwoEntriesForOneShader)
{
    // a has the smaller instance ID.
    Shader* a = Named("A");
    Shader* b = Named("B");
    if (b->GetInstanceID() < a->GetInstanceID())
        std::swap(a, b);
    const TestBytes bytes = StreamBytes()
                                .I32(2 + 1)
                                .Link(b->GetInstanceID())
                                .Str("Bee")
                                .Link(a->GetInstanceID())
                                .Str("Ay")
                                .Link(b->GetInstanceID())
                                .Str("Second name")
                                .U8(1)
                                .Bytes();
    ScriptMapper& mapper = Mapper();
    const TestReadResult result = ReadObjectStream(mapper, bytes);
    EXPECT_EQ(result.consumed, bytes.size());
    EXPECT_TRUE(mapper.GetPreloadShaders());
    EXPECT_EQ(mapper.FindShader(core::string("Bee")), b);
    EXPECT_EQ(mapper.FindShader(core::string("Ay")), a);
    EXPECT_EQ(mapper.FindShader(core::string("Second name")), nullptr);
    EXPECT_EQ(mapper.GetShaders().GetShadersByName().size(), 2u);

    // Written back in ascending instance ID.
    const TestBytes written = WriteObjectStream(mapper);
    const TestBytes expected = StreamBytes()
                                   .I32(2)
                                   .Link(a->GetInstanceID())
                                   .Str("Ay")
                                   .Link(b->GetInstanceID())
                                   .Str("Bee")
                                   .U8(1)
                                   .Bytes();
    EXPECT_EQ(written, expected);

    // With the skip option a manager that does not preload shaders stores only its flag.
    mapper.SetPreloadShaders(false);
    EXPECT_EQ(WriteObjectStream(mapper, kTransferSkipUnpreloadedShaders), StreamBytes().U8(0).Bytes());
    EXPECT_EQ(WriteObjectStream(mapper).size(), expected.size());
}

TEST_F(ScriptMapperTest, RemappedKeysAreOrderedAndIndexedAgain)
{
    Shader* a = Named("A");
    Shader* b = Named("B");
    Mapper().AddShader(*a);
    Mapper().AddShader(*b);
    // Swap the two IDs: the list must stay ordered by ID and the names follow their shaders.
    SwapMapping swap;
    swap.a = a->GetInstanceID();
    swap.b = b->GetInstanceID();
    PPtrRemapTransfer remap(kNoTransferFlags, true);
    remap.SetIDMapping(&swap);
    Mapper().VirtualTransferRemap(remap);
    const auto& list = Mapper().GetShaders().GetObjectToName();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_LT(list[0].first.GetInstanceID(), list[1].first.GetInstanceID());
    const size_t entryOfA = list[0].first.GetInstanceID() == swap.a ? 0 : 1;
    EXPECT_EQ(list[entryOfA].second, core::string("B"));
    EXPECT_EQ(Mapper().FindShader(core::string("A")), b);
}
} // namespace
