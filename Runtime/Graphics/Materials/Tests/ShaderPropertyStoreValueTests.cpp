// The property store's values: matrices, buffers and arrays with their size rules, colours in the
// working colour space, texture companions and bindings, blending, hashes and the flat form.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Graphics/ColorSpaceConversion.h"
#include "Runtime/Graphics/Materials/ShaderPropertyStore.h"
#include "Runtime/Graphics/Materials/Tests/ScopedColorSpace.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
int ID(const char* name)
{
    InitPropertyNameTable();
    return PropertyNameToID(name);
}

std::vector<std::string> Messages(const LogCapture& log)
{
    std::vector<std::string> messages;
    for (const auto& entry : log.Entries())
        messages.push_back(entry.message);
    return messages;
}

TEST(ShaderPropertyStoreValuesTest, AddingAFloatShiftsLaterGroupsAndCompanionsStillFindTheirVectors)
{
    ShaderPropertyStore store(kMemMaterial);
    store.SetVector(ID("_ShiftVec"), Vector4f(1, 2, 3, 4), 0);
    Matrix4x4f matrix;
    for (int i = 0; i < 16; ++i)
        matrix[i] = static_cast<float>(i);
    store.SetMatrix(ID("_ShiftMat"), matrix, kShaderPropFlagColor);
    const int record = store.AddTextureProperty(FastTexturePropertyName(ID("_ShiftTex")));
    store.SetBuffer(ID("_ShiftBuf"), 77u, 0);
    store.SetTextureScaleOffset(record, FastTexturePropertyName(ID("_ShiftTex")), 2, 3, 0.5f, 0.25f);
    const int matrixBefore = store.Find(ID("_ShiftMat"), kShaderPropMatrix);
    const int textureBefore = store.Find(ID("_ShiftTex"), kShaderPropTexture);
    const int bufferBefore = store.Find(ID("_ShiftBuf"), kShaderPropBuffer);

    store.SetFloat(ID("_ShiftFloat"), 0, 9.0f);

    EXPECT_EQ(store.Find(ID("_ShiftFloat"), kShaderPropFloat), 0);
    EXPECT_EQ(store.Find(ID("_ShiftMat"), kShaderPropMatrix), matrixBefore + 1);
    EXPECT_EQ(store.Find(ID("_ShiftTex"), kShaderPropTexture), textureBefore + 1);
    EXPECT_EQ(store.Find(ID("_ShiftBuf"), kShaderPropBuffer), bufferBefore + 1);
    EXPECT_EQ(store.GetMatrixAt(store.Find(ID("_ShiftMat"), kShaderPropMatrix))[13], 13.0f);
    EXPECT_FALSE(store.IsColorAt(store.Find(ID("_ShiftMat"), kShaderPropMatrix))) << "matrices are never colours";
    EXPECT_EQ(store.GetBufferAt(store.Find(ID("_ShiftBuf"), kShaderPropBuffer)), 77u);
    EXPECT_EQ(store.FindTextureRecord(ID("_ShiftTex")), record) << "records keep their bytes";
    Vector4f st;
    ASSERT_TRUE(store.GetTextureScaleOffset(record, st));
    EXPECT_EQ(st.x, 2.0f);
    EXPECT_EQ(st.w, 0.25f);
    Vector4f texel;
    ASSERT_TRUE(store.GetTextureCompanion(record, kTextureCompanionTexelSize, texel));
    EXPECT_EQ(texel.z, 1.0f) << "an unbound texture's texel size is (1, 1, 1, 1)";

    // Bit 1 appends without searching; only that bit counts for matrices and buffers.
    const int count = store.GetPropertyCount();
    store.SetBuffer(ID("_ShiftBuf"), 78u, 0);
    EXPECT_EQ(store.GetPropertyCount(), count);
    EXPECT_EQ(store.GetBufferAt(bufferBefore + 1), 78u);
}

TEST(ShaderPropertyStoreValuesTest, ArraysAreCutKeptOrTrimmedAsTheyWereMade)
{
    ShaderPropertyStore store(kMemMaterial);
    std::vector<float> values(1024);
    for (int i = 0; i < 1024; ++i)
        values[i] = static_cast<float>(i + 1);
    struct Step
    {
        const char* name;
        int count;
        int expectedElements;
        const char* warning; // null = none
    };
    {
        LogCapture log;
        const int index = store.SetArray(ID("_Huge"), kShaderPropFloat, values.data(), 1024);
        ASSERT_GE(index, 0);
        EXPECT_EQ(store.GetElementCountAt(index), 1023);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Property (_Huge) exceeds maximum allowed array size (1024). Cap to (1023).");
        EXPECT_EQ(log.Entries()[0].mode & kLogModeWarning, kLogModeWarning);
    }

    const int five = store.SetArray(ID("_Five"), kShaderPropFloat, values.data(), 5);
    ASSERT_GE(five, 0);
    std::vector<float> tens(10, -1.0f);
    {
        LogCapture log;
        EXPECT_EQ(store.SetArray(ID("_Five"), kShaderPropFloat, tens.data(), 10), five);
        EXPECT_EQ(Messages(log), std::vector<std::string>{
                                     "Property (_Five) exceeds previous array size (10 vs 5). Cap to previous size."});
    }
    EXPECT_EQ(store.GetElementCountAt(five), 5) << "an array never grows";
    const std::vector<float> threes = {7, 8, 9};
    EXPECT_EQ(store.SetArray(ID("_Five"), kShaderPropFloat, threes.data(), 3), five);
    float stored[5];
    std::memcpy(stored, store.GetValuesAt(five), sizeof(stored));
    EXPECT_EQ(stored[0], 7.0f);
    EXPECT_EQ(stored[2], 9.0f);
    EXPECT_EQ(stored[3], -1.0f) << "elements past the count keep their values";
    EXPECT_EQ(stored[4], -1.0f);

    // Null values write zeroes; count 0 changes nothing.
    EXPECT_EQ(store.SetArray(ID("_Five"), kShaderPropFloat, nullptr, 2), five);
    std::memcpy(stored, store.GetValuesAt(five), sizeof(stored));
    EXPECT_EQ(stored[1], 0.0f);
    EXPECT_EQ(stored[2], 9.0f);
    const int before = store.GetPropertyCount();
    EXPECT_EQ(store.SetArray(ID("_None"), kShaderPropVector, values.data(), 0), -1);
    EXPECT_EQ(store.GetPropertyCount(), before);

    // Vector and matrix arrays; AddArrayIfMissing leaves an existing id alone whatever its size.
    const Vector4f vectors[2] = {Vector4f(1, 2, 3, 4), Vector4f(5, 6, 7, 8)};
    const int vectorArray = store.SetArray(ID("_Vectors"), kShaderPropVector, vectors, 2);
    EXPECT_EQ(store.GetRawVectorAt(vectorArray).w, 4.0f);
    EXPECT_EQ(store.AddArrayIfMissing(ID("_Vectors"), kShaderPropVector, 50), vectorArray);
    EXPECT_EQ(store.GetElementCountAt(vectorArray), 2);
    {
        LogCapture log;
        const int reserved = store.AddArrayIfMissing(ID("_Reserved"), kShaderPropMatrix, 2000);
        ASSERT_GE(reserved, 0);
        EXPECT_EQ(store.GetElementCountAt(reserved), 1023);
        EXPECT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(store.GetMatrixAt(reserved, 1022)[15], 0.0f) << "reserved arrays start zeroed";
    }
    EXPECT_EQ(store.AddArrayIfMissing(ID("_Nothing"), kShaderPropFloat, 0), -1);
    EXPECT_EQ(store.SetArray(ID("_NotArray"), kShaderPropTexture, values.data(), 1), -1);
}

TEST(ShaderPropertyStoreValuesTest, ColoursAreKeptLinearInLinearSpaceAndTheBitSticks)
{
    {
        ScopedColorSpace linear(1);
        ShaderPropertyStore store(kMemMaterial);
        const int colour = store.SetVector(ID("_Tint"), Vector4f(0.5f, 1.0f, 2.0f, 0.5f), kShaderPropFlagColor);
        const Vector4f raw = store.GetRawVectorAt(colour);
        EXPECT_FLOAT_EQ(raw.x, GammaToLinearSpace(0.5f));
        EXPECT_EQ(raw.y, 1.0f);
        EXPECT_FLOAT_EQ(raw.z, GammaToLinearSpace(2.0f));
        EXPECT_EQ(raw.w, 0.5f) << "alpha is never converted";
        EXPECT_NEAR(store.GetVectorAt(colour).x, 0.5f, 1e-6f);

        // A later write without the flag still converts.
        store.SetVector(ID("_Tint"), Vector4f(0.25f, 0, 0, 1), 0);
        EXPECT_FLOAT_EQ(store.GetRawVectorAt(colour).x, GammaToLinearSpace(0.25f));
        const int number = store.SetFloat(ID("_Level"), kShaderPropFlagColor, 0.5f);
        store.SetFloat(ID("_Level"), 0, 0.75f);
        EXPECT_FLOAT_EQ(store.GetRawFloatAt(number), GammaToLinearSpace(0.75f));

        // A component starts from the converted default and converts its own value.
        const int part = store.SetVectorComponent(ID("_Part"), 1, Vector4f(0.5f, 0.5f, 0.5f, 0.5f),
                                                  kShaderPropFlagColor, 0.25f);
        const Vector4f partRaw = store.GetRawVectorAt(part);
        EXPECT_FLOAT_EQ(partRaw.x, GammaToLinearSpace(0.5f));
        EXPECT_FLOAT_EQ(partRaw.y, GammaToLinearSpace(0.25f));
        EXPECT_EQ(partRaw.w, 0.5f);
        store.SetVectorComponent(ID("_Part"), 3, Vector4f(), 0, 0.75f);
        EXPECT_EQ(store.GetRawVectorAt(part).w, 0.75f);
        EXPECT_FLOAT_EQ(store.GetRawVectorAt(part).y, GammaToLinearSpace(0.25f));
    }
    {
        ScopedColorSpace gamma(0);
        ShaderPropertyStore store(kMemMaterial);
        const int colour = store.SetVector(ID("_Tint"), Vector4f(0.5f, 1, 2, 0.5f), kShaderPropFlagColor);
        EXPECT_TRUE(store.IsColorAt(colour));
        EXPECT_EQ(store.GetRawVectorAt(colour).x, 0.5f) << "gamma space stores colours as given";
        EXPECT_EQ(store.GetVectorAt(colour).x, 0.5f);
    }
}

TEST(ShaderPropertyStoreValuesTest, TextureBindingsWriteTheirCompanionsAndCheckDimensions)
{
    ShaderPropertyStore store(kMemMaterial);
    // A bare name makes a record and, on the same call, its three companions.
    store.SetTextureByID(ID("_Bare"), nullptr);
    const int bare = store.FindTextureRecord(ID("_Bare"));
    ASSERT_GE(bare, 0);
    for (const char* suffix : {"_Bare_ST", "_Bare_TexelSize", "_Bare_HDR"})
    {
        const int index = store.Find(ID(suffix), kShaderPropVector);
        ASSERT_GE(index, 0) << suffix;
        EXPECT_TRUE(store.IsCompanionAt(index)) << suffix;
    }
    Vector4f hdr;
    ASSERT_TRUE(store.GetTextureCompanion(bare, kTextureCompanionHDR, hdr));
    EXPECT_EQ(hdr.x, 1.0f);
    EXPECT_EQ(hdr.z, 0.0f);

    // A 2-D property takes a cube map with an error and keeps the binding.
    const int declared = store.AddTexturePropertyFromDefault(FastTexturePropertyName(ID("_Flat")), -1, 2);
    {
        LogCapture log;
        store.SetTextureID(ID("_Flat"), 91, 4, 0);
        EXPECT_EQ(Messages(log), std::vector<std::string>{"Error assigning cubemap texture to 2D texture property "
                                                          "'_Flat': Dimensions must match"});
        EXPECT_EQ(store.GetTextureRecord(declared).textureID, 91);
        EXPECT_EQ(store.GetTextureRecord(declared).dimension, 4);
    }
    {
        LogCapture log;
        store.SetTextureID(ID("_Flat"), 0, 0, 0);       // unbinding never complains
        store.SetTextureID(ID("_Any"), 92, 3, 0);       // "any" takes everything
        store.SetTextureWithExplicitSize(FastTexturePropertyName(ID("_Flat")), 93, 64, 32, 1.0f / 64, 1.0f / 32);
        EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;
    }
    Vector4f texel;
    ASSERT_TRUE(store.GetTextureCompanion(declared, kTextureCompanionTexelSize, texel));
    EXPECT_EQ(texel.z, 64.0f);
    EXPECT_EQ(texel.w, 32.0f);
    EXPECT_EQ(store.GetTextureRecord(store.FindTextureRecord(ID("_Any"))).scaleOffsetIndex, -1)
        << "binding by device id makes no companions";

    // A render path's binding.
    TextureBindingValues binding;
    binding.textureID = 95;
    binding.dimension = 2;
    binding.texelSize = Vector4f(0.5f, 0.25f, 2, 4);
    binding.hdrDecode = Vector4f(5, 1, 0, 1);
    store.SetTextureFromBinding(FastTexturePropertyName(ID("_Bound")), &binding);
    const int bound = store.FindTextureRecord(ID("_Bound"));
    ASSERT_TRUE(store.GetTextureCompanion(bound, kTextureCompanionHDR, hdr));
    EXPECT_EQ(hdr.x, 5.0f);
    store.SetTextureFromBinding(FastTexturePropertyName(ID("_Bound")), nullptr);
    EXPECT_EQ(store.GetTextureRecord(bound).textureID, 0);
    ASSERT_TRUE(store.GetTextureCompanion(bound, kTextureCompanionTexelSize, texel));
    EXPECT_EQ(texel.x, 1.0f);

    // Scale and offset: near 1 and near 0 are stored exactly, other values unchanged.
    const FastTexturePropertyName flat(ID("_Flat"));
    store.SetTextureScaleOffset(declared, flat, 1.0000005f, 1.0f, 1e-7f, 0.5f);
    Vector4f st;
    ASSERT_TRUE(store.GetTextureScaleOffset(declared, st));
    EXPECT_EQ(st.x, 1.0f);
    EXPECT_EQ(st.z, 1e-7f) << "only both offsets near 0 snap";
    store.SetTextureScaleOffsetComponent(flat, 3, 0.75f);
    ASSERT_TRUE(store.GetTextureScaleOffset(declared, st));
    EXPECT_EQ(st.w, 0.75f);
    EXPECT_EQ(st.z, 1e-7f);
}

TEST(ShaderPropertyStoreValuesTest, CopiedRecordsNeverKeepAnotherStoresCompanionIndices)
{
    ShaderPropertyStore source(kMemMaterial);
    source.SetVector(ID("_V1"), Vector4f(1, 1, 1, 1), 0);
    source.SetVector(ID("_V2"), Vector4f(2, 2, 2, 2), 0);
    const int record = source.AddTextureProperty(FastTexturePropertyName(ID("_Copied")));
    source.SetTextureScaleOffset(record, FastTexturePropertyName(ID("_Copied")), 3, 3, 0.5f, 0.5f);
    source.SetTextureID(ID("_Copied"), 12, 2, 0);

    ShaderPropertyStore target(kMemMaterial);
    target.CopyTexturePropertyFrom(ID("_Copied"), source);
    const int copied = target.FindTextureRecord(ID("_Copied"));
    ASSERT_GE(copied, 0);
    EXPECT_EQ(target.GetTextureRecord(copied).textureID, 12);
    Vector4f st;
    ASSERT_TRUE(target.GetTextureScaleOffset(copied, st));
    EXPECT_EQ(st.x, 3.0f) << "the companion came by name";
    EXPECT_TRUE(target.IsCompanionAt(target.Find(ID("_Copied_ST"), kShaderPropVector)));

    // A source without the texture changes nothing.
    const int count = target.GetPropertyCount();
    target.CopyTexturePropertyFrom(ID("_NotThere"), source);
    EXPECT_EQ(target.GetPropertyCount(), count);

    // A record taken from the source names vectors 2-4 there; the target has other vectors at
    // those places, or none, so the indices are dropped and found again by name.
    ShaderPropertyStore other(kMemMaterial);
    other.SetVector(ID("_Unrelated"), Vector4f(9, 9, 9, 9), 0);
    other.SetTextureRecord(ID("_Copied"), source.GetTextureRecord(record));
    const TexturePropertyRecord written = other.GetTextureRecord(other.FindTextureRecord(ID("_Copied")));
    EXPECT_EQ(written.textureID, 12);
    const int unrelated = other.Find(ID("_Unrelated"), kShaderPropVector);
    for (int index : {written.scaleOffsetIndex, written.texelSizeIndex, written.hdrIndex})
        EXPECT_TRUE(index == -1 || other.GetNameAt(other.GetGroupBegin(kShaderPropVector) + index) != ID("_Unrelated"))
            << index;
    other.SetTextureScaleOffset(other.FindTextureRecord(ID("_Copied")), FastTexturePropertyName(ID("_Copied")), 4,
                                4, 0, 0);
    EXPECT_EQ(other.GetRawVectorAt(unrelated).x, 9.0f) << "the unrelated vector is untouched";
}

TEST(ShaderPropertyStoreValuesTest, LerpBlendsFloatsAndVectorsAndColoursInGamma)
{
    ScopedColorSpace linear(1);
    ShaderPropertyStore from(kMemMaterial), to(kMemMaterial), into(kMemMaterial);
    from.SetFloat(ID("_LerpF"), 0, 2.0f);
    to.SetFloat(ID("_LerpF"), 0, 4.0f);
    from.SetFloat(ID("_LerpMissing"), 0, 8.0f);
    from.SetVector(ID("_LerpC"), Vector4f(0.2f, 0.4f, 0.6f, 0.0f), kShaderPropFlagColor);
    to.SetVector(ID("_LerpC"), Vector4f(0.6f, 0.8f, 1.0f, 1.0f), kShaderPropFlagColor);
    Matrix4x4f m;
    m.SetIdentity();
    from.SetMatrix(ID("_LerpM"), m, 0);
    into.LerpFloatsAndVectors(from, to, 0.25f);
    EXPECT_EQ(into.GetRawFloatAt(into.Find(ID("_LerpF"), kShaderPropFloat)), 2.5f);
    EXPECT_EQ(into.GetRawFloatAt(into.Find(ID("_LerpMissing"), kShaderPropFloat)), 6.0f);
    const int colour = into.Find(ID("_LerpC"), kShaderPropVector);
    ASSERT_GE(colour, 0);
    EXPECT_TRUE(into.IsColorAt(colour));
    // The blend of the stored (linear) values lands unchanged in the stored bytes.
    const float expected = GammaToLinearSpace(0.2f) * 0.75f + GammaToLinearSpace(0.6f) * 0.25f;
    EXPECT_NEAR(into.GetRawVectorAt(colour).x, expected, 1e-6f);
    EXPECT_EQ(into.GetRawVectorAt(colour).w, 0.25f);
    EXPECT_EQ(into.Find(ID("_LerpM"), kShaderPropMatrix), -1) << "matrices are not blended";
}

TEST(ShaderPropertyStoreValuesTest, HashesFollowTheLayoutAndTheValues)
{
    ShaderPropertyStore empty(kMemMaterial);
    EXPECT_EQ(empty.ComputeHash(), 0u);
    EXPECT_EQ(empty.GetLayoutHash(), 0u);

    auto build = [](ShaderPropertyStore& store)
    {
        store.SetFloat(ID("_HashF"), 0, 1.0f);
        store.SetVector(ID("_HashV"), Vector4f(1, 2, 3, 4), kShaderPropFlagColor);
        store.AddTextureProperty(FastTexturePropertyName(ID("_HashT")));
    };
    ShaderPropertyStore a(kMemMaterial), b(kMemShader);
    build(a);
    build(b);
    EXPECT_EQ(a.ComputeHash(), b.ComputeHash()) << "equal stores hash equal whatever their labels";
    EXPECT_NE(a.GetFullHash(), 0u);
    EXPECT_NE(a.GetLayoutHash(), a.GetFullHash());
    const std::uint32_t full = a.GetFullHash();
    const std::uint32_t layout = a.GetLayoutHash();

    // Hashes are stored, not kept current.
    b.SetFloat(ID("_HashF"), 0, 2.0f);
    EXPECT_EQ(b.GetFullHash(), full);
    EXPECT_NE(b.ComputeHash(), full) << "a value changes the full hash";
    EXPECT_EQ(b.GetLayoutHash(), layout) << "but not the layout hash";
    b.SetFloat(ID("_HashF"), 0, 1.0f);
    EXPECT_EQ(b.ComputeHash(), full);
    b.SetFloat(ID("_HashExtra"), 0, 0.0f);
    b.ComputeHash();
    EXPECT_NE(b.GetLayoutHash(), layout) << "a property changes the layout hash";

    // Copies carry the hashes; Clear zeroes them.
    ShaderPropertyStore copy(kMemMaterial, a);
    EXPECT_EQ(copy.GetFullHash(), full);
    ShaderPropertyStore assigned(kMemMaterial);
    assigned.CopyFrom(a);
    EXPECT_EQ(assigned.GetLayoutHash(), layout);
    assigned.Clear(true);
    EXPECT_EQ(assigned.GetFullHash(), 0u);
}

std::vector<std::uint8_t> Flatten(const ShaderPropertyStore& store)
{
    std::vector<std::uint8_t> block(store.GetSerializedSize());
    store.SerializeTo(block.data());
    return block;
}

TEST(ShaderPropertyStoreValuesTest, FlatFormRoundTripsAndAViewCopiesBeforeWriting)
{
    ShaderPropertyStore store(kMemMaterial);
    store.SetFloat(ID("_FlatF"), 0, 0.5f);
    store.SetVector(ID("_FlatV"), Vector4f(1, 2, 3, 4), kShaderPropFlagColor);
    const float array[3] = {1, 2, 3};
    store.SetArray(ID("_FlatArray"), kShaderPropFloat, array, 3);
    store.SetTextureID(ID("_FlatT"), 44, 2, 0);
    store.SetBuffer(ID("_FlatB"), 5u, 0);
    store.ComputeHash();
    std::vector<std::uint8_t> block = Flatten(store);
    EXPECT_EQ(block.size(), 32u + 8u * store.GetPropertyCount() + (4 + 16 + 12 + 32 + 4));

    ShaderPropertyStore view(kMemMaterial);
    ASSERT_TRUE(view.DeserializeInPlace(block.data(), block.size()));
    EXPECT_EQ(view.GetPropertyCount(), store.GetPropertyCount());
    EXPECT_EQ(view.GetFullHash(), store.GetFullHash());
    EXPECT_EQ(view.GetLayoutHash(), store.GetLayoutHash());
    for (int k = 0; k <= kShaderPropKindCount - 1; ++k)
        EXPECT_EQ(view.GetGroupEnd(static_cast<ShaderPropertyKind>(k)),
                  store.GetGroupEnd(static_cast<ShaderPropertyKind>(k)));
    EXPECT_EQ(view.GetRawFloatAt(view.Find(ID("_FlatF"), kShaderPropFloat)), 0.5f);
    EXPECT_TRUE(view.IsColorAt(view.Find(ID("_FlatV"), kShaderPropVector)));
    EXPECT_EQ(view.GetTextureRecord(view.FindTextureRecord(ID("_FlatT"))).textureID, 44);
    EXPECT_EQ(view.GetBufferAt(view.Find(ID("_FlatB"), kShaderPropBuffer)), 5u);
    EXPECT_EQ(view.ComputeHash(), store.GetFullHash()) << "the view hashes as the original";

    // Writing a view copies its arrays: the block stays as it was.
    const std::vector<std::uint8_t> before = block;
    view.SetFloat(ID("_FlatF"), 0, 9.0f);
    view.SetFloat(ID("_FlatNew"), 0, 1.0f);
    ShaderPropertyStore second(kMemMaterial);
    ASSERT_TRUE(second.DeserializeInPlace(block.data(), block.size()));
    second.SetVectorComponent(ID("_FlatV"), 1, Vector4f(), 0, 7.0f);
    second.SetTextureScaleOffset(second.FindTextureRecord(ID("_FlatT")), FastTexturePropertyName(ID("_FlatT")), 2, 2,
                                 0, 0);
    EXPECT_EQ(second.GetRawVectorAt(second.Find(ID("_FlatV"), kShaderPropVector)).y, 7.0f);
    EXPECT_EQ(block, before);
    EXPECT_EQ(view.GetRawFloatAt(view.Find(ID("_FlatF"), kShaderPropFloat)), 9.0f);

    // An empty store is a 32-byte block.
    ShaderPropertyStore empty(kMemMaterial);
    std::vector<std::uint8_t> emptyBlock = Flatten(empty);
    EXPECT_EQ(emptyBlock.size(), 32u);
    ASSERT_TRUE(view.DeserializeInPlace(emptyBlock.data(), emptyBlock.size()));
    EXPECT_TRUE(view.IsEmpty());
}

TEST(ShaderPropertyStoreValuesTest, FlatFormThatDisagreesWithItselfIsRefused)
{
    ShaderPropertyStore store(kMemMaterial);
    store.SetFloat(ID("_BadF"), 0, 0.5f);
    store.SetVector(ID("_BadV"), Vector4f(1, 2, 3, 4), 0);
    const std::vector<std::uint8_t> good = Flatten(store);
    const std::size_t descriptorsAt = 24 + 4 * 2;

    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> block;
    };
    std::vector<Case> cases;
    cases.push_back({"shorter than a header", std::vector<std::uint8_t>(good.begin(), good.begin() + 31)});
    cases.push_back({"count past the end", std::vector<std::uint8_t>(good.begin(), good.begin() + 40)});
    {
        std::vector<std::uint8_t> bounds = good;
        const int outOfOrder[6] = {0, 2, 1, 2, 2, 2};
        std::memcpy(bounds.data(), outOfOrder, sizeof(outOfOrder));
        cases.push_back({"bounds out of order", bounds});
        const int notAtZero[6] = {1, 1, 2, 2, 2, 2};
        std::memcpy(bounds.data(), notAtZero, sizeof(notAtZero));
        cases.push_back({"first bound not 0", bounds});
        const int negative[6] = {0, -5, -5, -5, -5, -5};
        std::memcpy(bounds.data(), negative, sizeof(negative));
        cases.push_back({"negative bounds", bounds});
    }
    {
        std::vector<std::uint8_t> past = good;
        const std::uint32_t descriptor = 16u | (1u << 20); // the vector would end at byte 32 of 20
        std::memcpy(past.data() + descriptorsAt + 4, &descriptor, 4);
        cases.push_back({"descriptor past the data", past});
        const std::uint32_t hugeCount = 0u | (1023u << 20);
        std::memcpy(past.data() + descriptorsAt, &hugeCount, 4);
        cases.push_back({"element count past the data", past});
        const std::uint32_t none = 0;
        std::memcpy(past.data() + descriptorsAt, &none, 4);
        cases.push_back({"no elements", past});
    }
    for (Case& c : cases)
    {
        ShaderPropertyStore view(kMemMaterial);
        view.SetFloat(ID("_Previous"), 0, 1.0f);
        LogCapture log;
        EXPECT_FALSE(view.DeserializeInPlace(c.block.data(), c.block.size())) << c.what;
        EXPECT_TRUE(view.IsEmpty()) << c.what;
        ASSERT_EQ(log.Entries().size(), 1u) << c.what;
        EXPECT_EQ(log.Entries()[0].message.rfind("Shader property block refused: ", 0), 0u) << c.what;
    }
    ShaderPropertyStore view(kMemMaterial);
    EXPECT_TRUE(view.DeserializeInPlace(good.data(), good.size())) << "the unchanged block still reads";
}
} // namespace
