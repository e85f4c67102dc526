#pragma once
// The patched parameter values of a display list: places in its recorded bytes whose values came
// from the global property sheet or the device's built-ins when the list was recorded. Before each
// playback the current values are fetched (floats, vectors, matrices, textures, buffers, each kind
// as one run of values in list order) and written over the recorded ones.

#include <cstdint>

#include "Runtime/GfxDevice/ParameterBlob.h"
#include "Runtime/GfxDevice/ShaderPropertySheetView.h"

struct BuiltinShaderParamValues;

// The bytes one kind's values take: each value patch its elements x 4, 16 or 64, a texture 12, a buffer 4.
std::uint64_t PatchValueBytes(const ParameterPatchList& patches, int kind);

// Writes the current values of one kind's patches (PatchValueBytes bytes) to destination. A value
// takes the patch's element count: what the source holds now, then zeros (identity matrices).
// A sheet entry is taken at its recorded index only while the name there is still the patch's;
// otherwise it is looked up again.
void FetchPatchValues(const ParameterPatchList& patches, int kind, const ShaderPropertySheetView& sheet,
                      const BuiltinShaderParamValues& builtins, std::uint8_t* destination);

// Copies one kind's fetched values to each patch's place in bytes; false, copying nothing more,
// at a patch that would reach past size.
bool ScatterPatchValues(const ParameterPatchList& patches, int kind, const std::uint8_t* values, std::uint8_t* bytes,
                        std::uint64_t size);

// Appends other's patches with their places moved by offset, and their counts.
void AppendPatches(ParameterPatchList& patches, const ParameterPatchList& other, std::uint64_t offset);
void ClearPatches(ParameterPatchList& patches);
