#pragma once
// The process-wide tag table: tag names, tag values and pass names as small integer ids, so tag
// maps are int-to-int and compare as integers. Texts that differ only in ASCII case are one tag
// (kept in the form first registered); ids are dense in order of first registration, nothing is
// removed. The well-known tags below are registered first, so their ids are fixed. Any thread.

#include <utility>

#include "Runtime/Core/Containers/DynamicArray.h"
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

// The pass types 0-13 (ALWAYS, VERTEX, ..., NEVEREXECUTED), named by their light-mode texts.
constexpr int kPassTypeCount = 14;
// The tag id of a pass type's light-mode text ("VERTEX" shares "Vertex"'s id 4); 0 outside 0-13.
int GetPassTypeLightModeTag(int passType);

// The id of a text, registered on first use; the empty text gives 0 without registering.
int ShaderTagNameToID(const core::string& text);
// The text of an id as first registered; "" for 0, "<unknown tag>" for an id no text has.
core::string ShaderTagIDToName(int id);

// A tag map in memory: (tag-name id, value id) pairs ascending by name id; its stored form is a
// list of (name, value) texts in byte-wise name order.
typedef dynamic_array<std::pair<int, int>> ShaderTagIDMap;
typedef std::pair<core::string, core::string> ShaderTagText;

// The value id of a tag; 0 when absent.
int FindShaderTagValue(const ShaderTagIDMap& tags, int tagName);
// Adds read texts to tags in name order: a name read twice keeps its first value, a name the map
// holds takes the read value, an empty value gives id 0. Sorts texts.
void AddShaderTagTexts(dynamic_array<ShaderTagText>& texts, ShaderTagIDMap& tags);
// The texts of tags, in byte-wise name order.
void GetShaderTagTexts(const ShaderTagIDMap& tags, dynamic_array<ShaderTagText>& out);
