// The grammar of the expression language, for bison's generalized LR parser (generated at build
// time into ExpressionGrammar.cpp and ExpressionGrammar.h).
//
// The place of a postfix swizzle is left open: after the operand of a prefix operator, a cast or a
// binary operator, and after the right side of an assignment, '.x' may apply to that operand or to
// the whole construct. The parser follows both readings and the dynamic precedences (%dprec) choose
// between readings that both succeed: the swizzle's is below every operator's, so a swizzle applies
// to the nearest operand ('-v.x' is -(v.x)). The casts have none, so '(int)v.x' is ambiguous and
// refused. Those are the only conflicts: 20 shift/reduce conflicts on SWZ, none reduce/reduce.
//
// Rule actions make the syntax-tree nodes through the parse context; a node that cannot be made
// (no memory, or a tree deeper than the context allows) ends the parse as the parser's own stack
// limit does, with "memory exhausted". The ambiguity report goes to the console log.

%glr-parser
%define api.pure
%define api.prefix {Expression}
%define api.token.prefix {kToken}
%define api.value.type {ExpressionSemanticValue}
%define parse.error verbose
%define parse.trace
%expect 20
%expect-rr 0

%param {ExpressionScanner* scanner}
%parse-param {ExpressionParseContext* context}

%code requires {
#include "Runtime/ShaderExpression/ExpressionSemanticValue.h"
struct ExpressionParseContext;
struct ExpressionScanner;
}

%code {
#include <cstdarg>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/ShaderExpression/ExpressionNodes.h"
#include "Runtime/ShaderExpression/ExpressionParseContext.h"
#include "Runtime/ShaderExpression/ExpressionScanner.h"

void Expressionerror(ExpressionScanner* scanner, ExpressionParseContext* context, const char* message);

// The parser's reports (the ambiguity trees) go to the console log, never to a stream of their own.
static void ExpressionParserPrintf(FILE*, const char* format, ...) __attribute__((format(printf, 2, 3)));
static void ExpressionParserPrintf(FILE*, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    LogWriteV(kLogTypeConsole, format, arguments);
    va_end(arguments);
}
#define YYFPRINTF ExpressionParserPrintf

// A node that could not be made ends the parse with the parser's own "memory exhausted".
#define EXPRESSION_MADE(made)                                                                      \
    do                                                                                             \
    {                                                                                              \
        if ((made) == nullptr)                                                                     \
            yyMemoryExhausted(yystackp);                                                           \
    } while (0)

#define EXPRESSION_CONSTANT(type, literal)                                                         \
    context->MakeEvaluable<ExpressionConstantNode>((type), &(literal), sizeof(literal))
#define EXPRESSION_BINARY(left, op, right) context->MakeEvaluable<ExpressionBinaryNode>((left), (right), (op))
}

// The end of the text is named as the parser's error messages name it.
%token END 0 "$end"
%token <floatValue> FLOAT
%token <boolValue> BOOLEAN
%token <intValue> INTEGER
%token <text> IDENTIFIER
%token <letters> SWZ
%token COMMA SEMICOLON ASSIGNMENT AND OR EQUALS NEQUALS LT LE GT GE PLUS MINUS MUL DIV NOT NEG LEFT RIGHT
%token RETURN FLOAT_CAST INT_CAST BOOL_CAST FVEC2 FVEC3 FVEC4 IVEC2 IVEC3 IVEC4 BVEC2 BVEC3 BVEC4
%token SWZ1 SWZ2 SWZ3 SWZ4

%type <program> PROGRAM
%type <statements> STATEMENTLIST
%type <node> STATEMENT EXPRESSION ASSIGNMENT_EXPR
%type <swizzle> SWIZZLE

// Loosest first. The assignment's right side takes every binary operator, and prefix operators
// bind tighter than all of them; SWZ has no precedence, which leaves its conflicts to the GLR
// parser.
%precedence ASSIGNMENT
%left AND OR
%left EQUALS NEQUALS
%left LT LE GT GE
%left PLUS MINUS
%left MUL DIV
%precedence NOT NEG FLOAT_CAST INT_CAST BOOL_CAST

%start PROGRAM

%%

PROGRAM
    : STATEMENTLIST { $$ = context->Make<ExpressionProgramNode>($1); EXPRESSION_MADE($$); context->root = $$; }
    ;

STATEMENTLIST
    : STATEMENTLIST SEMICOLON %dprec 1 { $$ = $1; }
    | STATEMENTLIST SEMICOLON STATEMENT %dprec 1
        { $$ = $1; if (!$$->Append($3)) yyMemoryExhausted(yystackp); }
    | STATEMENT %dprec 2
        {
            $$ = context->Make<ExpressionStatementList>();
            EXPRESSION_MADE($$);
            if (!$$->Append($1))
                yyMemoryExhausted(yystackp);
        }
    ;

STATEMENT
    : EXPRESSION { $$ = $1; }
    ;

SWIZZLE
    : SWZ { $$ = context->Make<ExpressionSwizzle>($1); EXPRESSION_MADE($$); }
    ;

EXPRESSION
    : BOOLEAN { $$ = EXPRESSION_CONSTANT(kBaseTypeBool, $1); EXPRESSION_MADE($$); }
    | INTEGER { $$ = EXPRESSION_CONSTANT(kBaseTypeInt, $1); EXPRESSION_MADE($$); }
    | FLOAT { $$ = EXPRESSION_CONSTANT(kBaseTypeFloat, $1); EXPRESSION_MADE($$); }
    | IDENTIFIER { $$ = context->MakeVariable($1); EXPRESSION_MADE($$); }
    | EXPRESSION SWIZZLE %dprec 6
        { $$ = context->MakeEvaluable<ExpressionSwizzleNode>($1, $2); EXPRESSION_MADE($$); }
    | BOOL_CAST EXPRESSION { $$ = context->MakeEvaluable<ExpressionBoolCastNode>($2); EXPRESSION_MADE($$); }
    | INT_CAST EXPRESSION { $$ = context->MakeEvaluable<ExpressionIntCastNode>($2); EXPRESSION_MADE($$); }
    | FLOAT_CAST EXPRESSION { $$ = context->MakeEvaluable<ExpressionFloatCastNode>($2); EXPRESSION_MADE($$); }
    | EXPRESSION AND EXPRESSION %dprec 9 { $$ = EXPRESSION_BINARY($1, kOperatorAnd, $3); EXPRESSION_MADE($$); }
    | EXPRESSION OR EXPRESSION %dprec 9 { $$ = EXPRESSION_BINARY($1, kOperatorOr, $3); EXPRESSION_MADE($$); }
    | EXPRESSION EQUALS EXPRESSION %dprec 10
        { $$ = EXPRESSION_BINARY($1, kOperatorEquals, $3); EXPRESSION_MADE($$); }
    | EXPRESSION NEQUALS EXPRESSION %dprec 10
        { $$ = EXPRESSION_BINARY($1, kOperatorNotEquals, $3); EXPRESSION_MADE($$); }
    | EXPRESSION LT EXPRESSION %dprec 11 { $$ = EXPRESSION_BINARY($1, kOperatorLess, $3); EXPRESSION_MADE($$); }
    | EXPRESSION LE EXPRESSION %dprec 11
        { $$ = EXPRESSION_BINARY($1, kOperatorLessEqual, $3); EXPRESSION_MADE($$); }
    | EXPRESSION GT EXPRESSION %dprec 11
        { $$ = EXPRESSION_BINARY($1, kOperatorGreater, $3); EXPRESSION_MADE($$); }
    | EXPRESSION GE EXPRESSION %dprec 11
        { $$ = EXPRESSION_BINARY($1, kOperatorGreaterEqual, $3); EXPRESSION_MADE($$); }
    | EXPRESSION PLUS EXPRESSION %dprec 12 { $$ = EXPRESSION_BINARY($1, kOperatorPlus, $3); EXPRESSION_MADE($$); }
    | EXPRESSION MINUS EXPRESSION %dprec 12
        { $$ = EXPRESSION_BINARY($1, kOperatorMinus, $3); EXPRESSION_MADE($$); }
    | EXPRESSION MUL EXPRESSION %dprec 13
        { $$ = EXPRESSION_BINARY($1, kOperatorMultiply, $3); EXPRESSION_MADE($$); }
    | EXPRESSION DIV EXPRESSION %dprec 13
        { $$ = EXPRESSION_BINARY($1, kOperatorDivide, $3); EXPRESSION_MADE($$); }
    | NOT EXPRESSION %dprec 14
        { $$ = context->MakeEvaluable<ExpressionUnaryNode>($2, kOperatorNot); EXPRESSION_MADE($$); }
    | MINUS EXPRESSION %prec NEG %dprec 14
        { $$ = context->MakeEvaluable<ExpressionUnaryNode>($2, kOperatorNegate); EXPRESSION_MADE($$); }
    | LEFT EXPRESSION RIGHT %dprec 16 { $$ = $2; }
    | ASSIGNMENT_EXPR %dprec 15 { $$ = $1; }
    | FVEC4 LEFT EXPRESSION COMMA EXPRESSION COMMA EXPRESSION COMMA EXPRESSION RIGHT
        { $$ = context->MakeVector(kBaseTypeFloat, 4, $3, $5, $7, $9); EXPRESSION_MADE($$); }
    | FVEC4 LEFT EXPRESSION RIGHT { $$ = context->MakeVector(kBaseTypeFloat, 4, $3, $3, $3, $3); EXPRESSION_MADE($$); }
    | IVEC4 LEFT EXPRESSION COMMA EXPRESSION COMMA EXPRESSION COMMA EXPRESSION RIGHT
        { $$ = context->MakeVector(kBaseTypeInt, 4, $3, $5, $7, $9); EXPRESSION_MADE($$); }
    | IVEC4 LEFT EXPRESSION RIGHT { $$ = context->MakeVector(kBaseTypeInt, 4, $3, $3, $3, $3); EXPRESSION_MADE($$); }
    | BVEC4 LEFT EXPRESSION COMMA EXPRESSION COMMA EXPRESSION COMMA EXPRESSION RIGHT
        { $$ = context->MakeVector(kBaseTypeBool, 4, $3, $5, $7, $9); EXPRESSION_MADE($$); }
    | BVEC4 LEFT EXPRESSION RIGHT { $$ = context->MakeVector(kBaseTypeBool, 4, $3, $3, $3, $3); EXPRESSION_MADE($$); }
    | FVEC3 LEFT EXPRESSION COMMA EXPRESSION COMMA EXPRESSION RIGHT
        { $$ = context->MakeVector(kBaseTypeFloat, 3, $3, $5, $7); EXPRESSION_MADE($$); }
    | FVEC3 LEFT EXPRESSION RIGHT { $$ = context->MakeVector(kBaseTypeFloat, 3, $3, $3, $3); EXPRESSION_MADE($$); }
    | IVEC3 LEFT EXPRESSION COMMA EXPRESSION COMMA EXPRESSION RIGHT
        { $$ = context->MakeVector(kBaseTypeInt, 3, $3, $5, $7); EXPRESSION_MADE($$); }
    | IVEC3 LEFT EXPRESSION RIGHT { $$ = context->MakeVector(kBaseTypeInt, 3, $3, $3, $3); EXPRESSION_MADE($$); }
    | BVEC3 LEFT EXPRESSION COMMA EXPRESSION COMMA EXPRESSION RIGHT
        { $$ = context->MakeVector(kBaseTypeBool, 3, $3, $5, $7); EXPRESSION_MADE($$); }
    | BVEC3 LEFT EXPRESSION RIGHT { $$ = context->MakeVector(kBaseTypeBool, 3, $3, $3, $3); EXPRESSION_MADE($$); }
    | FVEC2 LEFT EXPRESSION COMMA EXPRESSION RIGHT
        { $$ = context->MakeVector(kBaseTypeFloat, 2, $3, $5); EXPRESSION_MADE($$); }
    | FVEC2 LEFT EXPRESSION RIGHT { $$ = context->MakeVector(kBaseTypeFloat, 2, $3, $3); EXPRESSION_MADE($$); }
    | IVEC2 LEFT EXPRESSION COMMA EXPRESSION RIGHT
        { $$ = context->MakeVector(kBaseTypeInt, 2, $3, $5); EXPRESSION_MADE($$); }
    | IVEC2 LEFT EXPRESSION RIGHT { $$ = context->MakeVector(kBaseTypeInt, 2, $3, $3); EXPRESSION_MADE($$); }
    | BVEC2 LEFT EXPRESSION COMMA EXPRESSION RIGHT
        { $$ = context->MakeVector(kBaseTypeBool, 2, $3, $5); EXPRESSION_MADE($$); }
    | BVEC2 LEFT EXPRESSION RIGHT { $$ = context->MakeVector(kBaseTypeBool, 2, $3, $3); EXPRESSION_MADE($$); }
    ;

ASSIGNMENT_EXPR
    : IDENTIFIER ASSIGNMENT EXPRESSION
        {
            ExpressionVariableNode* variable = context->MakeVariable($1);
            EXPRESSION_MADE(variable);
            $$ = context->MakeEvaluable<ExpressionAssignmentNode>(variable, $3, nullptr);
            EXPRESSION_MADE($$);
        }
    | IDENTIFIER SWIZZLE ASSIGNMENT EXPRESSION
        {
            ExpressionVariableNode* variable = context->MakeVariable($1);
            EXPRESSION_MADE(variable);
            $$ = context->MakeEvaluable<ExpressionAssignmentNode>(variable, $4, $2);
            EXPRESSION_MADE($$);
        }
    ;

%%

void Expressionerror(ExpressionScanner* scanner, ExpressionParseContext* context, const char* message)
{
    // A token the scanner refused has been reported already, with its reason.
    if (scanner->refusedToken)
        return;
    context->ReportError(message);
}
