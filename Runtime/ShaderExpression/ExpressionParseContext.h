#pragma once
// The state of one parse: the nodes made so far (the context owns every one of them and frees them
// all at once), the program's root, the caller's variable table and error text, and whether a
// parse-time type check failed. One evaluator owns one context; one thread uses it at a time.
//
// Nodes are made only through Make and MakeEvaluable, which allocate them under the context's
// label and register them before the caller sees them; both return null (and register nothing
// new) when memory runs out, and MakeEvaluable also refuses a node deeper than
// kExpressionMaxTreeDepth, since evaluation recurses once per level of the tree.

#include <cstdint>
#include <new>
#include <utility>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"

class ExpressionEvaluableNode;
class ExpressionNode;
class ExpressionProgramNode;
class ExpressionVariableNode;
class ExpressionVectorNode;
class ExpressionVariableTable;

// The deepest tree a text may build. Real keyword expressions are a few levels deep; the bound
// keeps the recursive evaluation far from the end of any thread's stack, sanitizers included.
constexpr std::uint32_t kExpressionMaxTreeDepth = 1000;

struct ExpressionParseContext
{
    explicit ExpressionParseContext(MemLabelIdentifier memoryLabel)
        : label(memoryLabel), nodes(memoryLabel), root(nullptr), variables(nullptr), errorText(nullptr),
          typeError(false)
    {
    }
    ~ExpressionParseContext() { DestroyNodes(); }

    ExpressionParseContext(const ExpressionParseContext&) = delete;
    ExpressionParseContext& operator=(const ExpressionParseContext&) = delete;

    // Appends message and a newline to the error text, when there is one.
    void ReportError(const char* message);
    // A failed parse-time check: reported like an error, and remembered in typeError.
    void ReportTypeError(const char* message);

    // Destroys every node in creation order and forgets the root and the type error.
    void DestroyNodes();

    template <class T, class... Args>
    T* Make(Args&&... args)
    {
        // The slot is taken first so that a node, once made, is always owned.
        if (!nodes.push_back(nullptr))
            return nullptr;
        void* memory = NewWithLabel(sizeof(T), label, alignof(T) > 16 ? alignof(T) : 16, __FILE__, __LINE__);
        if (memory == nullptr)
        {
            nodes.pop_back();
            return nullptr;
        }
        T* node = new (memory) T(*this, std::forward<Args>(args)...);
        nodes.back() = node;
        return node;
    }

    template <class T, class... Args>
    T* MakeEvaluable(Args&&... args)
    {
        T* node = Make<T>(std::forward<Args>(args)...);
        if (node == nullptr || node->GetDepth() > kExpressionMaxTreeDepth)
            return nullptr;
        return node;
    }

    // A variable node for name, its slot found in (or added to) the variable table.
    ExpressionVariableNode* MakeVariable(const char* name);
    // A vector of count (2 to 4) arguments; the unused ones are null.
    ExpressionVectorNode* MakeVector(std::int32_t baseType, std::uint64_t count,
                                     ExpressionEvaluableNode* first, ExpressionEvaluableNode* second,
                                     ExpressionEvaluableNode* third = nullptr,
                                     ExpressionEvaluableNode* fourth = nullptr);

    MemLabelIdentifier label;
    dynamic_array<ExpressionNode*> nodes;
    ExpressionProgramNode* root;
    ExpressionVariableTable* variables; // the caller's; not owned
    core::string* errorText;            // the caller's, or null; not owned
    bool typeError;
};
