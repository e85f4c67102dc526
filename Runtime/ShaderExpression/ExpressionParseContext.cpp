#include "Runtime/ShaderExpression/ExpressionParseContext.h"

#include <cstring>

#include "Runtime/ShaderExpression/ExpressionNodes.h"
#include "Runtime/ShaderExpression/ExpressionVariableTable.h"

void ExpressionParseContext::ReportError(const char* message)
{
    if (errorText == nullptr)
        return;
    errorText->append(message);
    errorText->append("\n");
}

void ExpressionParseContext::ReportTypeError(const char* message)
{
    ReportError(message);
    typeError = true;
}

void ExpressionParseContext::DestroyNodes()
{
    for (ExpressionNode* node : nodes)
    {
        if (node == nullptr)
            continue;
        node->~ExpressionNode();
        FreeWithLabel(node, label);
    }
    nodes.clear();
    root = nullptr;
    typeError = false;
}

ExpressionVariableNode* ExpressionParseContext::MakeVariable(const char* name)
{
    if (variables == nullptr)
        return nullptr;
    const core::string text(name, kMemString);
    const std::int32_t slot = text.size() == std::strlen(name) ? variables->FindOrAdd(text) : -1;
    if (slot < 0)
        return nullptr;
    ExpressionVariableNode* node = MakeEvaluable<ExpressionVariableNode>(name, slot);
    if (node == nullptr || node->GetName().size() != text.size())
        return nullptr;
    return node;
}

ExpressionVectorNode* ExpressionParseContext::MakeVector(std::int32_t baseType, std::uint64_t count,
                                                         ExpressionEvaluableNode* first,
                                                         ExpressionEvaluableNode* second,
                                                         ExpressionEvaluableNode* third,
                                                         ExpressionEvaluableNode* fourth)
{
    ExpressionEvaluableNode* const arguments[4] = {first, second, third, fourth};
    return MakeEvaluable<ExpressionVectorNode>(baseType, count, arguments);
}
