// Custom render textures: the defaults, the side effects of each setting, the zone spaces, the
// stored form (with counts bounded by the bytes left), and the zone arrays with their batches and
// the wrapped copies of zones crossing an edge.

#include <cmath>
#include <limits>

#include "Runtime/BaseClasses/Tests/ObjectStreamTestSupport.h"
#include "Runtime/Graphics/Tests/CustomRenderTextureTestFixture.h"

namespace
{
bool Scheduled(const dynamic_array<CustomRenderTexture*>& list, const CustomRenderTexture* texture)
{
    return std::find(list.begin(), list.end(), texture) != list.end();
}

UpdateZoneInfo Zone(float x, float y, float sizeX, float sizeY, int pass = -1, bool needSwap = false)
{
    UpdateZoneInfo zone;
    zone.updateZoneCenter = Vector3f(x, y, 0.5f);
    zone.updateZoneSize = Vector3f(sizeX, sizeY, 1.0f);
    zone.passIndex = pass;
    zone.needSwap = needSwap;
    return zone;
}

TEST_F(CustomRenderTextureTest, ANewTextureHasTheDefaultSettingsAndNoDepthBuffer)
{
    CustomRenderTexture* texture = MakeTexture();
    EXPECT_EQ(texture->GetUpdateMode(), kCustomRenderTextureOnce);
    EXPECT_EQ(texture->GetInitializationMode(), kCustomRenderTextureOnRequest);
    EXPECT_TRUE(texture->GetInitColor() == ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(texture->GetCubemapFaceMask(), 0xFFFFFFFFu);
    EXPECT_EQ(texture->GetUpdatePeriod(), 0.0f);
    EXPECT_TRUE(texture->GetUpdateZones().empty());
    EXPECT_TRUE(texture->AreZonesDirty());
    EXPECT_EQ(texture->GetDescriptor().depthFormat, kRTDepthNone);
    EXPECT_TRUE(Manager().IsRegistered(*texture));
    // Once: one update queued; OnRequest initialisation: none.
    EXPECT_TRUE(Scheduled(Manager().GetPendingUpdates(), texture));
    EXPECT_FALSE(Scheduled(Manager().GetPendingInitializations(), texture));
}

TEST_F(CustomRenderTextureTest, AValidInitialisationMaterialClearsTheTextureAndTheColour)
{
    CustomRenderTexture* texture = MakeTexture();
    CustomRenderTexture* source = MakeTexture();
    texture->SetInitTexture(source->GetInstanceID());
    texture->SetInitColor(ColorRGBAf(0.5f, 0.0f, 0.0f, 1.0f));
    Material* material = MakeMaterial();
    texture->SetInitMaterial(material->GetInstanceID());
    EXPECT_EQ(texture->GetInitMaterialID(), material->GetInstanceID());
    EXPECT_EQ(texture->GetInitTextureID(), 0);
    EXPECT_TRUE(texture->GetInitColor() == ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));

    // A reference that resolves to nothing is stored and changes nothing else.
    texture->SetInitTexture(source->GetInstanceID());
    EXPECT_EQ(texture->GetInitMaterialID(), material->GetInstanceID()) << "a texture leaves the material";
    texture->SetInitMaterial(987654);
    EXPECT_EQ(texture->GetInitMaterialID(), 987654);
    EXPECT_EQ(texture->GetInitTextureID(), source->GetInstanceID());
}

TEST_F(CustomRenderTextureTest, APassTheMaterialLacksIsRefusedWithAWarningAndPassZero)
{
    CustomRenderTexture* texture = MakeTexture();
    texture->SetName("Ripples");
    texture->SetShaderPass(5);
    EXPECT_EQ(texture->GetShaderPass(), 5u) << "without a material any pass is taken";
    Material* material = MakeMaterial(2);
    material->SetName("Water");
    texture->SetMaterial(material->GetInstanceID());
    LogCapture log;
    texture->SetShaderPass(7);
    EXPECT_EQ(texture->GetShaderPass(), 0u);
    EXPECT_TRUE(shadertest::Heard(log, "Trying to set a non existing pass 7 on material Water for Custom Texture "
                                       "Ripples. Setting pass to 0 instead."));
    texture->SetShaderPass(1);
    EXPECT_EQ(texture->GetShaderPass(), 1u);
}

TEST_F(CustomRenderTextureTest, SettingsRescheduleOnlyWhenTheyChange)
{
    CustomRenderTexture* texture = MakeTexture();
    Frame(); // processes and empties the pending lists
    ASSERT_TRUE(Manager().GetPendingUpdates().empty());
    texture->SetUpdateMode(kCustomRenderTextureOnce);
    texture->SetInitColor(texture->GetInitColor());
    texture->SetCubemapFaceMask(texture->GetCubemapFaceMask());
    EXPECT_TRUE(Manager().GetPendingUpdates().empty()) << "unchanged values reschedule nothing";

    texture->SetUpdateMode(kCustomRenderTextureEveryFrame);
    EXPECT_TRUE(Scheduled(Manager().GetEveryFrameUpdates(), texture));
    texture->SetUpdateMode(kCustomRenderTextureOnce);
    EXPECT_FALSE(Scheduled(Manager().GetEveryFrameUpdates(), texture));
    EXPECT_EQ(Manager().GetPendingUpdates().size(), 1u) << "back to Once queues exactly one update";
    texture->SetInitializationMode(kCustomRenderTextureOnce);
    EXPECT_TRUE(Scheduled(Manager().GetPendingInitializations(), texture));
}

TEST_F(CustomRenderTextureTest, ZonesConvertBetweenNormalizedAndPixelSpace)
{
    CustomRenderTexture* texture = MakeTexture(256, 128);
    const UpdateZoneInfo zone;
    texture->SetUpdateZones(&zone, 1);
    texture->SetUpdateZoneSpace(kCustomRenderTexturePixelSpace);
    const UpdateZoneInfo& pixels = texture->GetUpdateZones()[0];
    EXPECT_EQ(pixels.updateZoneCenter.x, 128.0f);
    EXPECT_EQ(pixels.updateZoneCenter.y, 64.0f);
    EXPECT_EQ(pixels.updateZoneCenter.z, 0.5f);
    EXPECT_EQ(pixels.updateZoneSize.x, 256.0f);
    EXPECT_EQ(pixels.updateZoneSize.y, 128.0f);
    EXPECT_EQ(texture->GetCurrentUpdateZoneSpace(), kCustomRenderTexturePixelSpace);
    texture->SetUpdateZoneSpace(kCustomRenderTextureNormalizedSpace);
    const UpdateZoneInfo& back = texture->GetUpdateZones()[0];
    EXPECT_FLOAT_EQ(back.updateZoneCenter.x, 0.5f);
    EXPECT_FLOAT_EQ(back.updateZoneSize.y, 1.0f);
}

TEST_F(CustomRenderTextureTest, TheStoredFormReadsBackAndIsSanitisedOnLoad)
{
    CustomRenderTexture* texture = MakeTexture(32, 16);
    texture->SetName("crt");
    texture->SetInitColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    texture->SetUpdateMode(kCustomRenderTextureEveryFrame);
    texture->SetUpdatePeriod(0.5f);
    texture->SetCubemapFaceMask(5);
    texture->SetDoubleBuffered(true);
    texture->SetWrapUpdateZones(true);
    const UpdateZoneInfo zones[2] = {Zone(0.25f, 0.75f, 0.5f, 0.25f, 1, true), Zone(0.5f, 0.5f, 1.0f, 1.0f)};
    texture->SetUpdateZones(zones, 2);
    const TestBytes bytes = WriteObjectStream(*texture);

    CustomRenderTexture* read = MakeTexture();
    const TestReadResult result = ReadObjectStream<StreamReadTransfer>(*read, bytes);
    EXPECT_EQ(result.consumed, bytes.size());
    EXPECT_TRUE(read->GetInitColor() == ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(read->GetUpdateMode(), kCustomRenderTextureEveryFrame);
    EXPECT_EQ(read->GetUpdatePeriod(), 0.5f);
    EXPECT_EQ(read->GetCubemapFaceMask(), 5u);
    EXPECT_TRUE(read->GetDoubleBuffered());
    EXPECT_TRUE(read->GetWrapUpdateZones());
    ASSERT_EQ(read->GetUpdateZones().size(), 2u);
    EXPECT_EQ(read->GetUpdateZones()[0].passIndex, 1);
    EXPECT_TRUE(read->GetUpdateZones()[0].needSwap);
    EXPECT_EQ(read->GetUpdateZones()[0].updateZoneSize.y, 0.25f);
    EXPECT_EQ(read->GetDescriptor().width, 32);

    // The bytes after the name: the render texture's fields with depth format 0 at offset 12.
    TestBytes altered = bytes;
    const size_t depthFormatAt = 8 + 12; // "crt" string: length and 4 bytes
    altered[depthFormatAt] = 2;
    // m_UpdatePeriod, negative: followed by the pass, the face mask and the two aligned switches.
    const float negative = -3.0f;
    std::memcpy(altered.data() + altered.size() - 20, &negative, sizeof(float));
    CustomRenderTexture* loaded = MakeTexture();
    ReadObjectStream<StreamReadTransfer>(*loaded, altered);
    EXPECT_EQ(loaded->GetUpdatePeriod(), -3.0f);
    loaded->AwakeFromLoad(0);
    loaded->CheckConsistency();
    EXPECT_EQ(loaded->GetDescriptor().depthFormat, kRTDepthNone);
    EXPECT_EQ(loaded->GetUpdatePeriod(), 0.0f);
}

TEST_F(CustomRenderTextureTest, AZoneCountBeyondTheBytesLeftIsRefusedBeforeSizing)
{
    CustomRenderTexture* texture = MakeTexture(32, 16);
    texture->SetName("crt");
    const UpdateZoneInfo zone;
    texture->SetUpdateZones(&zone, 1);
    TestBytes bytes = WriteObjectStream(*texture);
    // The zone count follows m_CurrentUpdateZoneSpace; find it as the one stored 1 followed by the zone.
    const std::int32_t one = 1;
    const float half = 0.5f;
    size_t countAt = 0;
    for (size_t i = 0; i + 8 <= bytes.size(); i += 4)
    {
        if (std::memcmp(bytes.data() + i, &one, 4) == 0 && std::memcmp(bytes.data() + i + 4, &half, 4) == 0)
            countAt = i;
    }
    ASSERT_NE(countAt, 0u);
    // 2 zones need 72 bytes: only one zone and the tail remain.
    const std::int32_t tooMany = 2;
    std::memcpy(bytes.data() + countAt, &tooMany, 4);
    CustomRenderTexture* read = MakeTexture();
    const TestReadResult result = ReadObjectStream<StreamReadTransfer>(*read, bytes);
    EXPECT_TRUE(result.outOfBounds);
    EXPECT_TRUE(read->GetUpdateZones().empty());
    const std::int32_t huge = 0x7FFFFFFF;
    std::memcpy(bytes.data() + countAt, &huge, 4);
    CustomRenderTexture* again = MakeTexture();
    EXPECT_TRUE(ReadObjectStream<StreamReadTransfer>(*again, bytes).outOfBounds);
    EXPECT_TRUE(again->GetUpdateZones().empty());
}

struct BatchCase
{
    const char* name;
    std::vector<UpdateZoneInfo> zones;
    std::uint32_t shaderPass;
    std::vector<int> counts; // zones per batch
};

TEST_F(CustomRenderTextureTest, ZonesBatchByPassSwapAndTheBatchLimit)
{
    std::vector<UpdateZoneInfo> forty(40, Zone(0.5f, 0.5f, 0.1f, 0.1f, 0));
    std::vector<UpdateZoneInfo> alternating;
    for (int i = 0; i < 4; ++i)
        alternating.push_back(Zone(0.5f, 0.5f, 0.1f, 0.1f, i % 2));
    const BatchCase cases[] = {
        {"40 zones of one pass", forty, 0, {16, 16, 8}},
        {"alternating passes", alternating, 0, {1, 1, 1, 1}},
        {"default pass and the shader pass share",
         {Zone(0.5f, 0.5f, 0.1f, 0.1f, -1), Zone(0.5f, 0.5f, 0.1f, 0.1f, 1), Zone(0.5f, 0.5f, 0.1f, 0.1f, -1)},
         1,
         {3}},
        {"a swap opens a batch",
         {Zone(0.5f, 0.5f, 0.1f, 0.1f, 0), Zone(0.5f, 0.5f, 0.1f, 0.1f, 0, true), Zone(0.5f, 0.5f, 0.1f, 0.1f, 0)},
         0,
         {1, 2}},
    };
    Material* material = MakeMaterial(2);
    for (const BatchCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        CustomRenderTexture* texture = MakeTexture();
        texture->SetMaterial(material->GetInstanceID());
        texture->SetShaderPass(test.shaderPass);
        texture->SetUpdateZones(test.zones.data(), static_cast<int>(test.zones.size()));
        texture->RebuildZoneArrays();
        std::vector<int> counts;
        for (const ZoneBatch& batch : texture->GetZoneBatches())
            counts.push_back(batch.count);
        EXPECT_EQ(counts, test.counts);
        EXPECT_EQ(texture->GetZoneCenters().size(), test.zones.size());
        EXPECT_EQ(texture->GetZonePrimitiveIDs().back(), static_cast<int>(test.zones.size()) - 1);
        EXPECT_FALSE(texture->AreZonesDirty());
    }
}

TEST_F(CustomRenderTextureTest, WithoutZonesOneZoneCoversTheTexture)
{
    CustomRenderTexture* texture = MakeTexture(256, 128, kTexDim3D, 8);
    texture->RebuildZoneArrays();
    ASSERT_EQ(texture->GetZoneBatches().size(), 1u);
    EXPECT_EQ(texture->GetZoneBatches()[0].count, 1);
    EXPECT_EQ(texture->GetZoneBatches()[0].pass, -1);
    EXPECT_EQ(texture->GetZoneCenters()[0].x, 0.5f);
    EXPECT_EQ(texture->GetZonePrimitiveIDs()[0], 0);
    texture->SetUpdateZoneSpace(kCustomRenderTexturePixelSpace);
    texture->RebuildZoneArrays();
    EXPECT_EQ(texture->GetZoneCenters()[0].x, 128.0f);
    EXPECT_EQ(texture->GetZoneCenters()[0].z, 4.0f);
    EXPECT_EQ(texture->GetZoneSizesAndRotations()[0].y, 128.0f);
}

struct WrapCase
{
    const char* name;
    UpdateZoneInfo zone;
    int space;
    std::vector<std::pair<float, float>> centers; // the zone, then its copies
};

TEST_F(CustomRenderTextureTest, ZonesCrossingAnEdgeOfAWrappingTextureAreRepeatedOpposite)
{
    const WrapCase cases[] = {
        {"right edge", Zone(0.95f, 0.5f, 0.2f, 0.2f), kCustomRenderTextureNormalizedSpace, {{0.95f, 0.5f}, {-0.05f, 0.5f}}},
        {"top-left corner",
         Zone(0.02f, 0.98f, 0.1f, 0.1f),
         kCustomRenderTextureNormalizedSpace,
         {{0.02f, 0.98f}, {1.02f, 0.98f}, {0.02f, -0.02f}, {1.02f, -0.02f}}},
        // Half sizes 3/16 and 4/16 give r = 5/16, all exact: centre + r is exactly 1.
        {"touching only", Zone(0.6875f, 0.5f, 0.375f, 0.5f), kCustomRenderTextureNormalizedSpace, {{0.6875f, 0.5f}}},
        {"pixel space right edge",
         Zone(250.0f, 64.0f, 20.0f, 20.0f),
         kCustomRenderTexturePixelSpace,
         {{250.0f, 64.0f}, {-6.0f, 64.0f}}},
    };
    for (const WrapCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        CustomRenderTexture* texture = MakeTexture(256, 128);
        texture->SetUpdateZoneSpace(test.space);
        texture->SetWrapUpdateZones(true);
        texture->SetUpdateZones(&test.zone, 1);
        texture->RebuildZoneArrays();
        const dynamic_array<Vector4f>& centers = texture->GetZoneCenters();
        ASSERT_EQ(centers.size(), test.centers.size());
        for (size_t i = 0; i < centers.size(); ++i)
        {
            EXPECT_NEAR(centers[i].x, test.centers[i].first, 1e-5f) << i;
            EXPECT_NEAR(centers[i].y, test.centers[i].second, 1e-5f) << i;
            EXPECT_EQ(texture->GetZonePrimitiveIDs()[i], 0) << "copies carry the zone's id";
        }
    }
}
} // namespace
