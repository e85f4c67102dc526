#include "Runtime/ScriptBindings/ScriptBindings.h"

#include "Runtime/Core/Modules/CallbackRegistry.h"
#include "Runtime/ScriptBindings/AnimationCurveBindings.h"
#include "Runtime/ScriptBindings/ApplicationBindings.h"
#include "Runtime/ScriptBindings/ClusterBindings.h"
#include "Runtime/ScriptBindings/CommandBufferBindings.h"
#include "Runtime/ScriptBindings/ComputeBufferBindings.h"
#include "Runtime/ScriptBindings/ComputeShaderBindings.h"
#include "Runtime/ScriptBindings/CustomRenderTextureBindings.h"
#include "Runtime/ScriptBindings/CubemapArrayBindings.h"
#include "Runtime/ScriptBindings/CubemapBindings.h"
#include "Runtime/ScriptBindings/SparseTextureBindings.h"
#include "Runtime/ScriptBindings/LayeredTextureBindings.h"
#include "Runtime/ScriptBindings/DebugBindings.h"
#include "Runtime/ScriptBindings/GLBindings.h"
#include "Runtime/ScriptBindings/GUIStyleBindings.h"
#include "Runtime/ScriptBindings/GradientBindings.h"
#include "Runtime/ScriptBindings/GraphicsCopyBindings.h"
#include "Runtime/ScriptBindings/GraphicsDrawBindings.h"
#include "Runtime/ScriptBindings/ImageConversionBindings.h"
#include "Runtime/ScriptBindings/MaterialBindings.h"
#include "Runtime/ScriptBindings/MathBindings.h"
#include "Runtime/ScriptBindings/MathfBindings.h"
#include "Runtime/ScriptBindings/LineRendererBindings.h"
#include "Runtime/ScriptBindings/MeshBindings.h"
#include "Runtime/ScriptBindings/PlayerPrefsBindings.h"
#include "Runtime/ScriptBindings/RandomBindings.h"
#include "Runtime/ScriptBindings/RectOffsetBindings.h"
#include "Runtime/ScriptBindings/RenderBufferBindings.h"
#include "Runtime/ScriptBindings/SceneBindings.h"
#include "Runtime/ScriptBindings/SceneManagerBindings.h"
#include "Runtime/ScriptBindings/ShaderBindings.h"
#include "Runtime/ScriptBindings/SystemInfoGraphicsBindings.h"
#include "Runtime/ScriptBindings/Texture2DAtlasBindings.h"
#include "Runtime/ScriptBindings/Texture2DPixelBindings.h"
#include "Runtime/ScriptBindings/TimeBindings.h"
#include "Runtime/ScriptBindings/TransformBindings.h"
#include "Runtime/ScriptBindings/WebCamTextureBindings.h"

namespace
{
// The areas' registrars, in registration order.
void (*const kRegistrars[])() = {
    &RegisterMathBindings,
    &RegisterMathfBindings,
    &RegisterAnimationCurveBindings,
    &RegisterGradientBindings,
    &RegisterRectOffsetBindings,
    &RegisterGUIStyleBindings,
    &RegisterPlayerPrefsBindings,
    &RegisterTransformBindings,
    &RegisterRandomBindings,
    &RegisterDebugBindings,
    &RegisterTimeBindings,
    &RegisterClusterBindings,
    &RegisterApplicationBindings,
    &RegisterImageConversionBindings,
    &RegisterGraphicsCopyBindings,
    &RegisterCubemapArrayBindings,
    &RegisterShaderBindings,
    &RegisterCubemapBindings,
    &RegisterSparseTextureBindings,
    &RegisterMaterialBindings,
    &RegisterLayeredTextureBindings,
    &RegisterWebCamTextureBindings,
    &RegisterTexture2DPixelBindings,
    &RegisterTexture2DAtlasBindings,
    &RegisterGLBindings,
    &RegisterMeshBindings,
    &RegisterLineRendererBindings,
    &RegisterComputeBufferBindings,
    &RegisterComputeShaderBindings,
    &RegisterCommandBufferBindings,
    &RegisterGraphicsDrawBindings,
    &RegisterSystemInfoGraphicsBindings,
    &RegisterRenderBufferBindings,
    &RegisterCustomRenderTextureBindings,
    // The scene value's calls come right before the scene manager's, the scene utility's after.
    &RegisterSceneBindings,
    &RegisterSceneManagerBindings,
    &RegisterSceneUtilityBindings,
};
} // namespace

void InstallScriptBindings()
{
    // The runtime starts once per process, so one entry is all it ever needs.
    static bool installed = false;
    if (!installed)
        installed = GetCallbackRegistry().registerInternalCalls.Register(&RegisterScriptBindings);
}

void RegisterScriptBindings()
{
    for (void (*registrar)() : kRegistrars)
        registrar();
}
