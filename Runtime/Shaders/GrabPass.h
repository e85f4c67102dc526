#pragma once
// Grab passes at apply time: a grab pass names the texture property that receives what was
// rendered so far ("_GrabTexture" when it names none, and then it grabs at every apply). The
// grabbing itself needs the rendering camera and the temporary render textures, which live above
// the shaders: the camera code installs the two handlers, one for the direct road and one for the
// grabs its render loop prepared ahead (GrabPassTextureSet, its own record). Without a handler
// there is no rendering camera, and a grab pass changes nothing.

struct ShaderPassContext;
class GrabPassTextureSet;

namespace GrabPass
{
// grabName is the resolved property name; unnamed is true for the default name.
using ApplyHandler = void (*)(int grabName, bool unnamed, ShaderPassContext& context);
using ApplyPreparedHandler = void (*)(int grabName, ShaderPassContext& context, const GrabPassTextureSet& prepared);
// Null uninstalls.
void SetHandlers(ApplyHandler apply, ApplyPreparedHandler applyPrepared);

// The id of "_GrabTexture".
int GetDefaultGrabName();
// passGrabName is the pass's grab texture property (-1: the default name).
void Apply(int passGrabName, ShaderPassContext& context);
void ApplyPrepared(int passGrabName, ShaderPassContext& context, const GrabPassTextureSet& prepared);
} // namespace GrabPass
