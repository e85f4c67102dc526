// Image-filter chains run for real on the OpenGL device over llvmpipe: every filter but the last
// writes a pooled temporary that the next one reads, the last one writes the destination, the
// temporaries go back to the pool, an in-place chain reads a copy, and a chain without filters is
// a copy. The filters blit through materials whose passes scale or offset the colour, so the
// result shows the order they ran in. A filter removed while the chain runs still runs in that
// chain and not in the next.

#include <string>
#include <vector>

#include "Runtime/Camera/Tests/ImageBlitPixelFixture.h"
#include "Runtime/Graphics/RenderBufferManager.h"

namespace
{
using guitest::Pixel;

constexpr int kSize = 4;

struct FilterCall
{
    std::string name;
    RenderTexture* source;
    RenderTexture* destination;
};

std::vector<FilterCall> s_Calls;
Material* s_Half = nullptr;
Material* s_AddQuarter = nullptr;
ImageFilters* s_Lists = nullptr;
ImageFilter s_Removed;

void Draw(Material* material, RenderTexture* source, RenderTexture* destination)
{
    ImageFilters::Blit(*GetGlobalShaderPassContext(), source, destination, 0, material, 0,
                       ImageFilters::kBlitSetDestination, -1, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
}

void HalfFilter(Behaviour*, RenderTexture* source, RenderTexture* destination)
{
    s_Calls.push_back({"half", source, destination});
    Draw(s_Half, source, destination);
}

void AddQuarterFilter(Behaviour*, RenderTexture* source, RenderTexture* destination)
{
    s_Calls.push_back({"add", source, destination});
    Draw(s_AddQuarter, source, destination);
}

// Halves, and takes the filter in s_Removed out of s_Lists.
void RemovingHalfFilter(Behaviour* behaviour, RenderTexture* source, RenderTexture* destination)
{
    s_Lists->RemoveImageFilter(s_Removed);
    HalfFilter(behaviour, source, destination);
}

ImageFilter FilterOf(ImageFilterFunction function)
{
    ImageFilter filter;
    filter.function = function;
    return filter;
}

class ImageFilterChainPixelTest : public guitest::ImageBlitPixelTest
{
protected:
    void SetUp() override
    {
        ImageBlitPixelTest::SetUp();
        if (HasFatalFailure())
            return;
        s_Calls.clear();
        ASSERT_NE(MakeGUIShader("Hidden/BlitCopy", {BlitPass("c = texture(_MainTex, uv);")}), nullptr);
        s_Half = MakeMaterial("Test/Half", "c = texture(_MainTex, uv) * 0.5;");
        s_AddQuarter = MakeMaterial("Test/AddQuarter", "c = texture(_MainTex, uv) + vec4(0.25, 0.25, 0.25, 0.0);");
        Material* fill = MakeMaterial("Test/Fill", "c = vec4(0.8, 0.4, 0.2, 1.0);");
        m_Source = MakeTarget();
        m_Destination = MakeTarget();
        Draw(fill, nullptr, m_Source);
    }

    void TearDown() override
    {
        if (m_Device != nullptr)
            GetRenderBufferManager().DestroyAll();
        s_Half = s_AddQuarter = nullptr;
        ImageBlitPixelTest::TearDown();
    }

    static SerializedPass BlitPass(const std::string& fragment)
    {
        return guitest::BlitPass(fragment, "uniform sampler2D _MainTex;\n");
    }

    Material* MakeMaterial(const char* name, const std::string& fragment)
    {
        Shader* shader = MakeGUIShader(name, {BlitPass(fragment)});
        EXPECT_NE(shader, nullptr) << name;
        return shader != nullptr ? Material::CreateMaterial(shader, 0) : nullptr;
    }

    static RenderTexture* MakeTarget()
    {
        RenderTexture* texture = MakeColorTarget(kSize, kSize);
        EXPECT_TRUE(texture->Create());
        return texture;
    }

    static void ExpectNear(const Pixel& drawn, const Pixel& expected, const char* what = "")
    {
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(drawn[i], expected[i], 2) << what << ": channel " << i;
    }

    static std::vector<std::string> CallNames()
    {
        std::vector<std::string> names;
        for (const FilterCall& call : s_Calls)
            names.push_back(call.name);
        return names;
    }

    RenderTexture* m_Source = nullptr;
    RenderTexture* m_Destination = nullptr;
};

TEST_F(ImageFilterChainPixelTest, FiltersRunInListOrderThroughATemporaryThatGoesBackToThePool)
{
    ExpectNear(PixelOf(m_Source, 0, 0), Pixel{204, 102, 51, 255});
    ImageFilters lists;
    lists.AddImageFilter(FilterOf(&HalfFilter));
    lists.AddImageFilter(FilterOf(&AddQuarterFilter));
    ImageFilters::DoRender(m_Source, m_Destination, lists.GetFinalFilters());

    ASSERT_EQ(s_Calls.size(), 2u);
    EXPECT_EQ(s_Calls[0].source, m_Source);
    RenderTexture* temporary = s_Calls[0].destination;
    EXPECT_NE(temporary, m_Source);
    EXPECT_NE(temporary, m_Destination);
    EXPECT_EQ(s_Calls[1].source, temporary);
    EXPECT_EQ(s_Calls[1].destination, m_Destination);
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0u) << "the intermediate was given back";
    ExpectNear(PixelOf(m_Destination, 2, 1), Pixel{166, 115, 89, 128}, "halved, then a quarter added");
    ExpectNear(PixelOf(m_Source, 2, 1), Pixel{204, 102, 51, 255}, "the source is left as it was");

    s_Calls.clear();
    ImageFilters reversed;
    reversed.AddImageFilter(FilterOf(&AddQuarterFilter));
    reversed.AddImageFilter(FilterOf(&HalfFilter));
    ImageFilters::DoRender(m_Source, m_Destination, reversed.GetFinalFilters());
    EXPECT_EQ(CallNames(), (std::vector<std::string>{"add", "half"}));
    ExpectNear(PixelOf(m_Destination, 2, 1), Pixel{128, 83, 57, 128}, "a quarter added (red saturates), then halved");
}

TEST_F(ImageFilterChainPixelTest, AnInPlaceFilterReadsACopyOfItsTarget)
{
    ImageFilters lists;
    lists.AddImageFilter(FilterOf(&HalfFilter));
    ImageFilters::DoRender(m_Source, m_Source, lists.GetFinalFilters());
    ASSERT_EQ(s_Calls.size(), 1u);
    EXPECT_NE(s_Calls[0].source, m_Source) << "a filter never reads what it writes";
    EXPECT_EQ(s_Calls[0].destination, m_Source);
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0u);
    ExpectNear(PixelOf(m_Source, 3, 3), Pixel{102, 51, 26, 128});
}

TEST_F(ImageFilterChainPixelTest, WithoutFiltersTheSourceIsCopied)
{
    ImageFilters lists;
    ImageFilters::DoRender(m_Source, m_Destination, lists.GetFinalFilters());
    ExpectNear(PixelOf(m_Destination, 1, 2), Pixel{204, 102, 51, 255});
}

TEST_F(ImageFilterChainPixelTest, AFilterRemovedDuringAChainStillRunsInItButNotInTheNext)
{
    ImageFilters lists;
    s_Lists = &lists;
    s_Removed = FilterOf(&AddQuarterFilter);
    lists.AddImageFilter(FilterOf(&RemovingHalfFilter));
    lists.AddImageFilter(FilterOf(&AddQuarterFilter));
    ImageFilters::DoRender(m_Source, m_Destination, lists.GetFinalFilters());
    EXPECT_EQ(CallNames(), (std::vector<std::string>{"half", "add"})) << "the chain runs over the list it started with";
    EXPECT_EQ(lists.GetFinalFilters().size(), 1u);

    s_Calls.clear();
    ImageFilters::DoRender(m_Source, m_Destination, lists.GetFinalFilters());
    EXPECT_EQ(CallNames(), (std::vector<std::string>{"half"}));
    ExpectNear(PixelOf(m_Destination, 0, 3), Pixel{102, 51, 26, 128});
    s_Lists = nullptr;
}
} // namespace
