/*
 * Recursive-descent parser that turns the lexer's token list into a program tree of structs,
 * globals and functions. Run reads one top-level item at a time; each item pulls in types,
 * qualifiers, statements and expressions through mutually recursive methods that share a single
 * cursor into the tokens. The set of struct names seen so far decides whether an identifier starts
 * a type, so a struct has to be declared above its first use. Variable and function names are
 * recorded as text and not looked up here. The first error throws HlslError and abandons the
 * parse, so no partial tree is returned.
 */
#include "platform/d3dx9/HlslParser.h"

#include <algorithm>
#include <set>

namespace {

// A base word optionally followed by a size ("float4") or two ("float4x4").
bool IsNumericTypeWord(const std::string& name) {
    // A base that matches as a prefix but leaves an unsuitable rest doesn't end the search. For
    // "float4x3" the base "float" leaves "4x3", which passes the three-character test; "float5"
    // and "interior" leave "5" and "erior" and fall through to false.
    static const char* const kBases[] = {"bool", "int", "uint", "half", "float", "double", "dword"};
    for (const char* base : kBases) {
        const std::size_t n = std::char_traits<char>::length(base);
        if (name.compare(0, n, base) != 0) continue;
        const std::string rest = name.substr(n);
        if (rest.empty()) return true;
        auto size = [](char c) { return c >= '1' && c <= '4'; };
        if (rest.size() == 1 && size(rest[0])) return true;
        if (rest.size() == 3 && size(rest[0]) && rest[1] == 'x' && size(rest[2])) return true;
    }
    return false;
}

const std::set<std::string>& OtherTypeWords() {
    static const std::set<std::string> words = {
        "void",    "vector",  "matrix",    "sampler",   "sampler1D", "sampler2D", "sampler3D",  "samplerCUBE",
        "texture", "Texture", "texture1D", "texture2D", "Texture2D", "texture3D", "textureCUBE"};
    return words;
}

// These words are also treated as keywords, so Name rejects them as identifiers: a variable called
// "linear" or "shared" is a syntax error.
const std::set<std::string>& ModifierWords() {
    static const std::set<std::string> words = {
        "uniform", "static",    "const",        "extern",          "shared",       "volatile",
        "inline",  "row_major", "column_major", "precise",         "in",           "out",
        "inout",   "linear",    "centroid",     "nointerpolation", "noperspective"};
    return words;
}

class Parser {
public:
    explicit Parser(const std::vector<HlslToken>& tokens) : mTokens(tokens) {}

    // Each Global call either consumes at least one token or throws, which is what makes this loop
    // end. The program is moved out of the member, so a Parser can be run once.
    HlslProgram Run() {
        while (At().kind != HlslTokenKind::End)
            Global();
        return std::move(mProgram);
    }

private:
    // Scope guard that counts active recursive calls, so deeply nested source ends in an error and
    // not in stack exhaustion. One source level may cost several counts: each pair of parentheses
    // in "((x))" adds three, from Assignment, Unary and Primary. A method that adds a new
    // recursive path needs a guard of its own.
    struct Nest {
        explicit Nest(Parser& p) : mParser(p) {
            // When this throws, the destructor doesn't run and the count stays raised; that is
            // harmless because the error ends the whole parse.
            if (++mParser.mNesting > kHlslMaxNesting) HlslFail(mParser.At().pos, "nesting too deep");
        }
        ~Nest() { --mParser.mNesting; }
        Parser& mParser;
    };

    // Looking past the end yields the last token, so callers can peek ahead without a bounds
    // check. This relies on the list holding at least the End token: with an empty list, size() -
    // 1 would wrap around.
    const HlslToken& At(std::size_t ahead = 0) const {
        const std::size_t i = std::min(mPos + ahead, mTokens.size() - 1);
        return mTokens[i];
    }
    // The cursor stops on the last token, so taking End returns End again without moving. Loops
    // that skip tokens therefore have to test for End themselves. The returned reference points
    // into the token list, not at the cursor, and stays valid after further calls.
    const HlslToken& Take() {
        const HlslToken& t = At();
        if (mPos + 1 < mTokens.size()) ++mPos;
        return t;
    }
    bool Accept(const char* punctuator) {
        if (!At().Is(punctuator)) return false;
        Take();
        return true;
    }
    [[noreturn]] void Unexpected(const HlslToken& t) {
        if (t.kind == HlslTokenKind::End) HlslFail(t.pos, "unexpected end of file");
        HlslFail(t.pos, "syntax error: unexpected token '" + t.text + "'");
    }
    void Expect(const char* punctuator) {
        if (!Accept(punctuator)) Unexpected(At());
    }
    // Reads a name being declared. Type words are refused along with keywords, so once "struct
    // Light" has been parsed, "float Light;" is a syntax error.
    std::string Name() {
        const HlslToken& t = At();
        if (t.kind != HlslTokenKind::Identifier || IsTypeWord(t.text) || IsKeyword(t.text)) Unexpected(t);
        return Take().text;
    }

    // The answer changes during the parse, as StructDecl adds names. Telling a cast from a
    // parenthesised expression, and a declaration from an expression, depends on it.
    bool IsTypeWord(const std::string& word) const {
        return HlslIsBuiltinType(word) || mStructNames.count(word) != 0;
    }
    static bool IsKeyword(const std::string& word) {
        static const std::set<std::string> words = {
            "if",     "else", "for",     "while",  "do",   "return", "discard", "break",    "continue",
            "switch", "case", "default", "struct", "true", "false",  "typedef", "register", "sampler_state"};
        return words.count(word) != 0 || ModifierWords().count(word) != 0;
    }
    bool StartsType() const { return At().kind == HlslTokenKind::Identifier && IsTypeWord(At().text); }

    // Reads a type and reduces the template spellings to the short ones, so later code sees one
    // form: "vector<float, 3>" becomes "float3" and "matrix<float, 4, 3>" becomes "float4x3".
    // Modifiers must have been read before this is called.
    HlslTypeName Type() {
        const HlslToken& t = At();
        if (!StartsType()) Unexpected(t);
        Take();
        HlslTypeName type{t.text, t.pos};
        if (t.text == "vector" || t.text == "matrix") {
            // vector<float, 4> and matrix<float, 4, 4>; the bare words mean float4 and float4x4.
            if (!Accept("<")) {
                type.name = t.text == "vector" ? "float4" : "float4x4";
                return type;
            }
            // The element type must be a bare scalar. IsNumericTypeWord also accepts sized words
            // such as "float4", so the digit search rejects those; otherwise the sizes appended
            // below would produce a name like "float43".
            const HlslToken& base = Take();
            if (base.kind != HlslTokenKind::Identifier || !IsNumericTypeWord(base.text) ||
                base.text.find_first_of("1234") != std::string::npos)
                Unexpected(base);
            std::string name = base.text;
            const int sizes = t.text == "vector" ? 1 : 2;
            for (int i = 0; i < sizes; ++i) {
                Expect(",");
                const HlslToken& n = Take();
                // The range check also guarantees that each size is a single digit, which the
                // character arithmetic below depends on.
                if (n.kind != HlslTokenKind::Integer || n.number < 1 || n.number > 4) Unexpected(n);
                if (i == 1) name += "x";
                name += static_cast<char>('0' + static_cast<int>(n.number));
            }
            Expect(">");
            type.name = name;
        }
        return type;
    }

    // Returns 0 when there is no bracket, which can't be confused with a real size because those
    // start at 1. A single literal is accepted, so "[4 * 2]" fails at the closing bracket, while a
    // macro works because it was expanded before parsing. One dimension is read; a second "[" is
    // left for the caller, which rejects it.
    int ArraySize() {
        if (!Accept("[")) return 0;
        const HlslToken& n = Take();
        if (n.kind != HlslTokenKind::Integer) HlslFail(n.pos, "array size must be a literal integer");
        if (n.number < 1 || n.number > 256) HlslFail(n.pos, "array size out of range");
        Expect("]");
        return static_cast<int>(n.number);
    }

    // ": SEMANTIC", ": register(c0)", repeated; annotations "<...>" skipped.
    void Qualifiers(std::string* semantic, char* registerKind, int* registerIndex) {
        while (Accept(":")) {
            const HlslToken& word = Take();
            if (word.kind != HlslTokenKind::Identifier) Unexpected(word);
            if (word.text == "register") {
                Expect("(");
                // A pointer is used because the token may be replaced: in "register(ps, c0)" the
                // first token is the profile, which is dropped in favour of the one after the
                // comma.
                const HlslToken* reg = &Take();
                if (Accept(",")) reg = &Take(); // a profile first: register(ps, c0)
                if (reg->kind != HlslTokenKind::Identifier || reg->text.size() < 2 ||
                    (reg->text[0] != 'c' && reg->text[0] != 's' && reg->text[0] != 'C' &&
                     reg->text[0] != 'S'))
                    HlslFail(reg->pos, "invalid register '" + reg->text + "'");
                int index = 0;
                // Accumulates the decimal digits after the letter, so "C12" gives index 12, with
                // the kind stored as lower-case 'c'. The test on index comes before the
                // multiplication, so the largest value reachable is 10009 and a long run of digits
                // can't overflow the int.
                for (std::size_t i = 1; i < reg->text.size(); ++i) {
                    const char c = reg->text[i];
                    if (c < '0' || c > '9' || index > 1000)
                        HlslFail(reg->pos, "invalid register '" + reg->text + "'");
                    index = index * 10 + (c - '0');
                }
                if (!registerKind) HlslFail(word.pos, "register binding is not allowed here");
                *registerKind = static_cast<char>(reg->text[0] | 0x20);
                *registerIndex = index;
                Expect(")");
            } else if (word.text == "packoffset") {
                HlslFail(word.pos, "packoffset is not supported");
            } else {
                if (!semantic) HlslFail(word.pos, "semantic is not allowed here");
                *semantic = word.text;
            }
        }
        if (At().Is("<")) SkipBalanced("<", ">");
    }

    // Expects the cursor to be on the opening token, which brings the depth to 1 on the first
    // pass; the loop ends after the matching close has been consumed. Errors point at the start,
    // since the end of the file says little about which bracket was left open.
    void SkipBalanced(const char* open, const char* close) {
        const HlslPos start = At().pos;
        int depth = 0;
        do {
            const HlslToken& t = Take();
            if (t.kind == HlslTokenKind::End) HlslFail(start, "unexpected end of file");
            if (t.Is(open)) ++depth;
            if (t.Is(close)) --depth;
        } while (depth > 0);
    }

    struct Modifiers {
        bool isStatic = false, isConst = false, rowMajor = false, columnMajor = false;
        bool in = false, out = false, uniform = false;
    };

    // Modifiers may come in any order and may repeat. Words without a flag here, such as "precise"
    // or "centroid", are consumed and have no further effect.
    Modifiers ReadModifiers() {
        Modifiers m;
        while (At().kind == HlslTokenKind::Identifier && ModifierWords().count(At().text)) {
            const std::string& w = Take().text;
            if (w == "static") m.isStatic = true;
            if (w == "const") m.isConst = true;
            if (w == "row_major") m.rowMajor = true;
            if (w == "column_major") m.columnMajor = true;
            if (w == "in") m.in = true;
            if (w == "out") m.out = true;
            if (w == "inout") m.in = m.out = true;
            if (w == "uniform") m.uniform = true;
        }
        return m;
    }

    void Global() {
        if (Accept(";")) return;
        const HlslToken& first = At();
        if (first.IsWord("struct")) {
            StructDecl();
            // "struct A { ... } a, b;" declares variables right after the body. StructDecl has
            // just appended the struct, so the last entry supplies their type.
            if (!Accept(";")) {
                const HlslTypeName type{mProgram.structs.back().name, first.pos};
                Declarators(type, Modifiers{}, true);
            }
            return;
        }
        if (first.IsWord("typedef") || first.IsWord("technique") || first.IsWord("technique10") ||
            first.IsWord("cbuffer") || first.IsWord("tbuffer") || first.IsWord("namespace"))
            HlslFail(first.pos, "'" + first.text + "' is not supported");
        const Modifiers mods = ReadModifiers();
        const HlslTypeName type = Type();
        // An identifier followed by "(" is what separates a function from a variable, as both
        // start with modifiers and a type. Modifiers in front of a function are accepted but not
        // passed on, so they leave no trace in the tree.
        if (At().kind == HlslTokenKind::Identifier && At(1).Is("(")) {
            Function(type);
            return;
        }
        Declarators(type, mods, true);
    }

    void StructDecl() {
        Take(); // struct
        HlslStruct s;
        s.pos = At().pos;
        s.name = Name();
        if (mStructNames.count(s.name)) HlslFail(s.pos, "'" + s.name + "': redefinition");
        Expect("{");
        while (!Accept("}")) {
            Nest nest(*this);
            ReadModifiers();
            const HlslTypeName type = Type();
            // Several names may share one type, as in "float3 a, b[2];", with the array size and
            // semantic read separately for each.
            do {
                HlslStructMember m;
                m.type = type;
                m.pos = At().pos;
                m.name = Name();
                m.arraySize = ArraySize();
                Qualifiers(&m.semantic, nullptr, nullptr);
                for (const HlslStructMember& other : s.members)
                    if (other.name == m.name) HlslFail(m.pos, "'" + m.name + "': redefinition");
                s.members.push_back(std::move(m));
                if (s.members.size() > 64) HlslFail(s.pos, "structure too large");
            } while (Accept(","));
            Expect(";");
        }
        // The name becomes a type only after the body has been read, so a struct that names itself
        // as a member type fails in Type. That rules out recursive structs.
        mStructNames.insert(s.name);
        mProgram.structs.push_back(std::move(s));
        // The order list records structs, globals and functions in source order as kind and index,
        // since each kind is kept in its own vector. Indices stay valid when those vectors grow.
        mProgram.order.push_back(
            {HlslProgram::ItemKind::Struct, static_cast<int>(mProgram.structs.size() - 1)});
    }

    // Reads one variable after its type: name, array size, qualifiers and initialiser, in that
    // order. Register bindings are allowed on globals only, which is why a local passes a null
    // kind.
    HlslVarDecl Declarator(const HlslTypeName& type, const Modifiers& mods, bool global) {
        HlslVarDecl d;
        d.type = type;
        d.pos = At().pos;
        d.name = Name();
        d.arraySize = ArraySize();
        d.isStatic = mods.isStatic;
        d.isConst = mods.isConst;
        d.rowMajor = mods.rowMajor;
        d.columnMajor = mods.columnMajor;
        Qualifiers(&d.semantic, global ? &d.registerKind : nullptr, &d.registerIndex);
        if (Accept("=")) {
            // Sampler state blocks are stepped over and not stored, so such a variable ends up
            // without an initialiser.
            if (At().IsWord("sampler_state")) {
                Take();
                SkipBalanced("{", "}");
            } else if (At().Is("{")) {
                d.init = List();
            } else {
                // Assignment is used and not Expression, because the comma in "float a = 1, b =
                // 2;" has to remain for Declarators.
                d.init = Assignment();
            }
        } else if (At().Is("{") && (type.name.rfind("sampler", 0) == 0)) {
            SkipBalanced("{", "}"); // sampler s { ... } as some effect files write it
        }
        return d;
    }

    // Shared by globals and locals. With a target vector the variables go there; without one they
    // are appended to the program and its order list. The closing semicolon is consumed here, so
    // callers must not expect it again.
    void Declarators(const HlslTypeName& type, const Modifiers& mods, bool global,
                     std::vector<HlslVarDecl>* into = nullptr) {
        do {
            HlslVarDecl d = Declarator(type, mods, global);
            if (into) {
                into->push_back(std::move(d));
            } else {
                mProgram.globals.push_back(std::move(d));
                mProgram.order.push_back(
                    {HlslProgram::ItemKind::Global, static_cast<int>(mProgram.globals.size() - 1)});
            }
        } while (Accept(","));
        Expect(";");
    }

    // Called with the cursor on the function's name, after Global has checked that "(" follows.
    void Function(const HlslTypeName& returnType) {
        HlslFunction f;
        f.returnType = returnType;
        f.pos = At().pos;
        f.name = Take().text;
        Expect("(");
        // "f(void)" means no parameters. The word is dropped only when ")" comes right after it,
        // so the normal path below then sees an empty list.
        if (At().IsWord("void") && At(1).Is(")")) Take();
        if (!Accept(")")) {
            do {
                HlslParam p;
                const Modifiers mods = ReadModifiers();
                // A parameter without a direction is an input. "out" alone gives out without in,
                // and "inout" sets both.
                p.in = mods.in || !mods.out;
                p.out = mods.out;
                p.uniform = mods.uniform;
                p.type = Type();
                p.pos = At().pos;
                p.name = Name();
                p.arraySize = ArraySize();
                Qualifiers(&p.semantic, nullptr, nullptr);
                if (Accept("=")) Assignment(); // defaults only matter to callers that omit them
                f.params.push_back(std::move(p));
                if (f.params.size() > 32) HlslFail(f.pos, "too many parameters");
            } while (Accept(","));
            Expect(")");
        }
        Qualifiers(&f.semantic, nullptr, nullptr);
        // A semicolon marks a prototype, which is stored like any other function but with a null
        // body. Otherwise a block is required, since Statement alone would also accept a single
        // unbraced statement.
        if (!Accept(";")) {
            if (!At().Is("{")) Unexpected(At());
            f.body = Statement();
        }
        mProgram.functions.push_back(std::move(f));
        mProgram.order.push_back(
            {HlslProgram::ItemKind::Function, static_cast<int>(mProgram.functions.size() - 1)});
    }

    // ---- statements ----

    std::unique_ptr<HlslStmt> Statement() {
        Nest nest(*this);
        auto s = std::make_unique<HlslStmt>();
        while (At().Is("["))
            SkipBalanced("[", "]"); // [unroll], [branch], [loop(8)]
        const HlslToken& t = At();
        s->pos = t.pos;
        if (Accept("{")) {
            s->kind = HlslStmt::Kind::Block;
            while (!Accept("}")) {
                if (At().kind == HlslTokenKind::End) Unexpected(At());
                s->body.push_back(Statement());
            }
            return s;
        }
        if (Accept(";")) return s;
        if (t.kind == HlslTokenKind::Identifier) {
            if (t.text == "if") {
                Take();
                s->kind = HlslStmt::Kind::If;
                Expect("(");
                s->expr = Expression();
                Expect(")");
                s->then = Statement();
                // The else is claimed by the innermost open if, since that call sees it first. An
                // "else if" is a nested Statement, so a long chain uses up one nesting level per
                // link.
                if (At().IsWord("else")) {
                    Take();
                    s->otherwise = Statement();
                }
                return s;
            }
            if (t.text == "for") {
                Take();
                s->kind = HlslStmt::Kind::For;
                Expect("(");
                // An empty first clause leaves a placeholder statement, so init is non-null in a
                // for node, while expr and step stay null when left out. SimpleStatement consumes
                // its own semicolon, which is why none is expected after it.
                s->init = std::make_unique<HlslStmt>();
                s->init->pos = At().pos;
                if (!Accept(";")) s->init = SimpleStatement();
                if (!At().Is(";")) s->expr = Expression();
                Expect(";");
                if (!At().Is(")")) s->step = Expression();
                Expect(")");
                s->then = Statement();
                return s;
            }
            if (t.text == "return") {
                Take();
                s->kind = HlslStmt::Kind::Return;
                if (!At().Is(";")) s->expr = Expression();
                Expect(";");
                return s;
            }
            if (t.text == "discard") {
                Take();
                s->kind = HlslStmt::Kind::Discard;
                Expect(";");
                return s;
            }
            if (t.text == "while" || t.text == "do" || t.text == "switch" || t.text == "break" ||
                t.text == "continue")
                HlslFail(t.pos, "'" + t.text + "' is not supported");
            if (t.text == "struct" || t.text == "typedef")
                HlslFail(t.pos, "local '" + t.text + "' is not supported");
        }
        return SimpleStatement();
    }

    // A declaration or an expression, with its ';'.
    std::unique_ptr<HlslStmt> SimpleStatement() {
        auto s = std::make_unique<HlslStmt>();
        s->pos = At().pos;
        // One token of lookahead separates the two forms: "float3 v" has a type followed by a name
        // and is a declaration, while "float3(1, 2, 3);" has "(" next and is an expression. The
        // "<" test covers "vector<float, 3> v", and a leading modifier settles it at once.
        const bool modifiers = At().kind == HlslTokenKind::Identifier && ModifierWords().count(At().text);
        if (modifiers || (StartsType() && At(1).kind == HlslTokenKind::Identifier) ||
            (StartsType() && At(1).Is("<"))) {
            const Modifiers mods = ReadModifiers();
            s->kind = HlslStmt::Kind::Declaration;
            Declarators(Type(), mods, false, &s->decls);
            return s;
        }
        s->kind = HlslStmt::Kind::Expression;
        s->expr = Expression();
        Expect(";");
        return s;
    }

    // ---- expressions ----

    std::unique_ptr<HlslExpr> Make(HlslExpr::Kind kind, HlslPos pos) {
        auto e = std::make_unique<HlslExpr>();
        e->kind = kind;
        e->pos = pos;
        return e;
    }

    // Builds an inner node one level deeper than its deepest argument. The depth limit is needed
    // besides Nest because loops also grow trees: "a + b + c + ..." adds a level for each operator
    // without deeper recursion in the parser, yet code that walks the tree recursively would pay
    // for it.
    std::unique_ptr<HlslExpr> Node(HlslExpr::Kind kind, HlslPos pos, std::string text,
                                   std::vector<std::unique_ptr<HlslExpr>> args) {
        auto e = Make(kind, pos);
        e->text = std::move(text);
        int depth = 0;
        for (const auto& a : args)
            depth = std::max(depth, a->depth);
        e->depth = depth + 1;
        if (e->depth > kHlslMaxTreeDepth) HlslFail(pos, "expression too complex");
        e->args = std::move(args);
        return e;
    }

    // Packs operands into a vector by moving them. A braced initialiser list would copy its
    // elements, which unique_ptr forbids. A call without arguments picks the non-template List
    // below, which parses source text.
    template <class... Args> static std::vector<std::unique_ptr<HlslExpr>> List(Args&&... args) {
        std::vector<std::unique_ptr<HlslExpr>> v;
        (v.push_back(std::move(args)), ...);
        return v;
    }

    std::unique_ptr<HlslExpr> List() {
        Nest nest(*this);
        const HlslPos pos = At().pos;
        Expect("{");
        std::vector<std::unique_ptr<HlslExpr>> items;
        // A trailing comma is accepted, as in "{1, 2, }", because the loop tests for the brace
        // again after each comma. The item limit applies to each brace level separately.
        while (!At().Is("}")) {
            items.push_back(At().Is("{") ? List() : Assignment());
            if (items.size() > 1024) HlslFail(pos, "initialiser too long");
            if (!Accept(",")) break;
        }
        Expect("}");
        return Node(HlslExpr::Kind::List, pos, "", std::move(items));
    }

    // Handles the comma operator, grouping to the left: "a, b, c" becomes ((a, b), c). Places
    // where a comma separates items call Assignment instead.
    std::unique_ptr<HlslExpr> Expression() {
        auto e = Assignment();
        while (At().Is(",")) {
            const HlslPos pos = Take().pos;
            e = Node(HlslExpr::Kind::Binary, pos, ",", List(std::move(e), Assignment()));
        }
        return e;
    }

    // Recursing for the right side makes assignment group to the right, so "a = b = c" stores b =
    // c first. Whether the left side can be assigned to is not checked at this stage.
    std::unique_ptr<HlslExpr> Assignment() {
        Nest nest(*this);
        auto left = Conditional();
        static const char* const kOps[] = {"=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>="};
        for (const char* op : kOps)
            if (At().Is(op)) {
                const HlslPos pos = Take().pos;
                return Node(HlslExpr::Kind::Assign, pos, op, List(std::move(left), Assignment()));
            }
        return left;
    }

    // Both branches are parsed by Assignment, so "a ? b : c ? d : e" nests the second choice
    // inside the false branch.
    std::unique_ptr<HlslExpr> Conditional() {
        auto cond = Binary(0);
        if (!At().Is("?")) return cond;
        Nest nest(*this);
        const HlslPos pos = Take().pos;
        auto a = Assignment();
        Expect(":");
        auto b = Assignment();
        return Node(HlslExpr::Kind::Ternary, pos, "?", List(std::move(cond), std::move(a), std::move(b)));
    }

    // Returns the binding strength, from 0 for "||" to 9 for "*", or -1 for anything that isn't a
    // binary operator. Rows shorter than four are padded with null pointers, hence the test on op.
    // The row count is repeated as 10 here and in Binary, so a new level has to change both.
    static int Precedence(const HlslToken& t) {
        if (t.kind != HlslTokenKind::Punctuator) return -1;
        static const char* const kLevels[][4] = {
            {"||"},       {"&&"},     {"|"},          {"^"}, {"&"}, {"==", "!="}, {"<", ">", "<=", ">="},
            {"<<", ">>"}, {"+", "-"}, {"*", "/", "%"}};
        for (int level = 0; level < 10; ++level)
            for (const char* op : kLevels[level])
                if (op && t.text == op) return level;
        return -1;
    }

    // Each level parses its operands one level tighter and loops over its own operators, which
    // groups them to the left. For "a - b * c - d", level 8 takes a, gets b * c from level 9, and
    // builds ((a - (b * c)) - d).
    std::unique_ptr<HlslExpr> Binary(int level) {
        if (level == 10) return Unary();
        auto left = Binary(level + 1);
        while (Precedence(At()) == level) {
            const HlslToken& op = Take();
            left = Node(HlslExpr::Kind::Binary, op.pos, op.text, List(std::move(left), Binary(level + 1)));
        }
        return left;
    }

    // Prefix operators apply to another Unary, so "-a.x" negates the member: the postfix part is
    // bound first, deeper in the recursion.
    std::unique_ptr<HlslExpr> Unary() {
        Nest nest(*this);
        const HlslToken& t = At();
        if (t.Is("-") || t.Is("+") || t.Is("!") || t.Is("~")) {
            Take();
            return Node(HlslExpr::Kind::Unary, t.pos, t.text, List(Unary()));
        }
        if (t.Is("++") || t.Is("--")) {
            Take();
            auto e = Node(HlslExpr::Kind::Increment, t.pos, t.text, List(Unary()));
            e->prefix = true;
            return e;
        }
        // A parenthesis before a type word may also open an ordinary expression. In "(float3(1, 2,
        // 3))" the type is followed by "(" and not ")", so the cursor is put back and Primary
        // reads the parenthesis again. No other state changes in the attempt, so restoring the
        // position is enough.
        if (t.Is("(") && At(1).kind == HlslTokenKind::Identifier && IsTypeWord(At(1).text)) {
            // A cast: (float3) x, (float4x4) m, (MyStruct) 0.
            const std::size_t save = mPos;
            Take();
            const HlslTypeName type = Type();
            if (Accept(")")) {
                auto e = Node(HlslExpr::Kind::Cast, t.pos, "", List(Unary()));
                e->type = type;
                return e;
            }
            mPos = save;
        }
        return Postfix(Primary());
    }

    // Wraps the expression from the inside out: "a.b[2]" becomes an index over a member over a.
    // This is a loop, so long chains are bounded by the depth check in Node and not by the nesting
    // count.
    std::unique_ptr<HlslExpr> Postfix(std::unique_ptr<HlslExpr> e) {
        for (;;) {
            const HlslToken& t = At();
            if (t.Is(".")) {
                Take();
                const HlslToken& member = Take();
                if (member.kind != HlslTokenKind::Identifier) Unexpected(member);
                e = Node(HlslExpr::Kind::Member, member.pos, member.text, List(std::move(e)));
            } else if (t.Is("[")) {
                Nest nest(*this);
                Take();
                auto index = Expression();
                Expect("]");
                e = Node(HlslExpr::Kind::Index, t.pos, "", List(std::move(e), std::move(index)));
            } else if (t.Is("++") || t.Is("--")) {
                Take();
                e = Node(HlslExpr::Kind::Increment, t.pos, t.text, List(std::move(e)));
            } else {
                return e;
            }
        }
    }

    std::vector<std::unique_ptr<HlslExpr>> Arguments() {
        Nest nest(*this);
        Expect("(");
        std::vector<std::unique_ptr<HlslExpr>> args;
        if (Accept(")")) return args;
        do {
            args.push_back(Assignment());
            // The position comes from the current token because the opening parenthesis has
            // already been passed.
            if (args.size() > 64) HlslFail(At().pos, "too many arguments");
        } while (Accept(","));
        Expect(")");
        return args;
    }

    // Reads the smallest expression units. Type words are tested before plain names, so
    // "float3(...)" and a struct name become Construct and never Call.
    std::unique_ptr<HlslExpr> Primary() {
        const HlslToken& t = At();
        if (t.kind == HlslTokenKind::Integer || t.kind == HlslTokenKind::Float) {
            Take();
            auto e = Make(HlslExpr::Kind::Literal, t.pos);
            e->number = t.number;
            e->isFloat = t.kind == HlslTokenKind::Float;
            return e;
        }
        if (t.IsWord("true") || t.IsWord("false")) {
            Take();
            auto e = Make(HlslExpr::Kind::Literal, t.pos);
            e->number = t.text == "true" ? 1 : 0;
            e->isBool = true;
            return e;
        }
        if (t.Is("(")) {
            Nest nest(*this);
            Take();
            auto e = Expression();
            Expect(")");
            return e;
        }
        if (StartsType()) {
            const HlslTypeName type = Type();
            // A type on its own is not a value, so an argument list has to follow.
            if (!At().Is("(")) Unexpected(At());
            auto e = Node(HlslExpr::Kind::Construct, t.pos, "", Arguments());
            e->type = type;
            return e;
        }
        if (t.kind == HlslTokenKind::Identifier && !IsKeyword(t.text)) {
            Take();
            // Whether a name is a call depends only on the next token; intrinsics and user
            // functions look the same in the tree.
            if (At().Is("(")) return Node(HlslExpr::Kind::Call, t.pos, t.text, Arguments());
            auto e = Make(HlslExpr::Kind::Name, t.pos);
            e->text = t.text;
            return e;
        }
        Unexpected(t);
    }

    // Held by reference, so the caller's token list must outlive the parser.
    const std::vector<HlslToken>& mTokens;
    std::size_t mPos = 0;
    int mNesting = 0;
    std::set<std::string> mStructNames;
    HlslProgram mProgram;
};

} // namespace

// Covers built-in words only; struct names are known to the Parser instance alone.
bool HlslIsBuiltinType(const std::string& name) {
    return IsNumericTypeWord(name) || OtherTypeWords().count(name) != 0;
}

// The token list must end with an End token, as HlslTokenize provides. A fresh Parser is made for
// each call, so struct names don't carry over between sources.
HlslProgram HlslParse(const std::vector<HlslToken>& tokens) {
    return Parser(tokens).Run();
}
