#pragma once
// The scanner of the expression language: cuts a source text into the parser's tokens, taking the
// longest match at each position (the rule listed first wins a tie), and gives literals,
// identifiers and swizzles their values. A scanner reads the caller's bytes in place, bounded by
// their size (a zero byte inside is just an unknown character); it allocates nothing and keeps all
// its state in the ExpressionScanner record, so scanners of different parses are independent.
//
// Characters that start no token (a carriage return, '#', a lone '.' or '_', any byte outside
// ASCII) are skipped without a word. An identifier of 128 characters or more does not fit its
// value: the scanner reports it through the parse context's error text and returns a token no rule
// takes, so the parse fails; the parser's own message about that token is then dropped.

#include <cstddef>

#include "Runtime/ShaderExpression/ExpressionSemanticValue.h"

struct ExpressionParseContext;

struct ExpressionScanner
{
    const char* position;
    const char* end;
    ExpressionParseContext* context; // receives the scanner's refusals; may be null
    bool refusedToken;               // an identifier was refused; the parse is failing on it
};

void StartExpressionScanner(ExpressionScanner& scanner, const char* text, std::size_t size,
                            ExpressionParseContext* context);

// The next token's number, its value written to value; 0 at the end of the text.
int Expressionlex(ExpressionSemanticValue* value, ExpressionScanner* scanner);
