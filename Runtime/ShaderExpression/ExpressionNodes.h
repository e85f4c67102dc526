#pragma once
// The syntax tree of the expression language. The parser's rule actions make the nodes through the
// parse context (ExpressionParseContext.h), which owns them all; nodes point at each other without
// owning. Each evaluable node records while parsing the base type and element count it will give
// (kBaseTypeNone and 0 when they are known only at evaluation, as for variables), and the parse-time
// checks of the binary operators and vector constructors report their messages through the context
// and go on.
//
// Evaluation never fails and allocates nothing: every node returns a value for every combination
// of operand types, recursing once per level (the context bounds the depth). Variables and
// assignments read and write the caller's values array by slot; a slot outside that array reads as
// the empty value and is not written. A tree is evaluated by one thread at a time; the only write
// into the tree is a swizzle node's first-evaluation record of its type.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/ShaderExpression/ExpressionBinaryOperators.h"
#include "Runtime/ShaderExpression/ExpressionValue.h"

struct ExpressionParseContext;

class ExpressionNode
{
public:
    explicit ExpressionNode(ExpressionParseContext& context) : m_Context(&context) {}
    virtual ~ExpressionNode() = default;

    ExpressionNode(const ExpressionNode&) = delete;
    ExpressionNode& operator=(const ExpressionNode&) = delete;

    ExpressionParseContext& GetContext() const { return *m_Context; }

private:
    ExpressionParseContext* m_Context;
};

class ExpressionEvaluableNode : public ExpressionNode
{
public:
    std::int32_t GetBaseType() const { return m_BaseType; }
    std::uint64_t GetCount() const { return m_Count; }
    // 1 for a leaf, one more than the deepest child otherwise.
    std::uint32_t GetDepth() const { return m_Depth; }

    virtual ExpressionValue Evaluate(ExpressionValueArray& values) = 0;

protected:
    ExpressionEvaluableNode(ExpressionParseContext& context, std::int32_t baseType, std::uint64_t count,
                            std::uint32_t depth)
        : ExpressionNode(context), m_BaseType(baseType), m_Count(count), m_Depth(depth)
    {
    }

    std::int32_t m_BaseType;
    std::uint64_t m_Count;
    std::uint32_t m_Depth;
};

// The statements of a program in order; its storage is allocated under the context's label.
class ExpressionStatementList : public ExpressionNode
{
public:
    explicit ExpressionStatementList(ExpressionParseContext& context);

    // False when no memory could be had; the list is then unchanged.
    bool Append(ExpressionEvaluableNode* statement) { return m_Statements.push_back(statement); }
    const dynamic_array<ExpressionEvaluableNode*>& GetStatements() const { return m_Statements; }

private:
    dynamic_array<ExpressionEvaluableNode*> m_Statements;
};

// The root: runs every statement in order and gives the last one's value.
class ExpressionProgramNode : public ExpressionNode
{
public:
    ExpressionProgramNode(ExpressionParseContext& context, ExpressionStatementList* statements)
        : ExpressionNode(context), m_Statements(statements)
    {
    }

    ExpressionValue Evaluate(ExpressionValueArray& values) const;
    // The base type the last statement recorded.
    std::int32_t GetResultType() const;

private:
    // Every statement but the last, whose values are not kept; a loop of its own, so that a
    // program of one statement goes straight to it.
    void EvaluateLeadingStatements(ExpressionValueArray& values) const;

    ExpressionStatementList* m_Statements;
};

// The components of a swizzle, as indices 0 to 3 (x, y, z, w) in the order written.
class ExpressionSwizzle : public ExpressionNode
{
public:
    // letters: one to four of x, y, z and w, ended by a zero byte.
    ExpressionSwizzle(ExpressionParseContext& context, const char* letters);

    std::uint8_t GetComponent(std::uint64_t k) const { return m_Components[k]; }
    std::uint64_t GetComponentCount() const { return m_ComponentCount; }

private:
    std::uint8_t m_Components[4];
    std::uint64_t m_ComponentCount;
};

class ExpressionConstantNode : public ExpressionEvaluableNode
{
public:
    ExpressionConstantNode(ExpressionParseContext& context, std::int32_t baseType, const void* element,
                           std::size_t size);

    ExpressionValue Evaluate(ExpressionValueArray& values) override;

private:
    ExpressionValue m_Value;
};

class ExpressionVariableNode : public ExpressionEvaluableNode
{
public:
    // slot: the name's position in the variable table.
    ExpressionVariableNode(ExpressionParseContext& context, const char* name, std::int32_t slot);

    std::int32_t GetSlot() const { return m_Slot; }
    const core::string& GetName() const { return m_Name; }

    ExpressionValue Evaluate(ExpressionValueArray& values) override;

private:
    core::string m_Name;
    std::int32_t m_Slot;
};

class ExpressionSwizzleNode : public ExpressionEvaluableNode
{
public:
    ExpressionSwizzleNode(ExpressionParseContext& context, ExpressionEvaluableNode* operand,
                          const ExpressionSwizzle* swizzle);

    ExpressionValue Evaluate(ExpressionValueArray& values) override;

private:
    ExpressionEvaluableNode* m_Operand;
    const ExpressionSwizzle* m_Swizzle;
};

// The casts: one scalar of the cast's type, converted from the operand's first element.
class ExpressionCastNode : public ExpressionEvaluableNode
{
public:
    ExpressionValue Evaluate(ExpressionValueArray& values) override;

protected:
    ExpressionCastNode(ExpressionParseContext& context, std::int32_t baseType,
                       ExpressionEvaluableNode* operand);

private:
    ExpressionEvaluableNode* m_Operand;
};

class ExpressionBoolCastNode : public ExpressionCastNode
{
public:
    ExpressionBoolCastNode(ExpressionParseContext& context, ExpressionEvaluableNode* operand)
        : ExpressionCastNode(context, kBaseTypeBool, operand)
    {
    }
};

class ExpressionIntCastNode : public ExpressionCastNode
{
public:
    ExpressionIntCastNode(ExpressionParseContext& context, ExpressionEvaluableNode* operand)
        : ExpressionCastNode(context, kBaseTypeInt, operand)
    {
    }
};

class ExpressionFloatCastNode : public ExpressionCastNode
{
public:
    ExpressionFloatCastNode(ExpressionParseContext& context, ExpressionEvaluableNode* operand)
        : ExpressionCastNode(context, kBaseTypeFloat, operand)
    {
    }
};

class ExpressionUnaryNode : public ExpressionEvaluableNode
{
public:
    // op: kOperatorNot or kOperatorNegate.
    ExpressionUnaryNode(ExpressionParseContext& context, ExpressionEvaluableNode* operand, std::int32_t op);

    ExpressionValue Evaluate(ExpressionValueArray& values) override;

private:
    ExpressionEvaluableNode* m_Operand;
    std::int32_t m_Operator;
};

class ExpressionBinaryNode : public ExpressionEvaluableNode
{
public:
    // Makes the binary checks: mismatching known base types, and known non-bool operands of AND and
    // OR, are reported as type errors.
    ExpressionBinaryNode(ExpressionParseContext& context, ExpressionEvaluableNode* left,
                         ExpressionEvaluableNode* right, std::int32_t op);

    ExpressionValue Evaluate(ExpressionValueArray& values) override;

private:
    ExpressionEvaluableNode* m_Left;
    ExpressionEvaluableNode* m_Right;
    ExpressionBinaryOperation m_Operation; // the routine of the node's operator
};

class ExpressionVectorNode : public ExpressionEvaluableNode
{
public:
    // count: 2, 3 or 4 arguments, each a scalar of the vector's base type (reported otherwise). The
    // one-argument form passes the same node for every position.
    ExpressionVectorNode(ExpressionParseContext& context, std::int32_t baseType, std::uint64_t count,
                         ExpressionEvaluableNode* const* arguments);

    ExpressionValue Evaluate(ExpressionValueArray& values) override;

private:
    ExpressionEvaluableNode* m_Arguments[4];
};

class ExpressionAssignmentNode : public ExpressionEvaluableNode
{
public:
    // swizzle: null for a plain assignment.
    ExpressionAssignmentNode(ExpressionParseContext& context, ExpressionVariableNode* variable,
                             ExpressionEvaluableNode* value, const ExpressionSwizzle* swizzle);

    ExpressionValue Evaluate(ExpressionValueArray& values) override;

private:
    ExpressionVariableNode* m_Variable;
    ExpressionEvaluableNode* m_Value;
    const ExpressionSwizzle* m_Swizzle;
};
