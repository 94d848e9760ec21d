#pragma once
// The syntax tree of one shader source, as the parser builds it and the compiler reads it.

#include "platform/d3dx9/HlslLexer.h"

#include <memory>
#include <string>
#include <vector>

struct HlslTypeName {
    std::string name; // "float4", "float4x4", "sampler2D", a structure's name, "void"
    HlslPos pos;
};

struct HlslExpr {
    enum class Kind : unsigned char {
        Literal,   // number (isFloat), or true / false (isBool)
        Name,      // text
        Unary,     // text: "-", "+", "!", "~"; args[0]
        Binary,    // text: the operator, "," included; args[0], args[1]
        Assign,    // text: "=", "+=", ...; args[0] the place, args[1] the value
        Ternary,   // args[0] ? args[1] : args[2]
        Call,      // text: the function; args
        Construct, // type(args)
        Cast,      // (type) args[0]
        Member,    // args[0].text
        Index,     // args[0][args[1]]
        Increment, // text "++" or "--", prefix or not; args[0]
        List,      // { args } of an initialiser
    };
    Kind kind = Kind::Literal;
    HlslPos pos;
    std::string text;
    double number = 0;
    bool isFloat = false;
    bool isBool = false;
    bool prefix = false;
    HlslTypeName type;
    std::vector<std::unique_ptr<HlslExpr>> args;
    int depth = 1; // of the tree below, bounded by the parser
};

struct HlslVarDecl {
    HlslTypeName type;
    std::string name;
    HlslPos pos;
    int arraySize = 0; // 0: not an array
    std::string semantic;
    char registerKind = 0; // 'c' or 's' from ": register(...)"
    int registerIndex = -1;
    std::unique_ptr<HlslExpr> init;
    bool isStatic = false;
    bool isConst = false;
    bool rowMajor = false;
    bool columnMajor = false;
};

struct HlslStmt {
    enum class Kind : unsigned char { Block, Declaration, Expression, If, For, Return, Discard, Empty };
    Kind kind = Kind::Empty;
    HlslPos pos;
    std::vector<std::unique_ptr<HlslStmt>> body; // Block
    std::vector<HlslVarDecl> decls;              // Declaration
    std::unique_ptr<HlslExpr> expr;              // Expression, Return (may be null), If and For condition
    std::unique_ptr<HlslStmt> init;              // For
    std::unique_ptr<HlslExpr> step;              // For (may be null)
    std::unique_ptr<HlslStmt> then;              // If, and the body of For
    std::unique_ptr<HlslStmt> otherwise;         // If (may be null)
};

struct HlslParam {
    HlslTypeName type;
    std::string name;
    HlslPos pos;
    int arraySize = 0;
    std::string semantic;
    bool in = true;
    bool out = false;
    bool uniform = false;
};

struct HlslFunction {
    HlslTypeName returnType;
    std::string name;
    HlslPos pos;
    std::vector<HlslParam> params;
    std::string semantic;
    std::unique_ptr<HlslStmt> body; // null for a declaration without a body
};

struct HlslStructMember {
    HlslTypeName type;
    std::string name;
    HlslPos pos;
    int arraySize = 0;
    std::string semantic;
};

struct HlslStruct {
    std::string name;
    HlslPos pos;
    std::vector<HlslStructMember> members;
};

struct HlslProgram {
    enum class ItemKind : unsigned char { Struct, Global, Function };
    struct Item {
        ItemKind kind;
        int index;
    };
    std::vector<HlslStruct> structs;
    std::vector<HlslVarDecl> globals;
    std::vector<HlslFunction> functions;
    std::vector<Item> order; // declaration order: a name is known from its item on
};
