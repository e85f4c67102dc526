#pragma once
// The process-wide tag table: tag names, tag values and pass names as small integer ids, so tag
// maps are int-to-int and compare as integers. Texts that differ only in ASCII case are one tag
// (kept in the form first registered); ids are dense in order of first registration, nothing is
// removed. The well-known tags below are registered first, so their ids are fixed. Any thread.

#include "Runtime/Core/Containers/String.h"

enum ShaderTagID : int
{
    kShaderTagInvalid = 0,
    kShaderTagLightMode = 1,
    kShaderTagShadowCaster = 2,
    kShaderTagShadowCollector = 3,
    kShaderTagVertex = 4,
    kShaderTagVertexLM = 5,
    kShaderTagVertexLMRGBM = 6,
    kShaderTagTrue = 7,
    kShaderTagQueue = 8,
    kShaderTagRequireOptions = 9,
    kShaderTagForceNoShadowCasting = 10,
    kShaderTagIgnoreProjector = 11,
    kShaderTagShadowSupport = 12,
    kShaderTagPassFlags = 13,
    kShaderTagRenderType = 14,
    kShaderTagDisableBatching = 15,
    kShaderTagLodFading = 16,
    kShaderTagRenderPipeline = 17,
};

// The id of a text, registered on first use; the empty text gives 0 without registering.
int ShaderTagNameToID(const core::string& text);
// The text of an id as first registered; "" for 0, "<unknown tag>" for an id no text has.
core::string ShaderTagIDToName(int id);
