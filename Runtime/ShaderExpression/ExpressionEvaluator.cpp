#include "Runtime/ShaderExpression/ExpressionEvaluator.h"

#include "Runtime/ShaderExpression/ExpressionGrammar.h"
#include "Runtime/ShaderExpression/ExpressionNodes.h"
#include "Runtime/ShaderExpression/ExpressionParseContext.h"
#include "Runtime/ShaderExpression/ExpressionScanner.h"

ExpressionEvaluator::ExpressionEvaluator(const core::string& source, MemLabelIdentifier label)
    : m_Label(label), m_Source(source), m_Parsed(false),
      m_Context(MOXEL_NEW(ExpressionParseContext, label, label))
{
}

ExpressionEvaluator::~ExpressionEvaluator()
{
    MOXEL_DELETE(m_Context, m_Label);
}

bool ExpressionEvaluator::Parse(ExpressionVariableTable* variables, core::string* errorText)
{
    m_Parsed = false;
    if (m_Context == nullptr)
    {
        if (errorText != nullptr)
            errorText->append("memory exhausted\n");
        return false;
    }
    ExpressionParseContext& context = *m_Context;
    context.DestroyNodes();
    context.variables = variables;
    context.errorText = errorText;
    if (variables == nullptr)
        context.ReportError("No variable table given for the expression's variables");
    else
    {
        ExpressionScanner scanner;
        StartExpressionScanner(scanner, m_Source.c_str(), m_Source.size(), &context);
        const int result = Expressionparse(&scanner, &context);
        // A text that failed a type check is refused as well: its value would not mean what it says.
        m_Parsed = result == 0 && context.root != nullptr && !context.typeError;
    }
    // The caller's table and text are theirs again; evaluation does not use them.
    context.variables = nullptr;
    context.errorText = nullptr;
    return m_Parsed;
}

ExpressionValue ExpressionEvaluator::Evaluate(ExpressionValueArray& values)
{
    if (!m_Parsed)
        return MakeEmptyExpressionValue();
    return m_Context->root->Evaluate(values);
}

ExpressionBaseType ExpressionEvaluator::GetResultType() const
{
    if (!m_Parsed)
        return kBaseTypeNone;
    return static_cast<ExpressionBaseType>(m_Context->root->GetResultType());
}
