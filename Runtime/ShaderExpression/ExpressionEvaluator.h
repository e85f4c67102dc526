#pragma once
// The shader expression language: a small typed language over bool, int and float scalars and
// vectors of two to four elements, in which the Vulkan device's GPU programs write their keyword
// expressions. A text is a sequence of statements separated by semicolons; each is an expression,
// which may assign to a variable; the last statement's value is the result. Variables are named
// values the caller supplies at evaluation, numbered by a variable table that several evaluators
// may share.
//
// ExpressionEvaluator is the one object through which the engine uses the language. Calling
// order: construct, Parse once, Evaluate any number of times (GetResultType at will), destroy.
// Parse returns false for a text the grammar refuses or finds ambiguous, for a parse stack or tree
// that grows too deep, and for a text that fails a type check; its messages go to the caller's
// error text. An evaluator whose Parse failed, or never ran, has no program: Evaluate gives the
// empty value (which reads as false) and GetResultType kBaseTypeNone. Nothing here ends the
// process or writes to standard output; only the ambiguity report goes to the console log.
//
// This library needs only the core runtime. One evaluator is used by one thread at a time;
// evaluators may parse on different threads at once unless they share a variable table, and
// evaluate at once unless they share a values array. Evaluate allocates nothing.

#include "Runtime/Core/Containers/String.h"
#include "Runtime/ShaderExpression/ExpressionValue.h"
#include "Runtime/ShaderExpression/ExpressionVariableTable.h"

struct ExpressionParseContext;

class ExpressionEvaluator
{
public:
    // Copies the source (a string that refers to outside memory is copied as such a reference, so
    // that memory must outlive the evaluator); the parse context and every node are allocated
    // under label. Nothing is scanned or parsed yet.
    ExpressionEvaluator(const core::string& source, MemLabelIdentifier label);
    ~ExpressionEvaluator();

    ExpressionEvaluator(const ExpressionEvaluator&) = delete;
    ExpressionEvaluator& operator=(const ExpressionEvaluator&) = delete;

    // Builds the syntax tree. Variable names are found in, or added to, variables (which must be
    // given); messages, one line each, are appended to errorText when it is not null. A second
    // Parse starts over.
    bool Parse(ExpressionVariableTable* variables, core::string* errorText);

    // Runs the statements in order against values (one value per slot of the variable table) and
    // returns the last one's value; assignments stay in values.
    ExpressionValue Evaluate(ExpressionValueArray& values);

    // The base type the last statement recorded: known after parsing for literals, casts, vector
    // constructors and operators over typed operands; none for a variable until a swizzle of it
    // has been evaluated.
    ExpressionBaseType GetResultType() const;

private:
    MemLabelIdentifier m_Label;
    core::string m_Source;
    bool m_Parsed;
    ExpressionParseContext* m_Context;
};
