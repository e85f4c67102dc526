#include "Runtime/ShaderExpression/ExpressionNodes.h"

#include <cstring>

#include "Runtime/ShaderExpression/ExpressionConversions.h"
#include "Runtime/ShaderExpression/ExpressionParseContext.h"

namespace
{
std::uint32_t DeeperOf(const ExpressionEvaluableNode* a, const ExpressionEvaluableNode* b)
{
    return a->GetDepth() > b->GetDepth() ? a->GetDepth() : b->GetDepth();
}

std::uint32_t DeepestArgument(std::uint64_t count, ExpressionEvaluableNode* const* arguments)
{
    std::uint32_t deepest = 0;
    for (std::uint64_t i = 0; i < count; ++i)
        deepest = arguments[i]->GetDepth() > deepest ? arguments[i]->GetDepth() : deepest;
    return deepest;
}

// The type a binary node gives, from its operands' recorded types; reports the binary checks.
std::int32_t CheckBinaryOperands(ExpressionParseContext& context, const ExpressionEvaluableNode* left,
                                 const ExpressionEvaluableNode* right, std::int32_t op)
{
    const std::int32_t leftType = left->GetBaseType();
    const std::int32_t rightType = right->GetBaseType();
    if (leftType != kBaseTypeNone && rightType != kBaseTypeNone && leftType != rightType)
        context.ReportTypeError("Mismatching base types for binary op");
    const std::int32_t operandType = leftType != kBaseTypeNone ? leftType : rightType;
    switch (op)
    {
    case kOperatorPlus:
    case kOperatorMinus:
    case kOperatorMultiply:
    case kOperatorDivide:
        return operandType;
    case kOperatorAnd:
    case kOperatorOr:
        if (operandType != kBaseTypeNone && operandType != kBaseTypeBool)
            context.ReportTypeError("Bin op AND requires boolean inputs");
        return kBaseTypeBool;
    default:
        return kBaseTypeBool;
    }
}

template <class Element>
ExpressionValue NegateLogically(const ExpressionValue& operand, std::uint64_t count)
{
    ExpressionValue result = MakeZeroedExpressionValue(kBaseTypeBool, count);
    for (std::uint64_t i = 0; i < count; ++i)
    {
        const Element element = ReadExpressionElement<Element>(operand, i);
        WriteExpressionElement<ExpressionBoolElement>(result, i, element == Element(0) ? 1 : 0);
    }
    return result;
}

// The vector checks: every argument position must hold a scalar of the vector's type.
void CheckVectorArguments(ExpressionParseContext& context, std::int32_t baseType, std::uint64_t count,
                          ExpressionEvaluableNode* const* arguments)
{
    for (std::uint64_t i = 0; i < count; ++i)
    {
        const std::int32_t argumentType = arguments[i]->GetBaseType();
        if (argumentType != kBaseTypeNone && argumentType != baseType)
            context.ReportTypeError("Invalid vector constructor parameter");
        if (arguments[i]->GetCount() > 1)
            context.ReportTypeError("Invalid vector constructor parameter; elementcount > 1");
    }
}
} // namespace

ExpressionStatementList::ExpressionStatementList(ExpressionParseContext& context)
    : ExpressionNode(context), m_Statements(context.label)
{
}

ExpressionValue ExpressionProgramNode::Evaluate(ExpressionValueArray& values) const
{
    const dynamic_array<ExpressionEvaluableNode*>& statements = m_Statements->GetStatements();
    if (statements.empty())
        return MakeEmptyExpressionValue();
    if (statements.size() > 1)
        EvaluateLeadingStatements(values);
    return statements.back()->Evaluate(values);
}

[[gnu::noinline]] void ExpressionProgramNode::EvaluateLeadingStatements(ExpressionValueArray& values) const
{
    const dynamic_array<ExpressionEvaluableNode*>& statements = m_Statements->GetStatements();
    for (size_t i = 0; i + 1 < statements.size(); ++i)
        statements[i]->Evaluate(values);
}

std::int32_t ExpressionProgramNode::GetResultType() const
{
    const dynamic_array<ExpressionEvaluableNode*>& statements = m_Statements->GetStatements();
    return statements.empty() ? kBaseTypeNone : statements.back()->GetBaseType();
}

ExpressionSwizzle::ExpressionSwizzle(ExpressionParseContext& context, const char* letters)
    : ExpressionNode(context), m_Components{0, 0, 0, 0}, m_ComponentCount(0)
{
    for (; m_ComponentCount < 4 && letters[m_ComponentCount] != 0; ++m_ComponentCount)
    {
        switch (letters[m_ComponentCount])
        {
        case 'y':
            m_Components[m_ComponentCount] = 1;
            break;
        case 'z':
            m_Components[m_ComponentCount] = 2;
            break;
        case 'w':
            m_Components[m_ComponentCount] = 3;
            break;
        default:
            m_Components[m_ComponentCount] = 0;
            break;
        }
    }
}

ExpressionConstantNode::ExpressionConstantNode(ExpressionParseContext& context, std::int32_t baseType,
                                               const void* element, std::size_t size)
    : ExpressionEvaluableNode(context, baseType, 1, 1), m_Value(MakeZeroedExpressionValue(baseType, 1))
{
    std::memcpy(m_Value.data, element, size < kExpressionValueStorage ? size : kExpressionValueStorage);
}

ExpressionValue ExpressionConstantNode::Evaluate(ExpressionValueArray&)
{
    return m_Value;
}

ExpressionVariableNode::ExpressionVariableNode(ExpressionParseContext& context, const char* name,
                                               std::int32_t slot)
    : ExpressionEvaluableNode(context, kBaseTypeNone, 0, 1), m_Name(name, kMemString), m_Slot(slot)
{
}

ExpressionValue ExpressionVariableNode::Evaluate(ExpressionValueArray& values)
{
    if (m_Slot < 0 || static_cast<std::uint64_t>(m_Slot) >= values.size())
        return MakeEmptyExpressionValue();
    return values[static_cast<size_t>(m_Slot)];
}

ExpressionSwizzleNode::ExpressionSwizzleNode(ExpressionParseContext& context,
                                             ExpressionEvaluableNode* operand,
                                             const ExpressionSwizzle* swizzle)
    : ExpressionEvaluableNode(context, operand->GetBaseType(), swizzle->GetComponentCount(),
                              operand->GetDepth() + 1),
      m_Operand(operand), m_Swizzle(swizzle)
{
}

ExpressionValue ExpressionSwizzleNode::Evaluate(ExpressionValueArray& values)
{
    const ExpressionValue operand = m_Operand->Evaluate(values);
    const std::uint64_t componentCount = m_Swizzle->GetComponentCount();
    ExpressionValue result = MakeZeroedExpressionValue(operand.baseType, componentCount);
    // A component past the operand's count reads its storage there, zero for computed values.
    const std::size_t size = ExpressionElementSize(operand.baseType);
    for (std::uint64_t k = 0; k < componentCount && size != 0; ++k)
        std::memcpy(result.data + k * size, operand.data + m_Swizzle->GetComponent(k) * size, size);
    if (m_BaseType == kBaseTypeNone && IsExpressionElementType(operand.baseType))
        m_BaseType = operand.baseType;
    return result;
}

ExpressionCastNode::ExpressionCastNode(ExpressionParseContext& context, std::int32_t baseType,
                                       ExpressionEvaluableNode* operand)
    : ExpressionEvaluableNode(context, baseType, 1, operand->GetDepth() + 1), m_Operand(operand)
{
}

ExpressionValue ExpressionCastNode::Evaluate(ExpressionValueArray& values)
{
    const ExpressionValue operand = m_Operand->Evaluate(values);
    ExpressionValue result = MakeZeroedExpressionValue(m_BaseType, 1);
    switch (m_BaseType)
    {
    case kBaseTypeBool:
        WriteExpressionElement(result, 0, ReadConvertedExpressionElement<ExpressionBoolElement>(operand, 0));
        break;
    case kBaseTypeInt:
        WriteExpressionElement(result, 0, ReadConvertedExpressionElement<std::int32_t>(operand, 0));
        break;
    default:
        WriteExpressionElement(result, 0, ReadConvertedExpressionElement<float>(operand, 0));
        break;
    }
    return result;
}

ExpressionUnaryNode::ExpressionUnaryNode(ExpressionParseContext& context, ExpressionEvaluableNode* operand,
                                         std::int32_t op)
    : ExpressionEvaluableNode(context, op == kOperatorNot ? kBaseTypeBool : operand->GetBaseType(),
                              operand->GetCount(), operand->GetDepth() + 1),
      m_Operand(operand), m_Operator(op)
{
}

ExpressionValue ExpressionUnaryNode::Evaluate(ExpressionValueArray& values)
{
    const ExpressionValue operand = m_Operand->Evaluate(values);
    const std::uint64_t count = ClampExpressionCount(operand.count);
    if (m_Operator == kOperatorNot)
    {
        if (!IsExpressionElementType(operand.baseType))
            return operand;
        // Each element read as bool, then negated: a result byte is always 0 or 1.
        switch (operand.baseType)
        {
        case kBaseTypeBool:
            return NegateLogically<ExpressionBoolElement>(operand, count);
        case kBaseTypeInt:
            return NegateLogically<std::int32_t>(operand, count);
        default:
            return NegateLogically<float>(operand, count);
        }
    }
    if (operand.baseType == kBaseTypeInt)
    {
        // Negated on the unsigned bits: -2147483648 stays -2147483648.
        ExpressionValue result = MakeZeroedExpressionValue(kBaseTypeInt, count);
        for (std::uint64_t i = 0; i < count; ++i)
        {
            const std::uint32_t bits =
                static_cast<std::uint32_t>(ReadExpressionElement<std::int32_t>(operand, i));
            WriteExpressionElement(result, i, static_cast<std::int32_t>(0u - bits));
        }
        return result;
    }
    if (operand.baseType == kBaseTypeFloat)
    {
        // The sign bit flips: 0.0 gives -0.0 and NaN keeps its payload.
        ExpressionValue result = MakeZeroedExpressionValue(kBaseTypeFloat, count);
        for (std::uint64_t i = 0; i < count; ++i)
            WriteExpressionElement(result, i, ReadExpressionElement<std::uint32_t>(operand, i) ^ 0x80000000u);
        return result;
    }
    return operand;
}

ExpressionBinaryNode::ExpressionBinaryNode(ExpressionParseContext& context, ExpressionEvaluableNode* left,
                                           ExpressionEvaluableNode* right, std::int32_t op)
    : ExpressionEvaluableNode(context, CheckBinaryOperands(context, left, right, op),
                              left->GetCount() > right->GetCount() ? left->GetCount() : right->GetCount(),
                              DeeperOf(left, right) + 1),
      m_Left(left), m_Right(right), m_Operation(GetExpressionBinaryOperation(op))
{
}

ExpressionValue ExpressionBinaryNode::Evaluate(ExpressionValueArray& values)
{
    const ExpressionValue left = m_Left->Evaluate(values);
    const ExpressionValue right = m_Right->Evaluate(values);
    return m_Operation(left, right);
}

ExpressionVectorNode::ExpressionVectorNode(ExpressionParseContext& context, std::int32_t baseType,
                                           std::uint64_t count, ExpressionEvaluableNode* const* arguments)
    : ExpressionEvaluableNode(context, baseType, count, DeepestArgument(count, arguments) + 1),
      m_Arguments{nullptr, nullptr, nullptr, nullptr}
{
    for (std::uint64_t i = 0; i < count; ++i)
        m_Arguments[i] = arguments[i];
    CheckVectorArguments(context, baseType, count, arguments);
}

ExpressionValue ExpressionVectorNode::Evaluate(ExpressionValueArray& values)
{
    // Each argument's first element is taken bit for bit in the vector's layout; a variable of
    // another type is not converted.
    ExpressionValue result = MakeZeroedExpressionValue(m_BaseType, m_Count);
    const std::size_t size = ExpressionElementSize(m_BaseType);
    for (std::uint64_t i = 0; i < m_Count; ++i)
    {
        const ExpressionValue argument = m_Arguments[i]->Evaluate(values);
        std::memcpy(result.data + i * size, argument.data, size);
    }
    return result;
}

ExpressionAssignmentNode::ExpressionAssignmentNode(ExpressionParseContext& context,
                                                   ExpressionVariableNode* variable,
                                                   ExpressionEvaluableNode* value,
                                                   const ExpressionSwizzle* swizzle)
    : ExpressionEvaluableNode(context, value->GetBaseType(),
                              swizzle != nullptr ? swizzle->GetComponentCount() : value->GetCount(),
                              DeeperOf(variable, value) + 1),
      m_Variable(variable), m_Value(value), m_Swizzle(swizzle)
{
}

ExpressionValue ExpressionAssignmentNode::Evaluate(ExpressionValueArray& values)
{
    const ExpressionValue value = m_Value->Evaluate(values);
    const std::int32_t slot = m_Variable->GetSlot();
    if (slot < 0 || static_cast<std::uint64_t>(slot) >= values.size())
        return MakeEmptyExpressionValue();
    ExpressionValue& target = values[static_cast<size_t>(slot)];
    if (m_Swizzle == nullptr)
    {
        target = value;
        return target;
    }
    // Element k of the value goes to component k of the swizzle, converted to the slot's type;
    // the slot keeps its type and count.
    for (std::uint64_t k = 0; k < m_Swizzle->GetComponentCount(); ++k)
    {
        const std::uint64_t component = m_Swizzle->GetComponent(k);
        switch (target.baseType)
        {
        case kBaseTypeBool:
            WriteExpressionElement(target, component,
                                   ReadConvertedExpressionElement<ExpressionBoolElement>(value, k));
            break;
        case kBaseTypeInt:
            WriteExpressionElement(target, component, ReadConvertedExpressionElement<std::int32_t>(value, k));
            break;
        case kBaseTypeFloat:
            WriteExpressionElement(target, component, ReadConvertedExpressionElement<float>(value, k));
            break;
        default:
            break;
        }
    }
    return target;
}
