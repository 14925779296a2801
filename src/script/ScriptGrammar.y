/* The VRMLScript grammar: a script is a sequence of function definitions. The
   actions build the tree as they reduce; the current program and function are
   process-wide and set by ScriptProgram::compile and the function rules. */

%code requires {
#include "script/ScriptValue.h"
class ScriptFunction;
class ScriptReference;
typedef void* yyscan_t;
}

%code top {
#include <cstdlib>
#include <cstring>

#include "script/ScriptExpressions.h"
#include "script/ScriptProgram.h"

/* Both stacks start with room for 200 entries and double up to 10000. */
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
}

%define api.pure full
%define api.prefix {scriptyy}
%lex-param {yyscan_t scanner}
%parse-param {yyscan_t scanner}
%expect 1

%union {
    double num;
    char* str;
    ScriptObject* expr;
    ScriptReference* target;
    ScriptStatement* stmt;
    ScriptArray* list;
    ScriptFunction* function;
    int count;
}

%code {
int scriptyylex(SCRIPTYYSTYPE* value, yyscan_t scanner);
void scriptyyerror(yyscan_t scanner, const char* message);

namespace {

// Deeper trees than this are refused like a parser stack overflow, since the
// interpreter walks them recursively.
constexpr int32_t kMaxTreeDepth = 5000;
ScriptObject* gOrphan = nullptr;

ScriptProgram* program() { return ScriptProgram::current(); }

void report(const char* message) {
    if (ScriptProgram* p = program()) p->reportParseError(message);
}

// Lets go of a node that no parent took.
void discard(ScriptStatement* node) {
    if (node) {
        node->retain();
        node->dispose();
    }
}

ScriptArray* newList(ScriptStatement* first) {
    auto* list = new ScriptArray();
    if (first) {
        first->retain();
        list->append(first);
    }
    return list;
}

ScriptArray* append(ScriptArray* list, ScriptStatement* node) {
    if (node) {
        node->retain();
        list->append(node);
    }
    return list;
}

ScriptObject* resolve(char* name) {
    ScriptFunction* function = ScriptProgram::currentFunction();
    ScriptObject* node = nullptr;
    if (std::strcmp(name, "Math") != 0 && function) node = function->resolveName(name);
    std::free(name);
    return node;
}

ScriptObject* compound(ScriptObject* target, ScriptObject* value, int32_t op) {
    auto* reference = static_cast<ScriptReference*>(target);
    return new ScriptAssignExpr(reference, new ScriptArithExpr(target, value, op));
}

ScriptObject* makeCall(char* name, ScriptArray* arguments) {
    ScriptObject* call;
    if (ScriptFunction* function = program()->findFunction(name)) {
        call = new ScriptCall(function, arguments);
    } else {
        auto* named = new ScriptNamedCall(name, arguments);
        program()->addUnresolvedCall(named);
        call = named;
    }
    std::free(name);
    scriptDisposeList(arguments);
    return call;
}

}  // namespace

/* A node deeper than the limit ends the parse. The node is let go after the
   parser has cleaned its stack, since it holds the children still there. */
#define CHECK_DEPTH(node)                                          \
    do {                                                           \
        if ((node) && (node)->getDepth() > kMaxTreeDepth) {        \
            report("parser stack overflow");                       \
            gOrphan = (node);                                      \
            YYABORT;                                               \
        }                                                          \
    } while (0)
}

%token <num> NUMBER 258
%token <str> STRING 259
%token <str> IDENTIFIER 260
%token ASSIGN 261 FUNCTION 262 IF 263 ELSE 264 FOR 265 IN 266 WHILE 267 WITH 268
%token BREAK 269 CONTINUE 270 RETURN 271 NEW 272 VAR 273 NULLVALUE 274 COMMA 275
%token PLUSEQ 276 MINUSEQ 277 MULEQ 278 DIVEQ 279 MODEQ 280 SHREQ 281 SHLEQ 282
%token USHREQ 283 ANDEQ 284 XOREQ 285 OREQ 286
%token QUESTION 287 COLON 288 OR 289 AND 290 BITOR 291 BITXOR 292 BITAND 293
%token EQ 294 NE 295 LT 296 LE 297 GE 298 GT 299 SHR 300 SHL 301 USHR 302
%token PLUS 303 MINUS 304 MUL 305 DIV 306 MOD 307 NOT 308 UNARY 309 BITNOT 310
%token INC 311 DEC 312 DOT 313 LBRACKET 314 RBRACKET 315 RESERVED 666

%left COMMA
%right ASSIGN PLUSEQ MINUSEQ MULEQ DIVEQ MODEQ SHREQ SHLEQ USHREQ ANDEQ XOREQ OREQ
%left QUESTION COLON
%left OR
%left AND
%left BITOR
%left BITXOR
%left BITAND
%left EQ NE
%left LT LE GE GT
%left SHR SHL USHR
%left PLUS MINUS
%left MUL DIV MOD
%right NOT BITNOT UNARY
%left INC DEC DOT LBRACKET

%type <function> function_name
%type <count> parameters
%type <list> body statements var_items arguments
%type <stmt> statement return_statement if_statement for_statement while_statement
%type <stmt> with_statement break_statement continue_statement var_statement
%type <expr> var_item optional_expression expression_list expression call method_call
%type <expr> new_expression member element variable target_variable
%type <target> target

%destructor { std::free($$); } <str>
%destructor { discard($$); } <expr> <stmt> <target>
%destructor { scriptDisposeList($$); } <list>

%%

program
    : functions
    | %empty
    ;

functions
    : functions function
    | function
    ;

function
    : FUNCTION function_name '(' parameters ')' body { $2->setBody($6); }
    ;

function_name
    : IDENTIFIER { $$ = program()->newFunction($1); std::free($1); }
    ;

parameters
    : parameters COMMA IDENTIFIER {
          if (ScriptFunction* f = ScriptProgram::currentFunction()) f->addParameter($3);
          std::free($3);
          $$ = $1 + 1;
      }
    | IDENTIFIER {
          if (ScriptFunction* f = ScriptProgram::currentFunction()) f->addParameter($1);
          std::free($1);
          $$ = 1;
      }
    | %empty { $$ = 0; }
    ;

body
    : '{' statements '}' { $$ = $2; }
    | '{' '}' { $$ = new ScriptArray(); }
    | statement { $$ = newList($1); }
    ;

statements
    : statements statement { $$ = append($1, $2); }
    | statement { $$ = newList($1); }
    ;

statement
    : if_statement
    | for_statement
    | while_statement
    | expression_list ';' { $$ = $1; }
    | return_statement ';'
    | with_statement
    | break_statement ';'
    | continue_statement ';'
    | var_statement ';'
    | ';' { $$ = nullptr; }
    ;

return_statement
    : RETURN expression_list { $$ = new ScriptReturnStatement($2); }
    | RETURN { $$ = new ScriptReturnStatement(nullptr); }
    ;

if_statement
    : IF '(' expression_list ')' body { $$ = new ScriptIfStatement($3, $5, nullptr); }
    | IF '(' expression_list ')' body ELSE body { $$ = new ScriptIfStatement($3, $5, $7); }
    ;

for_statement
    : FOR '(' optional_expression ';' optional_expression ';' optional_expression ')' body {
          $$ = new ScriptForStatement($3, $5, $7, $9);
      }
    | FOR '(' variable IN expression ')' body {
          report("<for..in> statement not implemented");
          $$ = new ScriptForInStatement($3, $5, $7);
      }
    ;

break_statement
    : BREAK { $$ = new ScriptBreakStatement(); }
    ;

continue_statement
    : CONTINUE { $$ = new ScriptContinueStatement(); }
    ;

with_statement
    : WITH '(' expression ')' body {
          report("<with> statement not implemented");
          $$ = new ScriptWithStatement($3, $5);
      }
    ;

while_statement
    : WHILE '(' expression_list ')' body { $$ = new ScriptWhileStatement($3, $5); }
    ;

var_item
    : IDENTIFIER {
          ScriptFunction* f = ScriptProgram::currentFunction();
          $$ = new ScriptAssignExpr(f ? f->declareLocal($1) : nullptr, nullptr);
          std::free($1);
      }
    | IDENTIFIER ASSIGN expression {
          ScriptFunction* f = ScriptProgram::currentFunction();
          $$ = new ScriptAssignExpr(f ? f->declareLocal($1) : nullptr, $3);
          std::free($1);
      }
    ;

var_items
    : var_items COMMA var_item { $$ = append($1, $3); }
    | var_item { $$ = newList($1); }
    | %empty { $$ = new ScriptArray(); }
    ;

var_statement
    : VAR var_items { $$ = new ScriptBlockStatement($2); }
    ;

optional_expression
    : expression_list
    | %empty { $$ = nullptr; }
    ;

expression_list
    : expression
    | expression COMMA expression_list { $$ = new ScriptCommaExpr($1, $3); CHECK_DEPTH($$); }
    ;

expression
    : '(' expression_list ')' { $$ = $2; }
    | MINUS expression %prec UNARY { $$ = new ScriptUnaryExpr($2, kOpSub); CHECK_DEPTH($$); }
    | NOT expression { $$ = new ScriptNotExpr($2); CHECK_DEPTH($$); }
    | BITNOT expression { $$ = new ScriptUnaryExpr($2, kOpBitNot); CHECK_DEPTH($$); }
    | target ASSIGN expression { $$ = new ScriptAssignExpr($1, $3); CHECK_DEPTH($$); }
    | target PLUSEQ expression { $$ = compound($1, $3, kOpAdd); CHECK_DEPTH($$); }
    | target MINUSEQ expression { $$ = compound($1, $3, kOpSub); CHECK_DEPTH($$); }
    | target MULEQ expression { $$ = compound($1, $3, kOpMul); CHECK_DEPTH($$); }
    | target DIVEQ expression { $$ = compound($1, $3, kOpDiv); CHECK_DEPTH($$); }
    | target MODEQ expression { $$ = compound($1, $3, kOpMod); CHECK_DEPTH($$); }
    | target ANDEQ expression { $$ = compound($1, $3, kOpBitAnd); CHECK_DEPTH($$); }
    | target OREQ expression { $$ = compound($1, $3, kOpBitOr); CHECK_DEPTH($$); }
    | target XOREQ expression { $$ = compound($1, $3, kOpBitXor); CHECK_DEPTH($$); }
    | target SHLEQ expression { $$ = compound($1, $3, kOpShl); CHECK_DEPTH($$); }
    | target SHREQ expression { $$ = compound($1, $3, kOpShr); CHECK_DEPTH($$); }
    | target USHREQ expression { $$ = compound($1, $3, kOpUshr); CHECK_DEPTH($$); }
    | INC expression %prec UNARY { $$ = new ScriptIncDecExpr($2, true, true); CHECK_DEPTH($$); }
    | DEC expression %prec UNARY { $$ = new ScriptIncDecExpr($2, false, true); CHECK_DEPTH($$); }
    | expression INC { $$ = new ScriptIncDecExpr($1, true, false); CHECK_DEPTH($$); }
    | expression DEC { $$ = new ScriptIncDecExpr($1, false, false); CHECK_DEPTH($$); }
    | expression QUESTION expression COLON expression {
          $$ = new ScriptConditionalExpr($1, $3, $5);
          CHECK_DEPTH($$);
      }
    | expression EQ expression { $$ = new ScriptCompareExpr($1, $3, kOpEq); CHECK_DEPTH($$); }
    | expression NE expression { $$ = new ScriptCompareExpr($1, $3, kOpNe); CHECK_DEPTH($$); }
    | expression LT expression { $$ = new ScriptCompareExpr($1, $3, kOpLt); CHECK_DEPTH($$); }
    | expression LE expression { $$ = new ScriptCompareExpr($1, $3, kOpLe); CHECK_DEPTH($$); }
    | expression GE expression { $$ = new ScriptCompareExpr($1, $3, kOpGe); CHECK_DEPTH($$); }
    | expression GT expression { $$ = new ScriptCompareExpr($1, $3, kOpGt); CHECK_DEPTH($$); }
    | expression AND expression { $$ = new ScriptCompareExpr($1, $3, kOpAnd); CHECK_DEPTH($$); }
    | expression OR expression { $$ = new ScriptCompareExpr($1, $3, kOpOr); CHECK_DEPTH($$); }
    | expression PLUS expression { $$ = new ScriptArithExpr($1, $3, kOpAdd); CHECK_DEPTH($$); }
    | expression MINUS expression { $$ = new ScriptArithExpr($1, $3, kOpSub); CHECK_DEPTH($$); }
    | expression MUL expression { $$ = new ScriptArithExpr($1, $3, kOpMul); CHECK_DEPTH($$); }
    | expression DIV expression { $$ = new ScriptArithExpr($1, $3, kOpDiv); CHECK_DEPTH($$); }
    | expression MOD expression { $$ = new ScriptArithExpr($1, $3, kOpMod); CHECK_DEPTH($$); }
    | expression BITAND expression { $$ = new ScriptArithExpr($1, $3, kOpBitAnd); CHECK_DEPTH($$); }
    | expression BITOR expression { $$ = new ScriptArithExpr($1, $3, kOpBitOr); CHECK_DEPTH($$); }
    | expression BITXOR expression { $$ = new ScriptArithExpr($1, $3, kOpBitXor); CHECK_DEPTH($$); }
    | expression SHL expression { $$ = new ScriptArithExpr($1, $3, kOpShl); CHECK_DEPTH($$); }
    | expression SHR expression { $$ = new ScriptArithExpr($1, $3, kOpShr); CHECK_DEPTH($$); }
    | expression USHR expression { $$ = new ScriptArithExpr($1, $3, kOpUshr); CHECK_DEPTH($$); }
    | STRING { $$ = new ScriptConstant($1); }
    | NUMBER { $$ = new ScriptConstant($1); }
    | NULLVALUE { $$ = new ScriptConstant(0.0); }
    | method_call
    | call
    | new_expression
    | member
    | element
    | variable
    ;

arguments
    : arguments COMMA expression { $$ = append($1, $3); }
    | expression { $$ = newList($1); }
    | %empty { $$ = new ScriptArray(); }
    ;

call
    : IDENTIFIER '(' arguments ')' { $$ = makeCall($1, $3); CHECK_DEPTH($$); }
    ;

method_call
    : expression DOT IDENTIFIER '(' arguments ')' {
          $$ = new ScriptMethodCall($1, $3, $5);
          std::free($3);
          scriptDisposeList($5);
          CHECK_DEPTH($$);
      }
    ;

new_expression
    : NEW IDENTIFIER '(' arguments ')' {
          $$ = new ScriptNewExpr($2, $4);
          std::free($2);
          scriptDisposeList($4);
          CHECK_DEPTH($$);
      }
    ;

target
    : member { $$ = static_cast<ScriptReference*>($1); }
    | element { $$ = static_cast<ScriptReference*>($1); }
    | target_variable { $$ = static_cast<ScriptReference*>($1); }
    ;

member
    : expression DOT IDENTIFIER { $$ = new ScriptMemberExpr($1, $3); std::free($3); CHECK_DEPTH($$); }
    ;

element
    : expression LBRACKET expression_list RBRACKET { $$ = new ScriptElementExpr($1, $3); CHECK_DEPTH($$); }
    ;

variable
    : IDENTIFIER { $$ = resolve($1); }
    ;

target_variable
    : IDENTIFIER { $$ = resolve($1); }
    ;

%%

void scriptParseWith(yyscan_t scanner) {
    gOrphan = nullptr;
    scriptyyparse(scanner);
    discard(gOrphan);
    gOrphan = nullptr;
}

void scriptyyerror(yyscan_t, const char* message) {
    if (std::strcmp(message, "syntax error") == 0) message = "parse error";
    else if (std::strcmp(message, "memory exhausted") == 0) message = "parser stack overflow";
    report(message);
}
