#pragma once
// The shared settings block of line and trail renderers: width multiplier and curve, colour
// gradient, corner and cap vertices, alignment, texture mode and lighting data. Copies of a
// renderer share one block by reference count; a writer that shares it makes a private copy first
// (copy on write), so the other holders keep their values. The count changes atomically: holders
// on other threads may read and release their references while the owner writes its own copy.
// Writes to one renderer's block are the owner's alone (main thread).

#include <atomic>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"

struct LineParameters
{
    MemLabelIdentifier label;
    std::atomic<std::int32_t> refCount{1};
    float widthMultiplier = 1.0f;
    AnimationCurve widthCurve;
    Gradient colorGradient;
    std::int32_t numCornerVertices = 0;
    std::int32_t numCapVertices = 0;
    std::int32_t alignment = 0;
    std::int32_t textureMode = 0;
    bool generateLightingData = false;

    // The settings of a new line (ResetToDefaults).
    explicit LineParameters(MemLabelIdentifier blockLabel) : label(blockLabel), widthCurve(blockLabel)
    {
        ResetToDefaults();
    }
    // A private copy with count 1: the same settings, a key array of its own with the source
    // array's label, and the source block's label.
    LineParameters(const LineParameters& source);
    LineParameters& operator=(const LineParameters&) = delete;

    // A new block with count 1; null without memory.
    static LineParameters* Create(MemLabelIdentifier label);
    // The values of a new line: multiplier 1, one width key (0, 1), a white opaque gradient, no
    // corner or cap vertices, facing the camera, stretched texture, no lighting data. The width
    // curve keeps its infinity modes and rotation order. Only for an unshared block.
    void ResetToDefaults();
    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the last one frees the block with its label.
    void Release();
    // A private copy with count 1 in place of one reference on block, which the caller gives up;
    // null, the reference kept, when the copy could not be made. Writers call it first whenever the
    // count is not 1.
    static LineParameters* Unshare(LineParameters* block);

    // The stored form ("LineParameters", version 2): LineParametersTransfer.h holds the definition.
    static const char* GetTypeString() { return "LineParameters"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The block itself when only the caller holds it, else a private copy in place of the caller's
// reference (LineParameters::Unshare); null, nothing changed, when no copy could be made.
LineParameters* MakeLineParametersWritable(LineParameters*& parameters);

// The script properties of lines and trails, read from and written into a writable block. Start
// and end widths are the first and last width keys times the multiplier (an end width on a curve
// of one key adds the key (1, width / multiplier)); a curve without keys reads 0 and takes no
// start width. Colours travel as 8 bits a channel: the start colour is colour and alpha key 0, the
// end colour the gradient's value at 1 when read and its last colour and alpha keys when written.
float GetLineStartWidth(const LineParameters& parameters);
void SetLineStartWidth(LineParameters& parameters, float width);
float GetLineEndWidth(const LineParameters& parameters);
void SetLineEndWidth(LineParameters& parameters, float width);
ColorRGBAf GetLineStartColor(const LineParameters& parameters);
void SetLineStartColor(LineParameters& parameters, const ColorRGBAf& color);
ColorRGBAf GetLineEndColor(const LineParameters& parameters);
void SetLineEndColor(LineParameters& parameters, const ColorRGBAf& color);

// What the trail renderer's animatable "m_Parameters.widthMultiplier" reads and writes through
// its parameter pointer. Reading never copies. Writing copies a shared block first and moves the
// pointer to the copy; false, nothing changed, when the copy could not be made.
float GetTrailWidthMultiplier(const LineParameters* parameters);
bool SetTrailWidthMultiplier(LineParameters*& parameters, float value);
