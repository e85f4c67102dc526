#pragma once
// ShaderVariantCollection (ClassID 200): the shader variants a game wants prepared before their
// first use, listed per shader as (pass type, keyword set) pairs. Shaders are kept in ascending
// instance ID and each shader's variants in ascending order (pass type, then the keyword set as
// one 256-bit number, word 3 first) without duplicates, found by binary search. Stored keyword
// sets are their names joined by spaces. Warming up (ShaderWarmup.h) draws each listed variant
// once; the collection remembers that until it changes. Main thread.

#include <cstdint>
#include <utility>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"

struct ShaderVariantInfo
{
    ShaderKeywordSet keywords;
    std::int32_t passType = 0;

    static const char* GetTypeString() { return "VariantInfo"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The list order: pass type, then the keyword words from the highest.
bool operator<(const ShaderVariantInfo& a, const ShaderVariantInfo& b);
bool operator==(const ShaderVariantInfo& a, const ShaderVariantInfo& b);

struct ShaderVariantList
{
    dynamic_array<ShaderVariantInfo> variants{kMemShader};

    static const char* GetTypeString() { return "ShaderInfo"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class ShaderVariantCollection : public NamedObject
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(ShaderVariantCollection, NamedObject, 200)

    typedef std::pair<PPtr<Shader>, ShaderVariantList> Entry;

    explicit ShaderVariantCollection(MemLabelIdentifier label);
    ~ShaderVariantCollection() override = default;

    MOXEL_DECLARE_OBJECT_SERIALIZE();

    // False, changing nothing, for a null shader, a pass type outside 0-13 or (adding) a variant
    // listed already, (removing) one not listed. A change clears the warmed-up mark; removing a
    // shader's last variant keeps its (empty) entry.
    bool AddVariant(const Shader* shader, int passType, const ShaderKeywordSet& keywords);
    bool RemoveVariant(const Shader* shader, int passType, const ShaderKeywordSet& keywords);
    bool ContainsVariant(const Shader* shader, int passType, const ShaderKeywordSet& keywords) const;
    void Clear();

    int GetShaderCount() const { return static_cast<int>(m_Shaders.size()); }
    int GetVariantCount() const;
    bool IsWarmedUp() const { return m_IsWarmedUp; }
    void SetWarmedUp(bool warmedUp) { m_IsWarmedUp = warmedUp; }
    // The union of the keyword sets listed for the shader; empty when it is null or not listed.
    ShaderKeywordSet GetCombinedKeywords(const Shader* shader) const;
    const dynamic_array<Entry>& GetEntries() const { return m_Shaders; }

    // Attaches the factory (alignment 16, the requested label) to the record of ClassID 200.
    static bool RegisterFactory();

private:
    // Sorts entries by instance ID (the first of one ID stays) and each list into its order
    // without duplicates: stored data need not be in order.
    void Normalize();

    dynamic_array<Entry> m_Shaders{kMemShader};
    bool m_IsWarmedUp = false;
};

// The keyword set of names given by a script: each trimmed of spaces and tabs at both ends, the
// empty ones skipped, the others registered.
ShaderKeywordSet KeywordSetFromNames(const dynamic_array<core::string>& names);
