#pragma once
// Program: one stage of a pass, holding the sub-programs made for that stage (one per keyword
// variant the device can use) with a copy of each one's keyword set. At draw time it answers the
// best variant for the requested keywords (GetSubProgram): the scored choice is cached per
// request, the chosen variant's device program is made on first use, and a variant the device
// rejects is recorded as failed so that the caller asks again and gets the next best one.
// Reference-counted (starts at 1; the last release deletes it with the label it was made with).
// Filled once before it is shared; the cache and the failed list are safe on every rendering
// thread, HasVariantIn and RemoveVariants only while nothing draws with the program.

#include <atomic>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Shaders/KeywordVariantCache.h"
#include "Runtime/Shaders/ReadWriteSpinLock.h"
#include "Runtime/Shaders/ShaderKeywords.h"

class ShaderSubProgram;

// What GetSubProgram says of its answer.
enum ProgramVariantStatus : int
{
    kProgramVariantValid = 0,
    kProgramVariantRetry = 2, // the chosen variant failed on the device: ask again
};

// The candidate that fits the request best, or -1: each scores the keywords it shares with the
// request less 16 per keyword the request lacks; ties keep the lower index; candidates equal to a
// set of failed (when given) are never chosen.
int FindBestVariant(const ShaderKeywordSet& request, const dynamic_array<ShaderKeywordSet>& candidates,
                    const dynamic_array<ShaderKeywordSet>* failed);

class Program
{
public:
    // A new program (reference count 1) with room for capacity sub-programs.
    static Program* Create(MemLabelIdentifier label, size_t capacity, int stage);
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    // Takes ownership. A sub-program whose device program exists but is unsupported (on a real
    // device) is not kept: its keywords join the failed list and it is deleted.
    void AddSubProgram(ShaderSubProgram* subProgram);
    bool HasSubPrograms() const { return m_HasAddedSubPrograms && !m_SubPrograms.empty(); }
    size_t GetSubProgramCount() const { return m_SubPrograms.size(); }
    ShaderSubProgram* GetSubProgramAt(size_t index) const { return m_SubPrograms[index]; }

    // Whether any variant has one of the shadow keywords (SHADOWS_DEPTH, _SCREEN, _CUBE).
    void UpdateShadowVariantFlag();
    bool HasShadowVariants() const { return m_HasShadowVariants; }

    // The sub-program for the request (null when none fits), status kProgramVariantValid, or the
    // chosen variant with kProgramVariantRetry when the device rejected it; then the request and
    // the variant's keywords are failed and the variant's keywords are copied to *failedKeywords
    // (when given). Retry answers are not cached.
    ShaderSubProgram* GetSubProgram(const ShaderKeywordSet& request, ShaderKeywordSet* failedKeywords,
                                    int* status);
    void ValidateSubProgram(ShaderSubProgram* subProgram, const ShaderKeywordSet& request,
                            ShaderKeywordSet* failedKeywords, int* status);
    void AddFailedVariant(const ShaderKeywordSet& keywords);
    // The failed list, held for reading until UnlockFailedListRead.
    const dynamic_array<ShaderKeywordSet>& LockFailedListRead();
    void UnlockFailedListRead() { m_FailedLock.ReadUnlock(); }

    bool HasVariantIn(const dynamic_array<ShaderKeywordSet>& sets) const;
    // Destroys the sub-programs of those keyword sets (the last one moves into each gap) and
    // empties the cache.
    void RemoveVariants(const dynamic_array<ShaderKeywordSet>& sets);

    std::int32_t GetGpuProgramID() const { return m_GpuProgramID; }
    void SetGpuProgramID(std::int32_t id) { m_GpuProgramID = id; }
    int GetStage() const { return m_Stage; }
    size_t GetVariantCacheBucketCount() const { return m_Cache.GetBucketCount(); }

    // Made by Create and deleted by the last Release only.
    Program(MemLabelIdentifier label, size_t capacity, int stage);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

private:
    void AddFailedLocked(const ShaderKeywordSet& keywords);

    MemLabelIdentifier m_Label;
    std::atomic<std::int32_t> m_RefCount{1};
    dynamic_array<ShaderSubProgram*> m_SubPrograms{kMemDynamicArray};
    dynamic_array<ShaderKeywordSet> m_KeywordSets{kMemDynamicArray};
    KeywordVariantCache m_Cache;
    ReadWriteSpinLock m_CacheLock;
    dynamic_array<ShaderKeywordSet> m_FailedVariants{kMemDynamicArray};
    ReadWriteSpinLock m_FailedLock;
    std::int32_t m_GpuProgramID = -1;
    int m_Stage;
    bool m_HasAddedSubPrograms = false;
    bool m_HasShadowVariants = false;
};
