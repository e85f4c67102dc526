// A camera's image-filter lists: each kept in the order of the filters' behaviours among the
// components of their game object, whatever the order of registration; a filter registered again
// moves to its place (and to the other list when its after-opaque flag changed); removal takes
// every entry of the behaviour and function out of both lists.

#include <string>
#include <vector>

#include "Runtime/Camera/Tests/CameraTestFixture.h"

namespace
{
// A game object holds one component of a class: three classes give three filter behaviours.
template <int N>
class FilterBehaviour : public Behaviour
{
public:
    explicit FilterBehaviour(MemLabelIdentifier label) : Behaviour(label) {}
    static const TypeInfo* GetClassTypeInfo() { return &s_Type; }
    const TypeInfo* GetTypeInfo() const override { return &s_Type; }
    static inline TypeInfo s_Type;

protected:
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

void FilterA(Behaviour*, RenderTexture*, RenderTexture*) {}
void FilterB(Behaviour*, RenderTexture*, RenderTexture*) {}

class ImageFilterListTest : public cameratest::CameraTest
{
protected:
    void RegisterTestClasses() override
    {
        RegisterTestComponent<FilterBehaviour<0>, Behaviour>("FilterBehaviour0", 9711);
        RegisterTestComponent<FilterBehaviour<1>, Behaviour>("FilterBehaviour1", 9712);
        RegisterTestComponent<FilterBehaviour<2>, Behaviour>("FilterBehaviour2", 9713);
    }

    // Camera at component 1 (after the transform), then the filter behaviours at 2, 3, 4.
    void SetUp() override
    {
        CameraTest::SetUp();
        m_Camera = MakeCamera("camera");
        ASSERT_NE(m_Camera, nullptr);
        for (int i = 0; i < 3; ++i)
        {
            core::string error;
            const std::string name = "FilterBehaviour" + std::to_string(i);
            m_Behaviours[i] = static_cast<Behaviour*>(AddComponent(m_Camera->GetGameObject(), name.c_str(), &error));
            ASSERT_NE(m_Behaviours[i], nullptr) << i << ": " << error.c_str();
        }
    }

    // The component positions of a list's behaviours, with the function of each (A or B).
    static std::vector<std::string> Describe(const dynamic_array<ImageFilter>& list)
    {
        std::vector<std::string> out;
        for (const ImageFilter& filter : list)
        {
            const GameObject& go = *filter.behaviour->GetGameObjectPtr();
            int position = -1;
            for (int i = 0; i < go.GetComponentCount(); ++i)
            {
                if (go.GetComponentPtrAtIndex(i) == filter.behaviour)
                    position = i;
            }
            out.push_back(std::to_string(position) + (filter.function == &FilterA ? "A" : "B"));
        }
        return out;
    }

    ImageFilter Filter(int behaviour, ImageFilterFunction function, bool afterOpaque = false) const
    {
        ImageFilter filter;
        filter.behaviour = m_Behaviours[behaviour];
        filter.function = function;
        filter.afterOpaque = afterOpaque;
        return filter;
    }

    using Names = std::vector<std::string>;
    Camera* m_Camera = nullptr;
    Behaviour* m_Behaviours[3] = {};
};

TEST_F(ImageFilterListTest, FiltersRunInComponentOrderWhateverTheOrderOfRegistration)
{
    EXPECT_FALSE(m_Camera->HasImageFilters());
    m_Camera->AddImageFilter(Filter(2, &FilterA));
    m_Camera->AddImageFilter(Filter(0, &FilterA));
    m_Camera->AddImageFilter(Filter(1, &FilterA));
    m_Camera->AddImageFilter(Filter(0, &FilterB));
    EXPECT_TRUE(m_Camera->HasImageFilters());
    EXPECT_EQ(Describe(m_Camera->GetImageFilters().GetFinalFilters()), (Names{"2A", "2B", "3A", "4A"}))
        << "one behaviour's second filter joins after its first";
    EXPECT_TRUE(m_Camera->GetImageFilters().GetAfterOpaqueFilters().empty());

    // Registered again as an after-opaque filter: it leaves the final list.
    m_Camera->AddImageFilter(Filter(1, &FilterA, true));
    EXPECT_EQ(Describe(m_Camera->GetImageFilters().GetFinalFilters()), (Names{"2A", "2B", "4A"}));
    EXPECT_EQ(Describe(m_Camera->GetImageFilters().GetAfterOpaqueFilters()), (Names{"3A"}));
    m_Camera->AddImageFilter(Filter(2, &FilterA));
    EXPECT_EQ(Describe(m_Camera->GetImageFilters().GetFinalFilters()), (Names{"2A", "2B", "4A"}))
        << "registering twice keeps one entry";
}

TEST_F(ImageFilterListTest, RemovalTakesTheBehavioursFunctionOutOfBothLists)
{
    m_Camera->AddImageFilter(Filter(0, &FilterA));
    m_Camera->AddImageFilter(Filter(0, &FilterB));
    m_Camera->AddImageFilter(Filter(1, &FilterA, true));
    m_Camera->RemoveImageFilter(Filter(0, &FilterA));
    EXPECT_EQ(Describe(m_Camera->GetImageFilters().GetFinalFilters()), (Names{"2B"}));
    m_Camera->RemoveImageFilter(Filter(1, &FilterA));
    EXPECT_TRUE(m_Camera->GetImageFilters().GetAfterOpaqueFilters().empty())
        << "the after-opaque flag of the entry removed does not matter";
    m_Camera->RemoveImageFilter(Filter(0, &FilterB));
    EXPECT_FALSE(m_Camera->HasImageFilters());
}
} // namespace
