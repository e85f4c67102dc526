#pragma once
// Test helper for line renderers: the renderer fixture with the LineRenderer class attached (its
// class hooks run: the rename of "m_WorldSpace", the transform job and the per-camera callback)
// and line renderers on new game objects.

#include "Runtime/Renderers/LineRenderer.h"
#include "Runtime/Renderers/Tests/RendererTestFixture.h"
#include "Runtime/Serialize/RenamedFields.h"

namespace rendertest
{
class LineRendererTest : public RendererTest
{
protected:
    void AttachClasses() override { ASSERT_TRUE(LineRenderer::RegisterFactory()); }
    void DetachClasses() override
    {
        AttachCoreClassHooks(120, nullptr, nullptr, nullptr);
        AttachCoreClassFactory(120, nullptr, 0);
        CleanupRenamedFieldMap();
    }

    LineRenderer* MakeLine(const char* name = "Line")
    {
        GameObject* go = Make(name, "LineRenderer");
        return go != nullptr ? go->QueryComponent<LineRenderer>() : nullptr;
    }

    static void SetPoints(LineRenderer& line, std::initializer_list<Vector3f> points)
    {
        line.SetPositionCount(static_cast<int>(points.size()));
        line.SetPositions(points.begin(), points.size());
    }
};
} // namespace rendertest
