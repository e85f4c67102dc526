// The global shader pass context: made empty with the graphics-jobs switch it is given, made anew
// by a second creation, and gone after its destruction (a second destruction does nothing).

#include <gtest/gtest.h>

#include "Runtime/Graphics/Materials/ShaderPassContext.h"

namespace
{
TEST(ShaderPassContext, TheGlobalContextLivesFromItsCreationToItsDestruction)
{
    ASSERT_EQ(GetGlobalShaderPassContext(), nullptr);
    for (const bool graphicsJobs : {true, false})
    {
        SCOPED_TRACE(graphicsJobs);
        CreateGlobalShaderPassContext(graphicsJobs);
        ShaderPassContext* context = GetGlobalShaderPassContext();
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(context->graphicsJobs, graphicsJobs ? 1 : 0);
        EXPECT_EQ(context->word, 0u);
        EXPECT_EQ(context->stateFlag, 1);
        EXPECT_EQ(context->keywords, ShaderKeywordSet{});
        EXPECT_EQ(context->properties.GetPropertyCount(), 0);
        EXPECT_EQ(context->properties.GetMemoryLabel(), kMemShader);
        EXPECT_EQ(context->properties.GetRefCount(), 1);
        // Global keywords set between creations do not reach the next context.
        context->keywords.Enable(3);
    }
    DestroyGlobalShaderPassContext();
    EXPECT_EQ(GetGlobalShaderPassContext(), nullptr);
    DestroyGlobalShaderPassContext();
    EXPECT_EQ(GetGlobalShaderPassContext(), nullptr);
}
} // namespace
