#pragma once
// Format conversion between textures on the device (Graphics.ConvertTexture): the source is drawn
// into a pooled temporary render texture of the destination's size and format (its render-target
// equivalent), whose mips are generated when the destination has mips, and the temporary is then
// copied into the destination on the device. Cube maps are drawn face by face through the
// "Hidden/ConvertTexture" material with the face in the global "_faceIndex"; other 2-D sources go
// through the default blit. Each call checks its arguments in a fixed order, reports the first
// failed check as an error and returns false without touching either texture; the temporary goes
// back to the pool on every path. CPU copies are not changed. Main thread.

class RenderTexture;
class Texture;

// The render-texture format a destination of this texture format is drawn in; -1 when it has none.
int ConvertTextureRenderFormat(int textureFormat);

// The temporary filled from source element sourceElement for element destinationElement of
// destination; null (reported) on a failed check, a destination format without a supported
// render-target format, unsupported texture types or a full pool.
RenderTexture* ConvertTextureToTemporary(Texture* source, int sourceElement, Texture* destination,
                                         int destinationElement);
bool ConvertTextureFull(Texture* source, Texture* destination);
bool ConvertTextureElement(Texture* source, int sourceElement, Texture* destination, int destinationElement);
