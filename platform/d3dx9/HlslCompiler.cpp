/*
 * Turns a parsed HLSL program into shader code for one entry point by running it symbolically:
 * variables hold node ids instead of numbers, calls are inlined and loops unrolled. Run declares
 * the globals, then CompileEntry binds semantics to inputs, executes the body and collects one
 * node per output. Nodes are shared and folded as they are made, and branches become masks fed to
 * Select. Generate then drops unreachable nodes, fuses products, gives out registers and writes
 * two instruction lists, one for values the same in every lane and one for values that vary.
 */
#include "platform/d3dx9/HlslCompiler.h"

#include "platform/d3dx9/HlslParser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <unordered_map>

namespace {

// Add checks this before it pushes, so node ids stay below 262144. Generate relies on that when it
// marks slots as used forever with a larger number.
constexpr int kMaxNodes = 1 << 18;
// Compared with the size of mCalls, where the running entry function already holds one of the 32
// places.
constexpr int kMaxCallDepth = 32;
// A loop of exactly 1024 rounds passes; it fails when the condition still holds for one more.
constexpr int kMaxLoopIterations = 1024;
// Also keeps component numbers below 1 << 16, which the packed index of a uniform node needs.
constexpr int kMaxComponents = 4096; // of one value
// Work of one compilation: expressions, statements and the components they make. Calls and
// unrolled loops whose results the node sharing folds together make no new nodes, so the
// node limit alone would not bound them.
constexpr std::size_t kMaxWork = std::size_t{1} << 20;

// The numeric bases stand in order of promotion: Common and Multiply take std::max of two bases to
// find the wider one, so Int with Float gives Float. Reordering them would change the type of
// mixed expressions.
enum class Base : std::uint8_t { Void, Bool, Int, Float, Struct, Sampler, Texture };

// Components are laid out flat, row by row, so element (r, c) of a matrix sits at r * cols + c. A
// vector is one row, and an array repeats the whole element: float4x3 a[2] has rows 4, cols 3,
// array 2 and 24 components.
struct Type {
    Base base = Base::Void;
    int rows = 1;
    int cols = 1;
    // Kept apart from cols so that float1 stays a vector: it can be subscripted in IndexOf, a
    // plain float cannot.
    bool vector = false;
    bool matrix = false;
    int structIndex = -1;
    int array = 0; // elements; 0: not an array

    bool Numeric() const { return base == Base::Bool || base == Base::Int || base == Base::Float; }
    // True for float1 as well as float, but not for a 1x1 matrix.
    bool Scalar() const { return Numeric() && !matrix && array == 0 && cols == 1; }
    // The vector flag takes part, so float and float1 are different types; FindFunction does not
    // count one as an exact match for the other.
    bool operator==(const Type& o) const {
        return base == o.base && rows == o.rows && cols == o.cols && vector == o.vector &&
               matrix == o.matrix && structIndex == o.structIndex && array == o.array;
    }
    Type Element() const {
        Type t = *this;
        t.array = 0;
        return t;
    }
};

// With one row and one column and no matrix flag this yields a plain scalar.
Type Numeric(Base base, int rows, int cols, bool matrix) {
    Type t;
    t.base = base;
    t.rows = rows;
    t.cols = cols;
    t.matrix = matrix;
    t.vector = !matrix && (cols > 1 || rows > 1);
    return t;
}
Type ScalarOf(Base base) {
    return Numeric(base, 1, 1, false);
}
Type VectorOf(Base base, int n) {
    Type t = Numeric(base, 1, n, false);
    // Numeric leaves the flag off for a single column, so float1 needs it set here.
    t.vector = true;
    return t;
}

// The offset is the member's first component in the flat list of its structure: in { float3 n;
// float2 t; } n is at 0 and t at 3, and the structure counts 5.
struct Member {
    std::string name;
    Type type;
    std::string semantic;
    int offset = 0;
    HlslPos pos;
};

struct StructInfo {
    std::string name;
    std::vector<Member> members;
    int count = 0;
};

// One step of the computation, on a single component. Operands are ids of nodes made earlier, so
// they are smaller than the node's own id; Generate depends on this to visit operands first by
// going up through the table, and to spread liveness by going down.
struct Node {
    ShaderOp op = ShaderOp::Literal;
    int a = -1, b = -1, c = -1;
    float value = 0;
    // Read according to op: uniform number and component packed together, input component, sampler
    // number, or which of the four parts of a sample.
    std::uint32_t index = 0;
    // Set when the value may differ between lanes. It starts at inputs and samples, spreads
    // through Op to whatever uses them, and decides which of the two instruction lists the node
    // goes to.
    bool varying = false;
    bool boolean = false; // the value is exactly 0 or 1
};

// What makes two nodes the same. The varying and boolean flags are left out because they follow
// from the op, the operands and the index. The value is compared by its bits, so 0 and -0 stay
// apart and a NaN can match itself.
struct NodeKey {
    ShaderOp op;
    int a, b, c;
    std::uint32_t valueBits, index;
    bool operator==(const NodeKey& o) const {
        return op == o.op && a == o.a && b == o.b && c == o.c && valueBits == o.valueBits && index == o.index;
    }
};

// Operands pass through a 32-bit unsigned type first, so an absent operand (-1) does not set the
// upper half. The last shift brings high bits down into the low ones.
struct NodeKeyHash {
    std::size_t operator()(const NodeKey& k) const {
        std::uint64_t h = static_cast<std::uint64_t>(k.op);
        for (const std::uint64_t v :
             {static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.a)),
              static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.b)),
              static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.c)),
              static_cast<std::uint64_t>(k.valueBits), static_cast<std::uint64_t>(k.index)})
            h = (h ^ v) * 0x100000001B3ull;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

// Nodes do not change while the program is being executed, so a Value is a snapshot: a later
// assignment puts other ids into the variable and leaves a Value read earlier as it was.
struct Value {
    Type type;
    std::vector<int> c; // node ids; a sampler holds its sampler number
};

// The ids in c are the current contents and are replaced by each assignment. For a sampler, c
// holds a sampler number, which must not be used as a node id.
struct Variable {
    std::string name;
    Type type;
    std::vector<int> c;
    bool readOnly = false;
    bool uniform = false;
};

// Something that can be assigned to: a variable and the flat positions picked from it. For a
// float4x4 m, m[1].zw has idx 6 and 7 and the type float2.
struct Place {
    Variable* var = nullptr;
    std::vector<int> idx; // into var->c
    Type type;
    // Set for a mask like v.xx, which may be read but not written.
    bool duplicate = false;
};

// An argument of a call. The place is kept beside the value so that out parameters and sincos can
// write back without evaluating the expression again.
struct Operand {
    Value value;
    bool hasPlace = false;
    Place place;
};

// A global set from outside. The defaults stay empty without an initialiser, otherwise they hold
// one number per component.
struct Uniform {
    const HlslVarDecl* decl = nullptr;
    Type type;
    std::vector<float> defaults;
    int order = 0;
    // Below zero until a register is known: either the declaration asks for one or AssignRegisters
    // picks it.
    int registerIndex = -1;
};

struct Sampler {
    const HlslVarDecl* decl = nullptr;
    int order = 0;
    int registerIndex = -1;
};

// The order is the position in the program's item list; Lookup compares it with mOrder to hide
// globals declared later.
struct Global {
    Variable* var = nullptr;
    int order = 0;
};

// State of one function body being run. A return statement cannot stop execution for some lanes
// only, so it merges its value into result under the current mask and adds those lanes to
// returned.
struct FunctionContext {
    const HlslFunction* function = nullptr;
    Type returnType;
    std::vector<int> result;
    int returned = 0; // node: the lanes that have returned
};

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// "TEXCOORD1" -> ("TEXCOORD", 1).
void SplitSemantic(const std::string& semantic, std::string* name, int* index) {
    std::string s = Upper(semantic);
    std::size_t digits = s.size();
    while (digits > 0 && s[digits - 1] >= '0' && s[digits - 1] <= '9')
        --digits;
    *name = s.substr(0, digits);
    *index = digits < s.size() && s.size() - digits <= 2 ? std::atoi(s.c_str() + digits) : 0;
    // Three or more digits are not converted; 99 is above every index limit that InputOf and
    // OutputOf test.
    if (s.size() - digits > 2) *index = 99;
    // The Direct3D 10 names are mapped onto the older ones after the digits are cut off, so
    // SV_Target1 becomes COLOR with index 1.
    if (*name == "SV_TARGET") *name = "COLOR";
    if (*name == "SV_POSITION") *name = "POSITION";
}

// Serves one compilation: the node table, the declarations, the work count and the written flags
// are not reset, so a second Run on the same object would see what the first left.
class Compiler {
public:
    Compiler(const HlslProgram& program, bool vertex) : mProgram(program), mVertex(vertex) {}

    HlslCompiled Run(const std::string& entry) {
        // These come before the declarations because initialisers already use them: Zeros fills
        // with mZero, and an increment inside an initialiser writes under mMask.
        mOne = Lit(1.0f);
        mZero = Lit(0.0f);
        mMask = mOne;
        mKeep = mOne;
        DeclareGlobals();
        const HlslFunction* main = nullptr;
        int mainOrder = 0;
        for (std::size_t i = 0; i < mProgram.order.size(); ++i) {
            const HlslProgram::Item& item = mProgram.order[i];
            if (item.kind != HlslProgram::ItemKind::Function) continue;
            const HlslFunction& f = mProgram.functions[static_cast<std::size_t>(item.index)];
            // A declaration without a body is passed over. If several functions share the entry
            // name, the first one with a body is taken.
            if (f.name == entry && f.body) {
                main = &f;
                mainOrder = static_cast<int>(i);
                break;
            }
        }
        if (!main) HlslFail(HlslPos{}, "'" + entry + "': entrypoint not found");
        // The outputs must be complete before Generate, which treats them as the roots of
        // everything worth keeping.
        std::vector<int> outputs = CompileEntry(*main, mainOrder);
        HlslCompiled result;
        Generate(outputs, result);
        return result;
    }

private:
    // ---- nodes ----

    int Add(const Node& n, HlslPos pos) {
        // Hands back the id of an equal node if there is one, so the same subexpression is
        // computed once however often the source repeats it. New nodes go to the end of the table,
        // after their operands.
        NodeKey key{n.op, n.a, n.b, n.c, 0, n.index};
        std::memcpy(&key.valueBits, &n.value, 4);
        const auto found = mCse.find(key);
        if (found != mCse.end()) return found->second;
        if (mNodes.size() >= static_cast<std::size_t>(kMaxNodes)) HlslFail(pos, "program too large");
        mNodes.push_back(n);
        const int id = static_cast<int>(mNodes.size() - 1);
        mCse.emplace(key, id);
        return id;
    }

    // Only 0 and 1 count as boolean. -0 passes the comparison too.
    int Lit(float v) {
        Node n;
        n.op = ShaderOp::Literal;
        n.value = v;
        n.boolean = v == 0.0f || v == 1.0f;
        return Add(n, mPos);
    }

    bool IsLit(int id) const { return mNodes[static_cast<std::size_t>(id)].op == ShaderOp::Literal; }
    float LitValue(int id) const { return mNodes[static_cast<std::size_t>(id)].value; }
    // Compares the sign as well, since 0 == -0 and the rules for Add and Subtract in Op must tell
    // them apart.
    bool IsLit(int id, float v) const {
        return IsLit(id) && LitValue(id) == v && std::signbit(LitValue(id)) == std::signbit(v);
    }
    bool IsBool(int id) const { return mNodes[static_cast<std::size_t>(id)].boolean; }

    // The operators whose result is marked as boolean, the logical ones included.
    static bool IsComparison(ShaderOp op) {
        return op == ShaderOp::Less || op == ShaderOp::LessEqual || op == ShaderOp::Equal ||
               op == ShaderOp::NotEqual || op == ShaderOp::And || op == ShaderOp::Or || op == ShaderOp::Not;
    }

    // Makes an operator node, or returns something simpler with the same value. A rewrite must
    // hold for every float, NaN, infinities and -0 included, otherwise the folded program would
    // differ from the written one. Operands past the operator's count are ignored.
    int Op(ShaderOp op, int a, int b = -1, int c = -1) {
        const int count = ShaderOperandCount(op);
        const int operands[3] = {a, b, c};
        bool allLiteral = true;
        bool varying = false;
        for (int i = 0; i < count; ++i) {
            allLiteral = allLiteral && IsLit(operands[i]);
            varying = varying || mNodes[static_cast<std::size_t>(operands[i])].varying;
        }
        // Folding calls ShaderEvaluate on the literals. Loop conditions and array indices depend
        // on it: i < 4 becomes a literal once i is one.
        if (allLiteral)
            return Lit(ShaderEvaluate(op, LitValue(a), count > 1 ? LitValue(b) : 0.0f,
                                      count > 2 ? LitValue(c) : 0.0f));
        switch (op) {
        case ShaderOp::Select:
            // This is what makes plain assignments free: with mMask at literal 1, Write gets the
            // new value back and no Select node is made; with 0 the old value stays.
            if (IsLit(a)) return LitValue(a) != 0.0f ? b : c;
            if (b == c) return b;
            // Select(x, 1, 0) is x itself, but only when x is already 0 or 1; for x = 3 it would
            // be 1.
            if (IsLit(b, 1.0f) && IsLit(c, 0.0f) && IsBool(a)) return a;
            break;
        case ShaderOp::And:
            // A literal 1 beside an operand leaves that operand's truth value. If it is not known
            // to be 0 or 1 it is compared with zero first, so the result stays boolean.
            if (IsLit(a))
                return LitValue(a) == 0.0f ? mZero : (IsBool(b) ? b : Op(ShaderOp::NotEqual, b, mZero));
            if (IsLit(b))
                return LitValue(b) == 0.0f ? mZero : (IsBool(a) ? a : Op(ShaderOp::NotEqual, a, mZero));
            // Comes up often with masks, where the same condition is joined to itself.
            if (a == b && IsBool(a)) return a;
            break;
        case ShaderOp::Or:
            if (IsLit(a))
                return LitValue(a) != 0.0f ? mOne : (IsBool(b) ? b : Op(ShaderOp::NotEqual, b, mZero));
            if (IsLit(b))
                return LitValue(b) != 0.0f ? mOne : (IsBool(a) ? a : Op(ShaderOp::NotEqual, a, mZero));
            if (a == b && IsBool(a)) return a;
            break;
        case ShaderOp::Not: {
            const Node& n = mNodes[static_cast<std::size_t>(a)];
            // The inner operand must be boolean: !!5 is 1, not 5.
            if (n.op == ShaderOp::Not && IsBool(n.a)) return n.a;
            break;
        }
        case ShaderOp::Multiply:
            // There is no rule for a factor of 0, because 0 times an infinity or NaN is not 0.
            if (IsLit(b, 1.0f)) return a;
            if (IsLit(a, 1.0f)) return b;
            break;
        case ShaderOp::Divide:
            if (IsLit(b, 1.0f)) return a;
            break;
        case ShaderOp::Subtract:
            // x - 0 keeps x even for x = -0.
            if (IsLit(b, 0.0f)) return a;
            break;
        case ShaderOp::Add:
            // Only -0 can be dropped from a sum: -0 + 0 is +0, so removing a +0 would change the
            // sign of a zero, while x + -0 is x.
            if (IsLit(b, -0.0f)) return a;
            if (IsLit(a, -0.0f)) return b;
            break;
        case ShaderOp::Saturate:
        case ShaderOp::Abs:
            // Both leave 0 and 1 as they are.
            if (IsBool(a)) return a;
            break;
        default:
            break;
        }
        Node n;
        n.op = op;
        n.a = a;
        n.b = count > 1 ? b : -1;
        n.c = count > 2 ? c : -1;
        n.varying = varying;
        // A Select between two booleans is boolean too, which keeps bool variables cheap to test
        // after a branch has assigned them.
        n.boolean = IsComparison(op) || (op == ShaderOp::Select && IsBool(b) && IsBool(c));
        return Add(n, mPos);
    }

    // The component is the flat input number from InputOf. Reading the same one twice gives the
    // same node.
    int InputNode(int component) {
        Node n;
        n.op = ShaderOp::Input;
        n.index = static_cast<std::uint32_t>(component);
        n.varying = true;
        return Add(n, mPos);
    }

    // ---- types ----

    [[noreturn]] void Fail(const std::string& message) { HlslFail(mPos, message); }
    [[noreturn]] void Fail(HlslPos pos, const std::string& message) { HlslFail(pos, message); }

    // Number of flat components, array elements included. A structure uses the count summed up by
    // DeclareStruct, so its index must already be valid.
    int Count(const Type& t) const {
        int element = 0;
        switch (t.base) {
        case Base::Bool:
        case Base::Int:
        case Base::Float:
            element = t.rows * t.cols;
            break;
        case Base::Struct:
            element = mStructs[static_cast<std::size_t>(t.structIndex)].count;
            break;
        case Base::Sampler:
        case Base::Texture:
            element = 1;
            break;
        case Base::Void:
            element = 0;
            break;
        }
        // An array of 0 means a single value, hence the max.
        return element * std::max(t.array, 1);
    }

    // For messages only. It prints the type as kept here, so uint comes out as int and half as
    // float.
    std::string TypeName(const Type& t) const {
        std::string s;
        switch (t.base) {
        case Base::Void:
            return "void";
        case Base::Struct:
            s = mStructs[static_cast<std::size_t>(t.structIndex)].name;
            break;
        case Base::Sampler:
            s = "sampler2D";
            break;
        case Base::Texture:
            s = "texture";
            break;
        default:
            s = t.base == Base::Bool ? "bool" : t.base == Base::Int ? "int" : "float";
            if (t.matrix)
                s += std::to_string(t.rows) + "x" + std::to_string(t.cols);
            else if (t.vector)
                s += std::to_string(t.cols);
            break;
        }
        if (t.array) s += "[" + std::to_string(t.array) + "]";
        return s;
    }

    // Turns a type name into a Type. Structures are looked up before the built-in words. uint and
    // dword are kept as Int, half and double as Float.
    Type TypeOf(const HlslTypeName& name, int arraySize) {
        Type t;
        const std::string& n = name.name;
        const auto st = mStructIndex.find(n);
        if (st != mStructIndex.end()) {
            t.base = Base::Struct;
            t.structIndex = st->second;
        } else if (n == "void") {
            t.base = Base::Void;
        } else if (n == "sampler" || n == "sampler2D") {
            t.base = Base::Sampler;
        } else if (n.rfind("sampler", 0) == 0) {
            // Reached by names such as samplerCUBE, as the two accepted spellings were matched
            // above.
            Fail(name.pos, "'" + n + "': only 2D samplers are supported");
        } else if (n.rfind("texture", 0) == 0 || n.rfind("Texture", 0) == 0) {
            t.base = Base::Texture;
        } else {
            static const std::pair<const char*, Base> kBases[] = {
                {"bool", Base::Bool},  {"int", Base::Int},     {"uint", Base::Int},    {"dword", Base::Int},
                {"half", Base::Float}, {"float", Base::Float}, {"double", Base::Float}};
            bool found = false;
            for (const auto& [word, base] : kBases) {
                const std::size_t len = std::strlen(word);
                if (n.compare(0, len, word) != 0) continue;
                const std::string rest = n.substr(len);
                if (rest.empty()) {
                    t = ScalarOf(base);
                } else if (rest.size() == 1) {
                    // What follows the word is a single digit: float3 leaves "3". With 1 it is
                    // still a vector.
                    t = VectorOf(base, rest[0] - '0');
                } else {
                    // float4x3 leaves "4x3": character 0 gives the rows, character 2 the columns.
                    // The characters are not tested here, so the name must already be well formed.
                    t = Numeric(base, rest[0] - '0', rest[2] - '0', true);
                }
                found = true;
                break;
            }
            if (!found) Fail(name.pos, "unknown type '" + n + "'");
        }
        if (arraySize) {
            // A sampler or texture has no numeric components that an array could lay out.
            if (t.base == Base::Void || t.base == Base::Sampler || t.base == Base::Texture)
                Fail(name.pos, "arrays of '" + n + "' are not supported");
            t.array = arraySize;
        }
        if (Count(t) > kMaxComponents) Fail(name.pos, "type too large");
        return t;
    }

    // The cost is charged before the vector is built, so many large locals run into the work
    // limit.
    std::vector<int> Zeros(const Type& t) {
        Charge(static_cast<std::size_t>(Count(t)));
        return std::vector<int>(static_cast<std::size_t>(Count(t)), mZero);
    }

    // ---- conversions ----

    int ToBase(int id, Base from, Base to) {
        // Every component is held as a float whatever its base, so widening costs nothing. Only
        // going to Int from Float (2.7 to 2) and going to Bool (any nonzero to 1) need a node.
        if (from == to || to == Base::Float || (to == Base::Int && from == Base::Bool)) return id;
        if (to == Base::Int) return Op(ShaderOp::Truncate, id);
        return IsBool(id) ? id : Op(ShaderOp::NotEqual, id, mZero); // to Bool
    }

    // Applies the HLSL conversion rules: a scalar spreads, larger shapes are cut down to smaller
    // ones, and nothing grows. Float to float4 works, float4 to float3 drops w, float3 to float4
    // fails. The explicit flag additionally lets a scalar fill a structure and changes the wording
    // of the error.
    Value Convert(const Value& v, const Type& to, bool explicitCast = false) {
        const Type& from = v.type;
        auto fail = [&]() -> Value {
            Fail("cannot " + std::string(explicitCast ? "convert" : "implicitly convert") + " from '" +
                 TypeName(from) + "' to '" + TypeName(to) + "'");
        };
        // Whole arrays, structures and samplers get through by this line alone; the cases below
        // refuse them, apart from a scalar cast to a structure or spread over a numeric array.
        if (from == to) return v;
        if (to.base == Base::Void || from.base == Base::Void) fail();
        if (to.base == Base::Sampler || from.base == Base::Sampler || to.base == Base::Texture ||
            from.base == Base::Texture)
            fail();
        Value out;
        out.type = to;
        const int n = Count(to);
        if (from.Numeric() && Count(from) == 1 && from.array == 0 && (to.Numeric() || explicitCast)) {
            // A scalar fills every component, structures included ((S)0).
            if (to.base == Base::Struct) {
                std::vector<Base> bases;
                // Members may have different bases, so each component is converted to its own:
                // (S)2.5 puts 2.5 in a float member and 2 in an int member.
                FlatBases(to, bases);
                for (const Base b : bases)
                    out.c.push_back(ToBase(v.c[0], from.base, b));
            } else {
                const int c = ToBase(v.c[0], from.base, to.base);
                out.c.assign(static_cast<std::size_t>(n), c);
            }
            return out;
        }
        if (from.base == Base::Struct || to.base == Base::Struct || from.array || to.array) fail();
        // Numeric shapes.
        if (to.Scalar()) {
            out.c.push_back(ToBase(v.c[0], from.base, to.base)); // truncation to the first component
            return out;
        }
        if (from.matrix && to.matrix) {
            // Keeps the upper left corner: float4x4 to float3x3 takes flat positions 0, 1, 2, 4,
            // 5, 6, 8, 9 and 10.
            if (to.rows > from.rows || to.cols > from.cols) fail();
            for (int r = 0; r < to.rows; ++r)
                for (int c = 0; c < to.cols; ++c)
                    out.c.push_back(
                        ToBase(v.c[static_cast<std::size_t>(r * from.cols + c)], from.base, to.base));
            return out;
        }
        if (!from.matrix && !to.matrix) {
            if (to.cols > from.cols) fail();
            for (int i = 0; i < to.cols; ++i)
                out.c.push_back(ToBase(v.c[static_cast<std::size_t>(i)], from.base, to.base));
            return out;
        }
        // Between vectors and matrices with as many components.
        if (Count(from) != n) fail();
        // The order is kept, so a float4 fills a float2x2 row by row: x and y in the first row, z
        // and w in the second.
        for (int i = 0; i < n; ++i)
            out.c.push_back(ToBase(v.c[static_cast<std::size_t>(i)], from.base, to.base));
        return out;
    }

    // Lists the base of each component in the same flat order that Count and the member offsets
    // use, so entry i belongs to component i.
    void FlatBases(const Type& t, std::vector<Base>& out) const {
        for (int e = 0; e < std::max(t.array, 1); ++e) {
            if (t.base == Base::Struct) {
                for (const Member& m : mStructs[static_cast<std::size_t>(t.structIndex)].members)
                    FlatBases(m.type, out);
            } else {
                for (int i = 0; i < t.rows * t.cols; ++i)
                    out.push_back(t.base);
            }
        }
    }

    // The shape two operands of an arithmetic operation are brought to.
    Type Common(const Type& a, const Type& b, bool arithmetic) {
        if (!a.Numeric() || !b.Numeric() || a.array || b.array)
            Fail("type mismatch between '" + TypeName(a) + "' and '" + TypeName(b) + "'");
        // Relies on the order of Base. Arithmetic on two bools is done in Int, so true + true is
        // 2; comparisons and '?:' keep Bool.
        Base base = std::max(a.base, b.base);
        if (arithmetic && base == Base::Bool) base = Base::Int;
        const bool aOne = Count(a) == 1, bOne = Count(b) == 1;
        // A single component takes the shape of the other side; two matrices or two vectors meet
        // at the smaller size, so float4 + float3 is float3. A vector and a matrix need equal
        // counts and take the left shape.
        Type t;
        if (aOne && bOne)
            t = (a.vector || b.vector) ? VectorOf(base, 1) : ScalarOf(base);
        else if (aOne)
            t = b;
        else if (bOne)
            t = a;
        else if (a.matrix && b.matrix)
            t = Numeric(base, std::min(a.rows, b.rows), std::min(a.cols, b.cols), true);
        else if (!a.matrix && !b.matrix)
            t = VectorOf(base, std::min(a.cols, b.cols));
        else if (Count(a) == Count(b))
            t = a;
        else
            Fail("type mismatch between '" + TypeName(a) + "' and '" + TypeName(b) + "'");
        // A shape copied from one side brings that side's base along, so the common base is put in
        // last: int3 + float must be float3.
        t.base = base;
        return t;
    }

    // The type is only attached, not converted to, so the caller picks one that matches the number
    // of components.
    Value Map(ShaderOp op, const Value& a, const Type& type) {
        Value out;
        out.type = type;
        for (const int c : a.c)
            out.c.push_back(Op(op, c));
        return out;
    }

    // Both values must already have the same number of components; callers bring them to one type
    // with Convert or Together.
    Value Map(ShaderOp op, const Value& a, const Value& b, const Type& type) {
        Value out;
        out.type = type;
        for (std::size_t i = 0; i < a.c.size(); ++i)
            out.c.push_back(Op(op, a.c[i], b.c[i]));
        return out;
    }

    // ---- globals ----

    void DeclareGlobals() {
        // Goes through the items in source order, so an initialiser can use what stands above it.
        // Functions are only recorded; their bodies run when something calls them.
        for (std::size_t i = 0; i < mProgram.order.size(); ++i) {
            const HlslProgram::Item& item = mProgram.order[i];
            const int order = static_cast<int>(i);
            if (item.kind == HlslProgram::ItemKind::Struct) {
                DeclareStruct(mProgram.structs[static_cast<std::size_t>(item.index)]);
            } else if (item.kind == HlslProgram::ItemKind::Global) {
                DeclareGlobal(mProgram.globals[static_cast<std::size_t>(item.index)], order);
            } else {
                const HlslFunction& f = mProgram.functions[static_cast<std::size_t>(item.index)];
                // A multimap, because overloads and a separate declaration share one name. The
                // pointers refer into mProgram, which must outlive the compiler.
                mFunctions.emplace(f.name, std::make_pair(&f, order));
                mFunctionOrder[&f] = order;
            }
        }
    }

    void DeclareStruct(const HlslStruct& s) {
        StructInfo info;
        info.name = s.name;
        for (const HlslStructMember& m : s.members) {
            Member member;
            member.name = m.name;
            member.pos = m.pos;
            member.type = TypeOf(m.type, m.arraySize);
            // This rules out structures inside structures and samplers as members, so a structure
            // is a flat run of numbers.
            if (!member.type.Numeric()) Fail(m.pos, "'" + m.name + "': members must be numeric");
            member.semantic = m.semantic;
            // The running count before this member is added is where the member starts.
            member.offset = info.count;
            info.count += Count(member.type);
            info.members.push_back(member);
        }
        if (info.count > kMaxComponents) Fail(s.pos, "structure too large");
        mStructIndex[s.name] = static_cast<int>(mStructs.size());
        mStructs.push_back(std::move(info));
    }

    // Sorts a global into one of four kinds: a texture, which gets no components; a sampler, which
    // gets a number; a static variable, which is evaluated here; and a uniform, whose value stays
    // open.
    void DeclareGlobal(const HlslVarDecl& d, int order) {
        mPos = d.pos;
        mOrder = order;
        if (mGlobals.count(d.name)) Fail(d.pos, "'" + d.name + "': redefinition");
        const Type type = TypeOf(d.type, d.arraySize);
        Variable& v = NewVariable(d.name, type);
        // Entered before the initialiser runs, but Lookup wants a smaller order than mOrder, so
        // the variable cannot be seen from its own initialiser.
        mGlobals[d.name] = Global{&v, order};
        if (type.base == Base::Void) Fail(d.pos, "'" + d.name + "': variables cannot be void");
        if (type.base == Base::Texture) return; // sampled only through samplers
        if (d.registerKind == 's' && type.base != Base::Sampler)
            Fail(d.pos, "'" + d.name + "': sampler registers are for samplers");
        if (d.registerKind == 'c' && type.base == Base::Sampler)
            Fail(d.pos, "'" + d.name + "': samplers take sampler registers");
        if (type.base == Base::Sampler) {
            v.readOnly = true;
            // Samplers are numbered in order of declaration. The number travels through parameters
            // and locals to Sample and becomes a register only in AssignRegisters.
            v.c = {static_cast<int>(mSamplers.size())};
            mSamplers.push_back(Sampler{&d, order, d.registerKind == 's' ? d.registerIndex : -1});
            return;
        }
        if (d.isStatic) {
            // Static globals are ordinary variables whose contents carry over from one inlined
            // call to the next, unless they are const.
            v.c = d.init ? Initialiser(*d.init, type).c : Zeros(type);
            v.readOnly = d.isConst;
            return;
        }
        // A uniform: its components are placeholders until registers are given out.
        Uniform u;
        u.decl = &d;
        u.type = type;
        u.order = order;
        u.registerIndex = d.registerKind == 'c' ? d.registerIndex : -1;
        if (d.init) {
            // The default is evaluated like other expressions and must fold completely: 2 * 3 is
            // accepted, a reference to another uniform is not.
            const Value init = Initialiser(*d.init, type);
            for (const int c : init.c) {
                if (!IsLit(c)) Fail(d.pos, "'" + d.name + "': initialiser must be a literal expression");
                u.defaults.push_back(LitValue(c));
            }
        }
        const int index = static_cast<int>(mUniforms.size());
        // Together with kMaxComponents this keeps uniform number and component within the 32 bits
        // of a node index.
        if (index >= 4096) Fail(d.pos, "too many global variables");
        mUniforms.push_back(std::move(u));
        for (int i = 0; i < Count(type); ++i) {
            Node n;
            n.op = ShaderOp::Uniform;
            // Uniform 2, component 5 becomes 2 << 16 | 5. AssignRegisters takes the two apart
            // again and maps the same key to a register.
            n.index = static_cast<std::uint32_t>(index) << 16 | static_cast<std::uint32_t>(i);
            n.boolean = type.base == Base::Bool;
            v.c.push_back(Add(n, d.pos));
        }
        v.readOnly = true;
        v.uniform = true;
    }

    // Variables live in a deque, because scopes, places and globals keep pointers to them and a
    // deque does not move its elements when it grows at the end. They stay until the compiler is
    // destroyed.
    Variable& NewVariable(const std::string& name, const Type& type) {
        mVariables.emplace_back();
        Variable& v = mVariables.back();
        v.name = name;
        v.type = type;
        return v;
    }

    // ---- expressions ----

    Value Initialiser(const HlslExpr& e, const Type& type) {
        // A plain expression follows the conversion rules, so float3 v = 1 fills all three. A
        // braced list does not spread or truncate: its values are laid out flat and must match
        // exactly.
        if (e.kind != HlslExpr::Kind::List) return Convert(Eval(e), type);
        mPos = e.pos;
        Value flat;
        Flatten(e, flat.c);
        std::vector<Base> bases;
        FlatBases(type, bases);
        // float2x2 m = { a.xy, 1, 2 } gives 2 + 1 + 1 values for 4 places and passes; one more or
        // one fewer fails.
        if (flat.c.size() != bases.size())
            Fail(e.pos, "initialiser has " + std::to_string(flat.c.size()) + " values where '" +
                            TypeName(type) + "' needs " + std::to_string(bases.size()));
        Value out;
        out.type = type;
        // Flatten delivered everything as Float, so an int target gets a Truncate here, or a
        // folded literal.
        for (std::size_t i = 0; i < bases.size(); ++i)
            out.c.push_back(ToBase(flat.c[i], Base::Float, bases[i]));
        return out;
    }

    // Inner braces add nothing but their contents: {{1, 2}, {3, 4}} and {1, 2, 3, 4} give the same
    // list.
    void Flatten(const HlslExpr& e, std::vector<int>& out) {
        if (e.kind == HlslExpr::Kind::List) {
            for (const auto& a : e.args)
                Flatten(*a, out);
            return;
        }
        const Value v = Eval(e);
        if (!v.type.Numeric() && v.type.base != Base::Struct)
            Fail(e.pos, "initialiser values must be numeric");
        std::vector<Base> bases;
        FlatBases(v.type, bases);
        for (std::size_t i = 0; i < v.c.size(); ++i)
            out.push_back(ToBase(v.c[i], bases[i], Base::Float));
        // Tested after each value, so a long list stops early instead of growing without limit.
        if (out.size() > static_cast<std::size_t>(kMaxComponents)) Fail(e.pos, "initialiser too long");
    }

    // Searches from the innermost scope outwards, so a local hides an outer one, and then the
    // globals. Returns null for an unknown name and leaves the error to the caller.
    Variable* Lookup(const std::string& name) {
        for (auto scope = mScopes.rbegin(); scope != mScopes.rend(); ++scope) {
            const auto found = scope->find(name);
            if (found != scope->end()) return found->second;
        }
        const auto global = mGlobals.find(name);
        // While a function body runs, mOrder is that function's own position, so a global declared
        // below it stays hidden even if the caller can see it.
        if (global != mGlobals.end() && global->second.order < mOrder) return global->second.var;
        return nullptr;
    }

    Value Read(const Place& p) {
        Value v;
        v.type = p.type;
        for (const int i : p.idx)
            v.c.push_back(p.var->c[static_cast<std::size_t>(i)]);
        return v;
    }

    // The single way an existing variable is changed. It changes only the lanes in mMask, which is
    // how an assignment inside a branch takes effect for the lanes that took it.
    void Write(const Place& p, const Value& value) {
        if (p.var->readOnly)
            Fail(p.var->uniform ? "global variables are implicitly constant"
                                : "l-value specifies const object");
        if (p.duplicate) Fail("duplicate component in the destination mask");
        // The value is complete before the first slot changes. With v.xy = v.yx both old ids are
        // already in hand, so the swap comes out right.
        const Value v = Convert(value, p.type);
        for (std::size_t i = 0; i < p.idx.size(); ++i) {
            int& slot = p.var->c[static_cast<std::size_t>(p.idx[i])];
            // Under mask m, x = 5 turns a slot holding 2 into Select(m, 5, 2). With a literal mask
            // this folds to one side.
            slot = Op(ShaderOp::Select, mMask, v.c[i], slot);
        }
    }

    // The part of (type, items) that member names, for values and places alike.
    void MemberOf(const Type& type, const std::vector<int>& items, const std::string& member, Type* outType,
                  std::vector<int>* outItems, bool* duplicate) {
        // The result vector is cleared first, so it must not be the same object as items.
        outItems->clear();
        *duplicate = false;
        auto bad = [&]() { Fail("invalid subscript '" + member + "'"); };
        if (type.array) bad();
        if (type.base == Base::Struct) {
            for (const Member& m : mStructs[static_cast<std::size_t>(type.structIndex)].members)
                if (m.name == member) {
                    *outType = m.type;
                    // A member is a contiguous run starting at its offset, so a slice is enough
                    // for numbers and for positions.
                    outItems->assign(items.begin() + m.offset, items.begin() + m.offset + Count(m.type));
                    return;
                }
            bad();
        }
        if (!type.Numeric()) bad();
        std::vector<int> picked; // flat indices
        if (type.matrix) {
            // _m00 (from 0) or _11 (from 1) groups.
            std::size_t i = 0;
            // On a float4x4, _m12 and _23 both mean row 1, column 2, which is flat position 1 * 4
            // + 2 = 6. Groups can follow one another, up to four.
            while (i < member.size()) {
                if (member[i] != '_') bad();
                int r, c;
                if (i + 1 < member.size() && member[i + 1] == 'm') {
                    if (i + 3 >= member.size()) bad();
                    r = member[i + 2] - '0';
                    c = member[i + 3] - '0';
                    i += 4;
                } else {
                    if (i + 2 >= member.size()) bad();
                    r = member[i + 1] - '1';
                    c = member[i + 2] - '1';
                    i += 3;
                }
                // A character that is not a digit gives a row or column outside the matrix and
                // ends here as well.
                if (r < 0 || r >= type.rows || c < 0 || c >= type.cols || picked.size() >= 4) bad();
                picked.push_back(r * type.cols + c);
            }
        } else {
            if (member.empty() || member.size() > 4) bad();
            // The first letter chooses the alphabet for the whole mask, so .xg is refused.
            const bool rgba = std::strchr("rgba", member[0]) != nullptr;
            const char* letters = rgba ? "rgba" : "xyzw";
            const int size = type.cols;
            for (const char ch : member) {
                const char* at = std::strchr(letters, ch);
                // strchr also finds the terminating zero of the alphabet, hence the extra test for
                // it.
                if (!at || ch == '\0') bad();
                const int k = static_cast<int>(at - letters);
                // A scalar has one column, so f.xxx is allowed and yields a float3, while f.y is
                // refused.
                if (k >= size) bad();
                picked.push_back(k);
            }
        }
        // A repeat matters only when writing: v.xx can be read, but an assignment to it would have
        // two values for one slot.
        for (std::size_t i = 0; i < picked.size(); ++i)
            for (std::size_t j = 0; j < i; ++j)
                if (picked[i] == picked[j]) *duplicate = true;
        for (const int k : picked)
            outItems->push_back(items[static_cast<std::size_t>(k)]);
        *outType =
            picked.size() == 1 ? ScalarOf(type.base) : VectorOf(type.base, static_cast<int>(picked.size()));
    }

    // The value must fold to a literal: components are separate nodes, so an index that varies at
    // run time has no single node to name. A loop counter qualifies, since loops are unrolled.
    int LiteralIndex(const HlslExpr& e) {
        const Value v = Convert(Eval(e), ScalarOf(Base::Int));
        if (!IsLit(v.c[0])) Fail(e.pos, "index must be a literal expression");
        const float index = LitValue(v.c[0]);
        // Out of every range (NaN too) before it is made an int.
        if (!(index >= -1.0f && index <= static_cast<float>(kMaxComponents)))
            Fail(e.pos, "array index out of bounds");
        return static_cast<int>(index);
    }

    // Peels off one level: first the array, then the rows of a matrix, then the components of a
    // vector. For float4x4 m[2], m[1][2][3] narrows 32 items to 16, then 4, then 1.
    void IndexOf(const Type& type, const std::vector<int>& items, int index, Type* outType,
                 std::vector<int>* outItems) {
        int count = 0, size = 0;
        Type element;
        if (type.array) {
            element = type.Element();
            count = type.array;
            size = Count(element);
        } else if (type.matrix) {
            element = VectorOf(type.base, type.cols);
            count = type.rows;
            size = type.cols;
        } else if (type.vector) {
            element = ScalarOf(type.base);
            count = type.cols;
            size = 1;
        } else {
            Fail("subscripted value is not an array, matrix or vector");
        }
        // The real range check; LiteralIndex only keeps the conversion to int within bounds.
        if (index < 0 || index >= count) Fail("array index out of bounds");
        *outType = element;
        outItems->assign(items.begin() + index * size, items.begin() + (index + 1) * size);
    }

    // Works out which slots an expression names without reading them. False means that the
    // expression does not start at a known variable; it is not an error, because EvalOperand then
    // evaluates it as a plain value.
    bool PlaceOf(const HlslExpr& e, Place* out) {
        switch (e.kind) {
        case HlslExpr::Kind::Name: {
            Variable* v = Lookup(e.text);
            if (!v) return false;
            out->var = v;
            out->type = v->type;
            out->idx.clear();
            for (int i = 0; i < static_cast<int>(v->c.size()); ++i)
                out->idx.push_back(i);
            out->duplicate = false;
            return true;
        }
        case HlslExpr::Kind::Member: {
            Place inner;
            // The inner part is settled first. If it is no place, we leave before the index is
            // evaluated, so its side effects do not happen twice when the caller falls back to
            // Eval.
            if (!PlaceOf(*e.args[0], &inner)) return false;
            mPos = e.pos;
            bool duplicate = false;
            MemberOf(inner.type, inner.idx, e.text, &out->type, &out->idx, &duplicate);
            out->var = inner.var;
            // A repeat in an inner mask stays on record, so v.xx.x cannot be written either.
            out->duplicate = inner.duplicate || duplicate;
            return true;
        }
        case HlslExpr::Kind::Index: {
            Place inner;
            if (!PlaceOf(*e.args[0], &inner)) return false;
            const int index = LiteralIndex(*e.args[1]);
            mPos = e.pos;
            IndexOf(inner.type, inner.idx, index, &out->type, &out->idx);
            out->var = inner.var;
            out->duplicate = inner.duplicate;
            return true;
        }
        default:
            return false;
        }
    }

    // For assignments and increments, where falling back to a value makes no sense. An unknown
    // name gets its own message instead of the one about l-values.
    Place NeedPlace(const HlslExpr& e) {
        Place p;
        if (!PlaceOf(e, &p)) {
            if (e.kind == HlslExpr::Kind::Name) Fail(e.pos, "undeclared identifier '" + e.text + "'");
            Fail(e.pos, "l-value required");
        }
        return p;
    }

    // Evaluates an argument once and remembers its place if it has one. Whether the place is
    // needed is known only after the callee is found, so it is taken for all names, members and
    // subscripts.
    Operand EvalOperand(const HlslExpr& e) {
        Operand o;
        if (e.kind == HlslExpr::Kind::Name || e.kind == HlslExpr::Kind::Member ||
            e.kind == HlslExpr::Kind::Index) {
            if (PlaceOf(e, &o.place)) {
                o.hasPlace = true;
                o.value = Read(o.place);
                return o;
            }
        }
        o.value = Eval(e);
        return o;
    }

    // The extra 1 means that an expression without components, such as a void call, counts too.
    Value Eval(const HlslExpr& e) {
        Value v = EvalExpr(e);
        Charge(1 + v.c.size());
        return v;
    }

    // Adds to a total for the whole compilation. Unrolled loops and inlined calls pass here on
    // each round, even if node sharing makes nothing new, and so come to an end.
    void Charge(std::size_t work) {
        mWork += work;
        if (mWork > kMaxWork) Fail("program too large");
    }

    // Evaluates one expression to nodes and applies its side effects to the variables at once.
    // Evaluating a part moves mPos, so the cases set it back to their own position before they may
    // fail.
    Value EvalExpr(const HlslExpr& e) {
        mPos = e.pos;
        switch (e.kind) {
        case HlslExpr::Kind::Literal: {
            Value v;
            v.type = ScalarOf(e.isBool ? Base::Bool : e.isFloat ? Base::Float : Base::Int);
            // Numbers and bools all become float literals; only the type remembers the difference,
            // which matters for things like integer division.
            v.c.push_back(Lit(static_cast<float>(e.number)));
            return v;
        }
        case HlslExpr::Kind::Name: {
            Variable* var = Lookup(e.text);
            if (!var) Fail(e.pos, "undeclared identifier '" + e.text + "'");
            if (var->type.base == Base::Texture)
                Fail(e.pos, "'" + e.text + "': textures are read through samplers");
            Value v;
            v.type = var->type;
            v.c = var->c;
            return v;
        }
        case HlslExpr::Kind::Member: {
            const Value inner = Eval(*e.args[0]);
            mPos = e.pos;
            Value v;
            bool duplicate;
            // Reading through a repeated mask is fine, so the flag is not looked at.
            MemberOf(inner.type, inner.c, e.text, &v.type, &v.c, &duplicate);
            return v;
        }
        case HlslExpr::Kind::Index: {
            const Value inner = Eval(*e.args[0]);
            const int index = LiteralIndex(*e.args[1]);
            mPos = e.pos;
            Value v;
            IndexOf(inner.type, inner.c, index, &v.type, &v.c);
            return v;
        }
        case HlslExpr::Kind::Unary:
            return Unary(e);
        case HlslExpr::Kind::Binary:
            return Binary(e);
        case HlslExpr::Kind::Assign:
            return Assign(e);
        case HlslExpr::Kind::Increment: {
            // The place is settled once and used for both reading and writing, so v[i++]++
            // advances i a single time.
            const Place p = NeedPlace(*e.args[0]);
            mPos = e.pos;
            const Value old = Read(p);
            if (!old.type.Numeric()) Fail("'" + e.text + "' needs a numeric operand");
            Value one;
            one.type = ScalarOf(Base::Int);
            one.c.push_back(mOne);
            // Adding an int leaves float and int types alone and turns bool into int.
            const Type t = Common(old.type, one.type, true);
            const Value a = Convert(old, t), b = Convert(one, t);
            const Value now = Map(e.text == "++" ? ShaderOp::Add : ShaderOp::Subtract, a, b, t);
            Write(p, now);
            // The prefix form reads the place again, so it sees the stored type and the lanes that
            // the mask left unchanged. The postfix form returns the snapshot from before the
            // write.
            return e.prefix ? Read(p) : old;
        }
        case HlslExpr::Kind::Ternary: {
            // Both arms are evaluated under the same mask, so side effects in either happen in all
            // active lanes; the condition only picks between the results.
            const Value cond = Eval(*e.args[0]);
            const Value a = Eval(*e.args[1]);
            const Value b = Eval(*e.args[2]);
            mPos = e.pos;
            Type t;
            if (a.type.base == Base::Struct || b.type.base == Base::Struct) {
                if (!(a.type == b.type)) Fail("type mismatch in '?:'");
                t = a.type;
            } else {
                t = Common(a.type, b.type, false);
            }
            const Value ca = Convert(a, t), cb = Convert(b, t);
            if (!cond.type.Numeric() || cond.type.array) Fail("'?:' needs a numeric condition");
            std::vector<int> conds;
            if (Count(cond.type) == 1) {
                // A single condition is repeated for each component, which also works for
                // structures.
                conds.assign(ca.c.size(), ToBase(cond.c[0], cond.type.base, Base::Bool));
            } else {
                if (t.base == Base::Struct) Fail("'?:' needs a scalar condition");
                // A condition with several components chooses separately for each: with (1, 0) the
                // result takes x from the first arm and y from the second.
                const Value cc = Convert(cond, Numeric(Base::Bool, t.rows, t.cols, t.matrix));
                conds = cc.c;
            }
            Value out;
            out.type = t;
            for (std::size_t i = 0; i < ca.c.size(); ++i)
                out.c.push_back(Op(ShaderOp::Select, conds[i], ca.c[i], cb.c[i]));
            return out;
        }
        case HlslExpr::Kind::Cast: {
            const Value v = Eval(*e.args[0]);
            mPos = e.pos;
            return Convert(v, TypeOf(e.type, 0), true);
        }
        case HlslExpr::Kind::Construct:
            return Construct(e);
        case HlslExpr::Kind::Call:
            return Call(e);
        case HlslExpr::Kind::List:
            Fail(e.pos, "initialiser lists are only allowed in declarations");
        }
        Fail(e.pos, "unsupported expression");
    }

    Value Unary(const HlslExpr& e) {
        const Value a = Eval(*e.args[0]);
        mPos = e.pos;
        if (!a.type.Numeric() || a.type.array) Fail("'" + e.text + "' needs a numeric operand");
        if (e.text == "~") Fail("bitwise operations are not supported in this profile");
        if (e.text == "!") {
            Type t = a.type;
            t.base = Base::Bool;
            return Map(ShaderOp::Not, Convert(a, t), t);
        }
        Type t = a.type;
        // -true is -1 and +true is 1, so the sign operators work on Int instead of Bool.
        if (t.base == Base::Bool) t.base = Base::Int;
        const Value v = Convert(a, t);
        return e.text == "-" ? Map(ShaderOp::Negate, v, t) : v;
    }

    // Also serves compound assignments, which pass the operator without its equals sign. Both
    // sides are brought to a common type first; comparisons and logical operators then answer in
    // Bool with the same shape, so float3 < float3 is a bool3.
    Value Arithmetic(const std::string& op, const Value& left, const Value& right) {
        if (op == "&" || op == "|" || op == "^" || op == "<<" || op == ">>")
            Fail("bitwise operations are not supported in this profile");
        const bool logical = op == "&&" || op == "||";
        const bool compare = op == "<" || op == ">" || op == "<=" || op == ">=" || op == "==" || op == "!=";
        Type t = Common(left.type, right.type, !logical && !compare);
        // Each operand is reduced to 0 or 1 before And or Or; the shape found by Common stays.
        if (logical) t.base = Base::Bool;
        const Value a = Convert(left, t), b = Convert(right, t);
        Type result = t;
        if (compare) result.base = Base::Bool;
        if (op == "+") return Map(ShaderOp::Add, a, b, t);
        if (op == "-") return Map(ShaderOp::Subtract, a, b, t);
        if (op == "*") return Map(ShaderOp::Multiply, a, b, t);
        if (op == "/") {
            Value q = Map(ShaderOp::Divide, a, b, t);
            // Integers are held as floats, so 7 / 2 first gives 3.5 and the truncation makes it 3;
            // -7 / 2 gives -3.
            return t.base == Base::Int ? Map(ShaderOp::Truncate, q, t) : q;
        }
        if (op == "%") return Map(ShaderOp::Fmod, a, b, t);
        if (op == "<") return Map(ShaderOp::Less, a, b, result);
        // There is no greater-than operation; a > b is Less with the operands exchanged. NaN still
        // compares false, which negating LessEqual would not give.
        if (op == ">") return Map(ShaderOp::Less, b, a, result);
        if (op == "<=") return Map(ShaderOp::LessEqual, a, b, result);
        if (op == ">=") return Map(ShaderOp::LessEqual, b, a, result);
        if (op == "==") return Map(ShaderOp::Equal, a, b, result);
        if (op == "!=") return Map(ShaderOp::NotEqual, a, b, result);
        if (op == "&&") return Map(ShaderOp::And, a, b, result);
        if (op == "||") return Map(ShaderOp::Or, a, b, result);
        Fail("unsupported operator '" + op + "'");
    }

    Value Binary(const HlslExpr& e) {
        if (e.text == ",") {
            Eval(*e.args[0]);
            return Eval(*e.args[1]);
        }
        // Both sides are evaluated for && and || as well. There is no short circuit, so the right
        // side's side effects happen whatever the left side is.
        const Value a = Eval(*e.args[0]);
        const Value b = Eval(*e.args[1]);
        mPos = e.pos;
        return Arithmetic(e.text, a, b);
    }

    Value Assign(const HlslExpr& e) {
        // The target is settled before the right side runs, so an index on the left uses the
        // values from before it.
        const Place p = NeedPlace(*e.args[0]);
        const Value v = Eval(*e.args[1]);
        mPos = e.pos;
        if (e.text == "=") {
            Write(p, v);
        } else {
            // "+=" becomes "+" and "<<=" becomes "<<", which Arithmetic then refuses.
            const std::string op = e.text.substr(0, e.text.size() - 1);
            // The target is read after the right side was evaluated, so changes made there are
            // included. Write converts back to the target's type: an int i with i += 0.5 is
            // truncated again.
            Write(p, Arithmetic(op, Read(p), v));
        }
        // Read back instead of returning v, so that a chained assignment sees the converted and
        // masked result.
        return Read(p);
    }

    Value Construct(const HlslExpr& e) {
        const Type t = TypeOf(e.type, 0);
        if (!t.Numeric()) Fail(e.pos, "'" + e.type.name + "' cannot be constructed");
        std::vector<Value> args;
        for (const auto& a : e.args)
            args.push_back(Eval(*a));
        mPos = e.pos;
        // float4(0) spreads the one value; with more than one argument the components must add up
        // instead.
        if (args.size() == 1 && args[0].type.Numeric() && Count(args[0].type) == 1)
            return Convert(args[0], t, true);
        Value out;
        out.type = t;
        for (const Value& a : args) {
            if (!a.type.Numeric() || a.type.array)
                Fail("'" + TypeName(t) + "' cannot be made from '" + TypeName(a.type) + "'");
            // Components are strung together in argument order: float4(v.xyz, 1) gives 3 + 1, and
            // a matrix is filled row by row.
            for (const int c : a.c)
                out.c.push_back(ToBase(c, a.type.base, t.base));
        }
        if (static_cast<int>(out.c.size()) != Count(t))
            Fail("incorrect number of arguments to numeric-type constructor");
        return out;
    }

    // ---- calls ----

    Value Call(const HlslExpr& e) {
        // Arguments are evaluated once, left to right, before the callee is known, because
        // overloads are chosen by their types. A user function hides an intrinsic of the same name
        // if one with the right number of parameters is visible.
        std::vector<Operand> args;
        for (const auto& a : e.args)
            args.push_back(EvalOperand(*a));
        mPos = e.pos;
        if (const HlslFunction* f = FindFunction(e.text, args)) return Inline(*f, args, e.pos);
        return Intrinsic(e.text, args, e.pos);
    }

    // Compares spellings, not meanings: float and float1 differ. A float4 and an array float[3]
    // give "float4[0],float[3],".
    std::string Signature(const HlslFunction& f) {
        std::string s;
        for (const HlslParam& p : f.params)
            s += p.type.name + "[" + std::to_string(p.arraySize) + "],";
        return s;
    }

    // Picks among the visible overloads with the right number of parameters by counting exact type
    // matches. Given a float3, f(float3) scores 2 and f(float) scores 1. A null result sends the
    // caller on to the intrinsics.
    const HlslFunction* FindFunction(const std::string& name, const std::vector<Operand>& args) {
        const auto range = mFunctions.equal_range(name);
        const HlslFunction* best = nullptr;
        int bestScore = -1;
        for (auto it = range.first; it != range.second; ++it) {
            const HlslFunction& f = *it->second.first;
            if (it->second.second >= mOrder) continue; // declared later
            if (f.params.size() != args.size()) continue;
            int score = 1;
            for (std::size_t i = 0; i < args.size(); ++i)
                if (TypeOf(f.params[i].type, f.params[i].arraySize) == args[i].value.type) ++score;
            // On equal scores the earlier declaration stays, as a multimap keeps equal keys in the
            // order they were inserted.
            if (score > bestScore) {
                best = &f;
                bestScore = score;
            }
        }
        if (!best) {
            // A name that is also an intrinsic is not an error here: abs called with one argument
            // must still reach the built-in if the user's abs takes two.
            if (range.first != range.second && !IsIntrinsic(name))
                Fail("'" + name + "': no matching function for " + std::to_string(args.size()) +
                     " arguments");
            return nullptr;
        }
        if (best->body) return best;
        // A declaration: the body comes later, with the same parameters.
        const std::string signature = Signature(*best);
        // Visibility is not tested for the body: the declaration was already visible, and a body
        // further down is just what it announces.
        for (auto it = range.first; it != range.second; ++it)
            if (it->second.first->body && Signature(*it->second.first) == signature) return it->second.first;
        Fail("'" + name + "': function is declared but has no body");
    }

    // Runs the callee's body in place, with copy-in and copy-out parameters: each becomes a fresh
    // variable, and those marked out are copied to the caller's places at the end. Inside, a
    // change to a parameter therefore does not show through to the argument.
    Value Inline(const HlslFunction& f, const std::vector<Operand>& args, HlslPos pos) {
        if (mCalls.size() >= static_cast<std::size_t>(kMaxCallDepth)) Fail(pos, "calls nested too deeply");
        // Inlining has no run-time stack, so a function that reaches itself would be expanded
        // without end.
        for (const FunctionContext* c : mCalls)
            if (c->function == &f) Fail(pos, "'" + f.name + "': recursive calls are not supported");
        std::map<std::string, Variable*> scope;
        for (std::size_t i = 0; i < f.params.size(); ++i) {
            const HlslParam& p = f.params[i];
            const Type t = TypeOf(p.type, p.arraySize);
            if (t.base == Base::Void) Fail(p.pos, "parameters cannot be void");
            Variable& v = NewVariable(p.name, t);
            mPos = pos;
            // The place is written further down without another test, so an argument without one
            // has to be refused before the body runs.
            if (p.out && !args[i].hasPlace) Fail(pos, "'" + p.name + "': out parameters need an l-value");
            if (p.out && !p.in)
                v.c = Zeros(t);
            else
                v.c = Convert(args[i].value, t).c;
            // Sampler parameters hold a sampler number, which Select must not treat as a node, so
            // they cannot be assigned.
            v.readOnly = t.base == Base::Sampler;
            if (scope.count(p.name)) Fail(p.pos, "'" + p.name + "': redefinition");
            scope[p.name] = &v;
        }
        // The body starts with the caller's mask, so it acts only on active lanes, but a return in
        // it clears the mask. Without putting it back, the rest of the caller would run with no
        // lanes.
        const int savedMask = mMask;
        Value result = RunBody(f, mFunctionOrder[&f], scope);
        mMask = savedMask;
        // After the mask is back, so the copies reach the lanes the caller had active. They go in
        // parameter order; if two out parameters name the same variable, the later one wins.
        for (std::size_t i = 0; i < f.params.size(); ++i) {
            if (!f.params[i].out) continue;
            Variable* v = scope[f.params[i].name];
            Value value;
            value.type = v->type;
            value.c = v->c;
            mPos = pos;
            Write(args[i].place, value);
        }
        return result;
    }

    // Runs the body of f, declared at item `order`, with only the parameters and the globals
    // in scope; answers what it returned.
    Value RunBody(const HlslFunction& f, int order, const std::map<std::string, Variable*>& parameters) {
        FunctionContext context;
        context.function = &f;
        context.returnType = TypeOf(f.returnType, 0);
        // Lanes that reach the end without a return keep these zeros.
        context.result = Zeros(context.returnType);
        context.returned = mZero;
        const int savedOrder = mOrder;
        std::vector<std::map<std::string, Variable*>> savedScopes;
        // The caller's scopes are set aside for the duration, not merely covered, so its locals
        // cannot be found from the callee.
        savedScopes.swap(mScopes);
        mScopes.push_back(parameters);
        // Globals and functions are now seen as from the callee's own position in the source.
        mOrder = order;
        // Points to a local object, so it must be taken off again before this function returns.
        // Return statements and AfterBranch use the last entry.
        mCalls.push_back(&context);
        Exec(*f.body);
        mCalls.pop_back();
        mOrder = savedOrder;
        mScopes.swap(savedScopes);
        Value result;
        result.type = context.returnType;
        result.c = context.result;
        return result;
    }

    // Asked by FindFunction to decide between an overload error and trying the built-ins.
    // Intrinsic checks it too, so a new intrinsic needs its name here as well as a case there.
    static bool IsIntrinsic(const std::string& name) {
        static const char* const kNames[] = {
            "abs",   "acos",  "all",      "any",       "asin",      "atan",      "atan2",      "ceil",
            "clamp", "clip",  "cos",      "cross",     "degrees",   "distance",  "dot",        "exp",
            "exp2",  "floor", "fmod",     "frac",      "length",    "lerp",      "log",        "log10",
            "log2",  "max",   "min",      "mul",       "normalize", "pow",       "radians",    "reflect",
            "round", "rsqrt", "saturate", "sign",      "sin",       "sincos",    "smoothstep", "sqrt",
            "step",  "tan",   "tex2D",    "tex2Dbias", "tex2Dproj", "transpose", "trunc"};
        for (const char* n : kNames)
            if (name == n) return true;
        return false;
    }

    // Int and Bool become Float without new nodes; the change of type is what matters to the
    // result.
    Value Floats(const Value& v) {
        if (!v.type.Numeric() || v.type.array) Fail("'" + TypeName(v.type) + "' is not a numeric argument");
        Type t = v.type;
        t.base = Base::Float;
        return Convert(v, t);
    }

    // The arguments brought to one common shape.
    std::vector<Value> Together(const std::vector<Operand>& args, bool keepBase) {
        // All arguments are tested before any shapes are combined; then the common type grows from
        // left to right. For max(float3, 0) both end as float3.
        Type t = args[0].value.type;
        for (const Operand& a : args)
            if (!a.value.type.Numeric() || a.value.type.array)
                Fail("'" + TypeName(a.value.type) + "' is not a numeric argument");
        for (std::size_t i = 1; i < args.size(); ++i)
            t = Common(t, args[i].value.type, true);
        // With keepBase, min and max of ints stay int, so an integer division of the result still
        // truncates. Bool is widened to Float in either case.
        if (!keepBase || t.base == Base::Bool) t.base = Base::Float;
        std::vector<Value> out;
        for (const Operand& a : args)
            out.push_back(Convert(a.value, t));
        return out;
    }

    // Adds from left to right, which fixes the rounding order. It needs at least one term.
    int Sum(const std::vector<int>& terms) {
        int s = terms[0];
        for (std::size_t i = 1; i < terms.size(); ++i)
            s = Op(ShaderOp::Add, s, terms[i]);
        return s;
    }

    // Reads n components from each side, so neither may be shorter; mul passes the smaller length.
    int Dot(const std::vector<int>& a, const std::vector<int>& b, std::size_t n) {
        std::vector<int> terms;
        for (std::size_t i = 0; i < n; ++i)
            terms.push_back(Op(ShaderOp::Multiply, a[i], b[i]));
        return Sum(terms);
    }

    Value ScalarValue(int c, Base base = Base::Float) {
        Value v;
        v.type = ScalarOf(base);
        v.c.push_back(c);
        return v;
    }

    // Makes one Sample node for the read and four Part nodes for its components. Two reads with
    // the same sampler and coordinates share the node, and parts that nobody uses are dropped in
    // Generate.
    Value Sample(const std::vector<Operand>& args, int coordinates, bool project, HlslPos pos) {
        if (mVertex) Fail(pos, "texture reads are not supported in vertex shaders of this profile");
        if (args[0].value.type.base != Base::Sampler) Fail(pos, "the first argument must be a sampler");
        const Value t = Floats(args[1].value);
        // Also guarantees that the components read below exist: y for two coordinates, w for four.
        if (Count(t.type) < coordinates || t.type.matrix)
            Fail(pos, "texture coordinates need " + std::to_string(coordinates) + " components");
        int u = t.c[0], v = t.c[1];
        if (project) {
            // Projection divides by w, so (2, 4, 0, 2) is read at (1, 2).
            u = Op(ShaderOp::Divide, u, t.c[3]);
            v = Op(ShaderOp::Divide, v, t.c[3]);
        }
        Node n;
        n.op = ShaderOp::Sample;
        n.a = u;
        n.b = v;
        n.index = static_cast<std::uint32_t>(args[0].value.c[0]);
        // Set even when both coordinates are constant, so the read goes into the varying list, the
        // only one Generate handles samples in.
        n.varying = true;
        const int sample = Add(n, pos);
        Value out;
        out.type = VectorOf(Base::Float, 4);
        for (int i = 0; i < 4; ++i) {
            Node part;
            part.op = ShaderOp::Part;
            part.a = sample;
            part.index = static_cast<std::uint32_t>(i);
            part.varying = true;
            out.c.push_back(Add(part, pos));
        }
        return out;
    }

    // Implements mul. What it does depends on the shapes: a single component scales, two vectors
    // give a dot product, and a vector counts as a row on the left of a matrix and as a column on
    // the right. Unequal inner sizes are cut to the smaller.
    Value Multiply(const Value& a, const Value& b) {
        const Type& ta = a.type;
        const Type& tb = b.type;
        if (Count(ta) == 1 || Count(tb) == 1) {
            const Type t = Common(ta, tb, true);
            return Map(ShaderOp::Multiply, Convert(a, t), Convert(b, t), t);
        }
        Base base = std::max(ta.base, tb.base);
        if (base == Base::Bool) base = Base::Int;
        Value out;
        if (!ta.matrix && !tb.matrix) {
            // mul(float4, float3) uses the first three components of each.
            const std::size_t n = static_cast<std::size_t>(std::min(ta.cols, tb.cols));
            return ScalarValue(Dot(a.c, b.c, n), base);
        }
        if (!ta.matrix) { // row vector times matrix
            // Component j is the dot product of the vector with column j. A float3 times a
            // float4x4 uses the first three rows and gives a float4.
            const int k = std::min(ta.cols, tb.rows);
            out.type = VectorOf(base, tb.cols);
            for (int j = 0; j < tb.cols; ++j) {
                std::vector<int> terms;
                for (int i = 0; i < k; ++i)
                    terms.push_back(Op(ShaderOp::Multiply, a.c[static_cast<std::size_t>(i)],
                                       b.c[static_cast<std::size_t>(i * tb.cols + j)]));
                out.c.push_back(Sum(terms));
            }
            return out;
        }
        if (!tb.matrix) { // matrix times column vector
            // Component i is the dot product of row i with the vector.
            const int k = std::min(ta.cols, tb.cols);
            out.type = VectorOf(base, ta.rows);
            for (int i = 0; i < ta.rows; ++i) {
                std::vector<int> terms;
                for (int j = 0; j < k; ++j)
                    terms.push_back(Op(ShaderOp::Multiply, a.c[static_cast<std::size_t>(i * ta.cols + j)],
                                       b.c[static_cast<std::size_t>(j)]));
                out.c.push_back(Sum(terms));
            }
            return out;
        }
        // Element (i, j) is row i of a times column j of b, so float4x4 times float4x3 gives a
        // float4x3.
        const int k = std::min(ta.cols, tb.rows);
        out.type = Numeric(base, ta.rows, tb.cols, true);
        for (int i = 0; i < ta.rows; ++i)
            for (int j = 0; j < tb.cols; ++j) {
                std::vector<int> terms;
                for (int m = 0; m < k; ++m)
                    terms.push_back(Op(ShaderOp::Multiply, a.c[static_cast<std::size_t>(i * ta.cols + m)],
                                       b.c[static_cast<std::size_t>(m * tb.cols + j)]));
                out.c.push_back(Sum(terms));
            }
        return out;
    }

    // Expands a built-in into nodes. Each case checks its number of arguments first, since the
    // lines after it index them without looking. Results follow componentwise rules unless the
    // case says otherwise.
    Value Intrinsic(const std::string& name, const std::vector<Operand>& args, HlslPos pos) {
        if (!IsIntrinsic(name)) Fail(pos, "undeclared identifier '" + name + "'");
        auto arity = [&](std::size_t n) {
            if (args.size() != n)
                Fail(pos, "'" + name + "': intrinsic function does not take " + std::to_string(args.size()) +
                              " parameters");
        };
        static const std::pair<const char*, ShaderOp> kUnary[] = {
            {"acos", ShaderOp::Acos},     {"asin", ShaderOp::Asin},   {"atan", ShaderOp::Atan},
            {"ceil", ShaderOp::Ceil},     {"cos", ShaderOp::Cos},     {"exp", ShaderOp::Exp},
            {"exp2", ShaderOp::Exp2},     {"floor", ShaderOp::Floor}, {"log", ShaderOp::Log},
            {"log2", ShaderOp::Log2},     {"rsqrt", ShaderOp::Rsqrt}, {"saturate", ShaderOp::Saturate},
            {"sin", ShaderOp::Sin},       {"sqrt", ShaderOp::Sqrt},   {"tan", ShaderOp::Tan},
            {"trunc", ShaderOp::Truncate}};
        for (const auto& [word, op] : kUnary)
            if (name == word) {
                arity(1);
                const Value a = Floats(args[0].value);
                return Map(op, a, a.type);
            }
        if (name == "abs" || name == "sign") {
            arity(1);
            const std::vector<Value> v = Together(args, true);
            Type t = v[0].type;
            if (name == "sign") t.base = Base::Int;
            return Map(name == "abs" ? ShaderOp::Abs : ShaderOp::Sign, v[0], t);
        }
        if (name == "frac") {
            arity(1);
            const Value a = Floats(args[0].value);
            // Always measured from the floor, so frac(-0.25) is -0.25 - -1 = 0.75.
            return Map(ShaderOp::Subtract, a, Map(ShaderOp::Floor, a, a.type), a.type);
        }
        if (name == "round") {
            arity(1);
            const Value a = Floats(args[0].value);
            Value half = a;
            // Halves go up: 2.5 becomes 3 and -2.5 becomes -2.
            for (int& c : half.c)
                c = Op(ShaderOp::Floor, Op(ShaderOp::Add, c, Lit(0.5f)));
            return half;
        }
        if (name == "radians" || name == "degrees" || name == "log10") {
            arity(1);
            const Value a = Floats(args[0].value);
            const float k = name == "radians"   ? 0.0174532925f
                            : name == "degrees" ? 57.2957795f
                                                : 0.434294482f;
            // The factor for log10 turns a natural logarithm into one to base 10, so the logarithm
            // has to come first.
            Value out = name == "log10" ? Map(ShaderOp::Log, a, a.type) : a;
            for (int& c : out.c)
                c = Op(ShaderOp::Multiply, c, Lit(k));
            return out;
        }
        if (name == "min" || name == "max") {
            arity(2);
            const std::vector<Value> v = Together(args, true);
            return Map(name == "min" ? ShaderOp::Min : ShaderOp::Max, v[0], v[1], v[0].type);
        }
        if (name == "pow" || name == "fmod" || name == "atan2") {
            arity(2);
            const std::vector<Value> v = Together(args, false);
            const ShaderOp op = name == "pow"    ? ShaderOp::Pow
                                : name == "fmod" ? ShaderOp::Fmod
                                                 : ShaderOp::Atan2;
            return Map(op, v[0], v[1], v[0].type);
        }
        if (name == "step") { // step(edge, x) = x >= edge
            arity(2);
            const std::vector<Value> v = Together(args, false);
            // LessEqual yields 0 or 1, which is already the right float, so only the type says
            // float instead of bool.
            return Map(ShaderOp::LessEqual, v[0], v[1], v[0].type);
        }
        if (name == "lerp") { // a + t * (b - a)
            arity(3);
            const std::vector<Value> v = Together(args, false);
            // The product stands on the right of the addition, where Fuse can join the two if it
            // is used nowhere else.
            Value out = v[0];
            for (std::size_t i = 0; i < out.c.size(); ++i)
                out.c[i] =
                    Op(ShaderOp::Add, v[0].c[i],
                       Op(ShaderOp::Multiply, v[2].c[i], Op(ShaderOp::Subtract, v[1].c[i], v[0].c[i])));
            return out;
        }
        if (name == "clamp") {
            arity(3);
            const std::vector<Value> v = Together(args, true);
            // The upper limit is applied last and wins if the limits are the wrong way round:
            // clamp(5, 8, 2) is min(max(5, 8), 2) = 2.
            return Map(ShaderOp::Min, Map(ShaderOp::Max, v[0], v[1], v[0].type), v[2], v[0].type);
        }
        if (name == "smoothstep") { // t = saturate((x - a) / (b - a)); t * t * (3 - 2 t)
            arity(3);
            const std::vector<Value> v = Together(args, false);
            Value out = v[0];
            // For edges 0 and 2 and x = 1, t is 0.5 and the result 0.25 * (3 - 1) = 0.5. Both
            // differences of v[0] are taken per component.
            for (std::size_t i = 0; i < out.c.size(); ++i) {
                const int t =
                    Op(ShaderOp::Saturate, Op(ShaderOp::Divide, Op(ShaderOp::Subtract, v[2].c[i], v[0].c[i]),
                                              Op(ShaderOp::Subtract, v[1].c[i], v[0].c[i])));
                out.c[i] = Op(ShaderOp::Multiply, Op(ShaderOp::Multiply, t, t),
                              Op(ShaderOp::Subtract, Lit(3.0f), Op(ShaderOp::Multiply, Lit(2.0f), t)));
            }
            return out;
        }
        if (name == "dot") {
            arity(2);
            const std::vector<Value> v = Together(args, true);
            if (v[0].type.matrix) Fail(pos, "'dot' takes vectors");
            return ScalarValue(Dot(v[0].c, v[1].c, v[0].c.size()), v[0].type.base);
        }
        if (name == "length" || name == "normalize") {
            arity(1);
            const Value a = Floats(args[0].value);
            if (a.type.matrix) Fail(pos, "'" + name + "' takes a vector");
            const int d = Dot(a.c, a.c, a.c.size());
            if (name == "length") return ScalarValue(Op(ShaderOp::Sqrt, d));
            // One reciprocal root is shared by all components instead of a division for each.
            const int inv = Op(ShaderOp::Rsqrt, d);
            Value out = a;
            for (int& c : out.c)
                c = Op(ShaderOp::Multiply, c, inv);
            return out;
        }
        if (name == "distance") {
            arity(2);
            const std::vector<Value> v = Together(args, false);
            const Value d = Map(ShaderOp::Subtract, v[0], v[1], v[0].type);
            return ScalarValue(Op(ShaderOp::Sqrt, Dot(d.c, d.c, d.c.size())));
        }
        if (name == "reflect") { // i - 2 dot(i, n) n
            arity(2);
            const std::vector<Value> v = Together(args, false);
            const int twice = Op(ShaderOp::Multiply, Lit(2.0f), Dot(v[0].c, v[1].c, v[0].c.size()));
            Value out = v[0];
            for (std::size_t i = 0; i < out.c.size(); ++i)
                out.c[i] = Op(ShaderOp::Subtract, v[0].c[i], Op(ShaderOp::Multiply, twice, v[1].c[i]));
            return out;
        }
        if (name == "cross") {
            arity(2);
            const Value a = Convert(Floats(args[0].value), VectorOf(Base::Float, 3));
            const Value b = Convert(Floats(args[1].value), VectorOf(Base::Float, 3));
            Value out;
            out.type = VectorOf(Base::Float, 3);
            for (int i = 0; i < 3; ++i) {
                // The indices wrap around: for i = 0 they are 1 and 2, giving a.y * b.z - a.z *
                // b.y.
                const std::size_t j = static_cast<std::size_t>((i + 1) % 3),
                                  k = static_cast<std::size_t>((i + 2) % 3);
                out.c.push_back(Op(ShaderOp::Subtract, Op(ShaderOp::Multiply, a.c[j], b.c[k]),
                                   Op(ShaderOp::Multiply, a.c[k], b.c[j])));
            }
            return out;
        }
        if (name == "any" || name == "all") {
            arity(1);
            const Value a = args[0].value;
            if (!a.type.Numeric() || a.type.array) Fail(pos, "'" + name + "' takes a numeric argument");
            // Starts from the first component, so a single one needs no Or or And at all.
            int r = ToBase(a.c[0], a.type.base, Base::Bool);
            for (std::size_t i = 1; i < a.c.size(); ++i)
                r = Op(name == "any" ? ShaderOp::Or : ShaderOp::And, r,
                       ToBase(a.c[i], a.type.base, Base::Bool));
            return ScalarValue(r, Base::Bool);
        }
        if (name == "mul") {
            arity(2);
            for (const Operand& a : args)
                if (!a.value.type.Numeric() || a.value.type.array) Fail(pos, "'mul' takes numeric arguments");
            return Multiply(args[0].value, args[1].value);
        }
        if (name == "transpose") {
            arity(1);
            const Value& a = args[0].value;
            if (!a.type.matrix) Fail(pos, "'transpose' takes a matrix");
            Value out;
            out.type = Numeric(a.type.base, a.type.cols, a.type.rows, true);
            // The loops run over the shape of the result. For a 2x3 source, element (2, 1) of the
            // 3x2 result comes from flat position 1 * 3 + 2 = 5.
            for (int r = 0; r < a.type.cols; ++r)
                for (int c = 0; c < a.type.rows; ++c)
                    out.c.push_back(a.c[static_cast<std::size_t>(c * a.type.cols + r)]);
            return out;
        }
        if (name == "sincos") {
            arity(3);
            const Value a = Floats(args[0].value);
            // Both results are computed before either is written, so the angle may be one of the
            // targets. Both places are also checked before the first write.
            Value s = Map(ShaderOp::Sin, a, a.type), c = Map(ShaderOp::Cos, a, a.type);
            for (int i = 1; i < 3; ++i)
                if (!args[static_cast<std::size_t>(i)].hasPlace)
                    Fail(pos, "'sincos' needs l-values for its results");
            Write(args[1].place, s);
            Write(args[2].place, c);
            return Value{};
        }
        if (name == "clip") {
            arity(1);
            if (mVertex) Fail(pos, "'clip' is not allowed in a vertex shader");
            const Value a = Floats(args[0].value);
            // One negative component is enough to reject the pixel; 0 is kept.
            int below = mZero;
            for (const int c : a.c)
                below = Op(ShaderOp::Or, below, Op(ShaderOp::Less, c, mZero));
            // Limited to the active lanes, so a clip inside a branch does not touch pixels that
            // did not take it.
            Discard(Op(ShaderOp::And, mMask, below));
            return Value{};
        }
        if (name == "tex2D") {
            arity(2);
            return Sample(args, 2, false, pos);
        }
        if (name == "tex2Dproj" || name == "tex2Dbias") {
            arity(2);
            return Sample(args, 4, name == "tex2Dproj", pos);
        }
        Fail(pos, "undeclared identifier '" + name + "'");
    }

    // ---- statements ----

    void Discard(int lanes) { mKeep = Op(ShaderOp::And, mKeep, Op(ShaderOp::Not, lanes)); }

    // Sets the mask for what follows a branch: the lanes that would be active, less those that
    // have returned meanwhile. Needs a running function, as it looks at the last entry of mCalls.
    void AfterBranch(int saved) {
        FunctionContext* f = mCalls.back();
        mMask = Op(ShaderOp::And, saved, Op(ShaderOp::Not, f->returned));
    }

    void DeclareLocal(const HlslVarDecl& d) {
        mPos = d.pos;
        const Type type = TypeOf(d.type, d.arraySize);
        if (type.base == Base::Void || type.base == Base::Texture)
            Fail(d.pos, "'" + d.name + "': invalid local variable type");
        // The value is worked out before the name enters the scope, so an initialiser that
        // mentions the same name finds the outer variable.
        std::vector<int> c = Zeros(type);
        if (d.init)
            c = Initialiser(*d.init, type).c;
        else if (type.base == Base::Sampler)
            Fail(d.pos, "'" + d.name + "': a local sampler needs a value");
        Variable& v = NewVariable(d.name, type);
        // Stored directly instead of through Write: a new variable has no earlier contents that
        // inactive lanes could keep, and it may be const.
        v.c = std::move(c);
        v.readOnly = d.isConst || type.base == Base::Sampler;
        auto& scope = mScopes.back();
        // Only the innermost scope is searched, so hiding an outer variable is allowed.
        if (scope.count(d.name)) Fail(d.pos, "'" + d.name + "': redefinition");
        scope[d.name] = &v;
    }

    // Runs one statement under the current mask. Statements have no value; their effect is in the
    // variables, in mKeep and in the function context.
    void Exec(const HlslStmt& s) {
        mPos = s.pos;
        Charge(1);
        switch (s.kind) {
        case HlslStmt::Kind::Empty:
            return;
        case HlslStmt::Kind::Block:
            mScopes.emplace_back();
            for (const auto& inner : s.body)
                Exec(*inner);
            mScopes.pop_back();
            return;
        case HlslStmt::Kind::Declaration:
            for (const HlslVarDecl& d : s.decls)
                DeclareLocal(d);
            return;
        case HlslStmt::Kind::Expression:
            Eval(*s.expr);
            return;
        case HlslStmt::Kind::If: {
            const Value cond = Eval(*s.expr);
            mPos = s.pos;
            if (!cond.type.Numeric() || Count(cond.type) != 1)
                Fail("if statement conditional expressions must evaluate to a scalar");
            // Both branches are executed, each under its own mask. If the condition is a literal,
            // one mask folds to 0 and that branch's assignments vanish, but errors in it are still
            // reported.
            const int c = ToBase(cond.c[0], cond.type.base, Base::Bool);
            const int saved = mMask;
            mMask = Op(ShaderOp::And, saved, c);
            Branch(*s.then);
            // Take if (c) return 5; return 2; with all lanes active. The first return runs under
            // c, and returned becomes c. The mask afterwards is !c, so the result is Select(!c, 2,
            // Select(c, 5, 0)).
            AfterBranch(Op(ShaderOp::And, saved, Op(ShaderOp::Not, c)));
            if (s.otherwise) Branch(*s.otherwise);
            // Needed even without an else: it brings back the lanes that skipped the branch.
            AfterBranch(saved);
            return;
        }
        case HlslStmt::Kind::For: {
            mScopes.emplace_back();
            // The scope opened above holds the counter for all rounds and ends with the loop. The
            // init statement must exist, while the condition and step may be null.
            Exec(*s.init);
            for (int i = 0;; ++i) {
                if (s.expr) {
                    const Value cond = Eval(*s.expr);
                    mPos = s.pos;
                    if (!cond.type.Numeric() || Count(cond.type) != 1)
                        Fail("loop conditions must evaluate to a scalar");
                    const int c = ToBase(cond.c[0], cond.type.base, Base::Bool);
                    // The loop is unrolled by executing its body again and again, so whether
                    // another round follows must be settled here. The counter has to stay a
                    // literal, which it does when start, step and mask are literals.
                    if (!IsLit(c)) Fail(s.pos, "loops must run a number of times known when compiling");
                    if (LitValue(c) == 0.0f) break;
                }
                if (i >= kMaxLoopIterations)
                    Fail(s.pos, "loop runs more than " + std::to_string(kMaxLoopIterations) + " times");
                // Each round gets a fresh scope, so locals of the body can be declared again.
                Branch(*s.then);
                if (s.step) Eval(*s.step);
            }
            mScopes.pop_back();
            return;
        }
        case HlslStmt::Kind::Return: {
            FunctionContext* f = mCalls.back();
            if (s.expr) {
                if (f->returnType.base == Base::Void) Fail(s.pos, "void functions cannot return a value");
                const Value v = Convert(Eval(*s.expr), f->returnType);
                mPos = s.pos;
                // Lanes outside the mask keep what an earlier return gave them.
                for (std::size_t i = 0; i < v.c.size(); ++i)
                    f->result[i] = Op(ShaderOp::Select, mMask, v.c[i], f->result[i]);
            } else if (f->returnType.base != Base::Void) {
                Fail(s.pos, "function must return a value");
            }
            // Must come before the mask is cleared, or the lanes would not be recorded and
            // AfterBranch would wake them again.
            f->returned = Op(ShaderOp::Or, f->returned, mMask);
            mMask = mZero;
            return;
        }
        case HlslStmt::Kind::Discard:
            if (mVertex) Fail(s.pos, "'discard' is not allowed in a vertex shader");
            // Execution goes on for discarded lanes; they are only marked in mKeep, across all
            // functions, and the mark becomes a pixel output at the end.
            Discard(mMask);
            return;
        }
    }

    // Gives a body without braces a scope of its own, so a declaration there does not leak out.
    void Branch(const HlslStmt& s) {
        mScopes.emplace_back();
        Exec(s);
        mScopes.pop_back();
    }

    // ---- the entry point ----

    // The input register (first component) of a semantic, or -1 when this stage gets zeros.
    int InputOf(const std::string& semantic, HlslPos pos) {
        // Semantics that exist but carry no data here answer -1 and unknown ones fail. Each input
        // takes four components: for a vertex shader TEXCOORD1 starts at 12 + 4 = 16, for a pixel
        // shader at 8.
        std::string name;
        int index = 0;
        SplitSemantic(semantic, &name, &index);
        if (mVertex) {
            if (name == "POSITION" && index == 0) return 0;
            if (name == "NORMAL" && index == 0) return 4;
            if (name == "COLOR" && index == 0) return 8;
            if (name == "TEXCOORD" && index < 2) return 12 + 4 * index;
            if (name == "POSITION" || name == "NORMAL" || name == "COLOR" || name == "TEXCOORD" ||
                name == "TANGENT" || name == "BINORMAL" || name == "BLENDWEIGHT" || name == "BLENDINDICES" ||
                name == "PSIZE")
                return -1;
        } else {
            if (name == "COLOR" && index == 0) return 0;
            if (name == "TEXCOORD" && index < 2) return 4 + 4 * index;
            if ((name == "COLOR" && index < 2) || (name == "TEXCOORD" && index < 8) || name == "POSITION")
                return -1;
        }
        Fail(pos, "invalid input semantic '" + semantic + "'");
    }

    // The output (first of four) a semantic writes, or -1 when it is ignored here.
    int OutputOf(const std::string& semantic, HlslPos pos) {
        // Same scheme for outputs: in a vertex shader POSITION takes 0 to 3, COLOR 4 to 7, and
        // TEXCOORD0 and 1 start at 8 and 12.
        std::string name;
        int index = 0;
        SplitSemantic(semantic, &name, &index);
        if (mVertex) {
            if (name == "POSITION" && index == 0) return 0;
            if (name == "COLOR" && index == 0) return 4;
            if (name == "TEXCOORD" && index < 2) return 8 + 4 * index;
            if ((name == "COLOR" && index < 2) || (name == "TEXCOORD" && index < 8) || name == "PSIZE" ||
                name == "FOG")
                return -1;
        } else {
            if (name == "COLOR" && index == 0) return 0;
            if ((name == "COLOR" && index < 4) || name == "DEPTH") return -1;
        }
        Fail(pos, "invalid output semantic '" + semantic + "'");
    }

    // Builds the components of an entry parameter from input nodes. For a structure only the
    // semantics of its members count, and their parts are joined in member order, which matches
    // the member offsets.
    std::vector<int> SemanticInput(const Type& t, const std::string& semantic, HlslPos pos) {
        if (t.base == Base::Struct) {
            std::vector<int> c;
            for (const Member& m : mStructs[static_cast<std::size_t>(t.structIndex)].members) {
                if (m.semantic.empty()) Fail(m.pos, "'" + m.name + "': input member needs a semantic");
                const std::vector<int> part = SemanticInput(m.type, m.semantic, m.pos);
                c.insert(c.end(), part.begin(), part.end());
            }
            return c;
        }
        if (!t.Numeric() || t.matrix || t.array) Fail(pos, "invalid type for semantic '" + semantic + "'");
        if (semantic.empty()) Fail(pos, "entry parameters need a semantic");
        const int first = InputOf(semantic, pos);
        std::vector<int> c;
        for (int i = 0; i < t.cols; ++i) {
            const int in = first < 0 ? mZero : InputNode(first + i);
            // Inputs arrive as floats, so an int parameter is truncated and a bool one compared
            // with zero.
            c.push_back(ToBase(in, Base::Float, t.base));
        }
        return c;
    }

    // The reverse of SemanticInput. The full component list is passed along with an offset, so a
    // structure's members can be handled without copying.
    void SemanticOutput(const Type& t, const std::vector<int>& c, std::size_t offset,
                        const std::string& semantic, HlslPos pos, std::vector<int>& outputs) {
        if (t.base == Base::Struct) {
            for (const Member& m : mStructs[static_cast<std::size_t>(t.structIndex)].members) {
                if (m.semantic.empty()) Fail(m.pos, "'" + m.name + "': output member needs a semantic");
                SemanticOutput(m.type, c, offset + static_cast<std::size_t>(m.offset), m.semantic, m.pos,
                               outputs);
            }
            return;
        }
        if (!t.Numeric() || t.matrix || t.array) Fail(pos, "invalid type for semantic '" + semantic + "'");
        if (semantic.empty()) Fail(pos, "entry outputs need a semantic");
        const int first = OutputOf(semantic, pos);
        if (first < 0) return;
        // Missing components are filled with 0, 0, 0, 1: a float3 colour gets w = 1.
        for (int i = 0; i < 4; ++i)
            outputs[static_cast<std::size_t>(first + i)] =
                i < t.cols ? c[offset + static_cast<std::size_t>(i)] : (i == 3 ? mOne : mZero);
        // Set per group of four, and only for semantics this stage keeps. CompileEntry tests the
        // first group.
        mWritten[first / 4] = true;
    }

    // Plays the caller of the entry function: prepares its parameters from the semantics, runs it,
    // and sends the return value and the out parameters to the outputs. Outputs nobody writes stay
    // zero.
    std::vector<int> CompileEntry(const HlslFunction& f, int order) {
        mOrder = order;
        mPos = f.pos;
        std::vector<int> outputs(
            static_cast<std::size_t>(mVertex ? kShaderVertexOutputs : kShaderPixelOutputs), mZero);
        std::map<std::string, Variable*> scope;
        for (const HlslParam& p : f.params) {
            const Type t = TypeOf(p.type, p.arraySize);
            if (p.uniform || t.base == Base::Sampler)
                Fail(p.pos, "'" + p.name + "': uniform entry parameters are not supported");
            Variable& v = NewVariable(p.name, t);
            // An inout parameter takes part twice: it is filled here and written out after the
            // body has run.
            v.c = p.in ? SemanticInput(t, p.semantic, p.pos) : Zeros(t);
            if (scope.count(p.name)) Fail(p.pos, "'" + p.name + "': redefinition");
            scope[p.name] = &v;
        }
        const Value result = RunBody(f, order, scope);
        if (result.type.base != Base::Void)
            SemanticOutput(result.type, result.c, 0, f.semantic, f.pos, outputs);
        // After the return value, so an out parameter with the same semantic replaces it.
        for (const HlslParam& p : f.params)
            if (p.out) {
                Variable* v = scope[p.name];
                SemanticOutput(v->type, v->c, 0, p.semantic, p.pos, outputs);
            }
        if (!mWritten[0])
            Fail(f.pos, mVertex ? "vertex shader must write POSITION" : "pixel shader must write COLOR0");
        // The four colour components come first, then the flag that tells whether the pixel is
        // kept.
        if (!mVertex) outputs[4] = mKeep;
        return outputs;
    }

    // ---- code ----

    void Generate(const std::vector<int>& outputs, HlslCompiled& result) {
        const std::size_t count = mNodes.size();
        // Marks what the outputs need. Since operands have smaller ids than their users, one pass
        // from the end reaches everything; the rest, such as results of branches folded away, gets
        // no code.
        std::vector<char> live(count, 0);
        for (const int o : outputs)
            live[static_cast<std::size_t>(o)] = 1;
        for (std::size_t i = count; i-- > 0;) {
            if (!live[i]) continue;
            const Node& n = mNodes[i];
            for (const int op : {n.a, n.b, n.c})
                if (op >= 0) live[static_cast<std::size_t>(op)] = 1;
        }
        // Fuse changes operands and liveness, so it runs before registers and slots are counted.
        // From here on mCse no longer describes the nodes, and none may be added.
        Fuse(outputs, live);
        AssignRegisters(live, result);

        ShaderCode& code = result.code;
        code.vertex = mVertex;
        // Where each node ends up: scalar for values common to all lanes, slot for varying ones.
        // -1 means not placed.
        std::vector<int> scalar(count, -1), slot(count, -1);
        for (std::size_t i = 0; i < count; ++i) {
            if (!live[i] || mNodes[i].varying) continue;
            const Node& n = mNodes[i];
            ShaderInstr in;
            in.op = n.op;
            // Each uniform node gets a scalar of its own, and these are not reused. Going up by id
            // guarantees that the operands already have theirs.
            in.dst = static_cast<std::uint16_t>(code.scalarCount);
            if (n.op == ShaderOp::Literal) {
                in.value = n.value;
            } else if (n.op == ShaderOp::Uniform) {
                // The packed uniform number means nothing at run time; it is exchanged for the
                // register position found in AssignRegisters.
                in.op = ShaderOp::Constant;
                in.index = mUniformRegister[n.index];
            } else {
                const int operands[3] = {n.a, n.b, n.c};
                std::uint16_t* fields[3] = {&in.a, &in.b, &in.c};
                for (int k = 0; k < ShaderOperandCount(n.op); ++k)
                    *fields[k] = static_cast<std::uint16_t>(scalar[static_cast<std::size_t>(operands[k])]);
            }
            scalar[i] = code.scalarCount++;
            if (code.scalarCount > kShaderMaxScalars) HlslFail(HlslPos{}, "program too large");
            code.uniformCode.push_back(in);
        }

        // Varying part: the last instruction reading each node, so slots can be reused.
        const int kForever = 1 << 30;
        // Holds the id of the last varying node that reads each value, scalars that need a
        // broadcast included. Later readers overwrite earlier ones because the ids go up.
        std::vector<int> lastUse(count, -1);
        std::map<int, std::array<int, 4>> parts; // sample node: its live parts
        for (std::size_t i = 0; i < count; ++i) {
            if (!live[i] || !mNodes[i].varying) continue;
            const Node& n = mNodes[i];
            // A part emits no instruction: the sample writes it directly. It is noted for its
            // sample, and the sample is not counted as read by it.
            if (n.op == ShaderOp::Part) {
                auto [it, fresh] = parts.try_emplace(n.a, std::array<int, 4>{-1, -1, -1, -1});
                it->second[n.index] = static_cast<int>(i);
                continue;
            }
            for (const int op : {n.a, n.b, n.c})
                if (op >= 0) lastUse[static_cast<std::size_t>(op)] = static_cast<int>(i);
        }
        // Outputs are read after the last instruction. The value is larger than any node id, so
        // release does not match it and the slot is not given away.
        for (const int o : outputs)
            lastUse[static_cast<std::size_t>(o)] = kForever;

        std::vector<int> freeSlots;
        std::vector<int> broadcast(count, -1);
        // Freed slots are taken again, the latest first, before a new one is opened, so slotCount
        // is the largest number in use at the same time.
        auto allocate = [&]() {
            if (!freeSlots.empty()) {
                const int s = freeSlots.back();
                freeSlots.pop_back();
                return s;
            }
            if (code.slotCount >= kShaderMaxSlots) HlslFail(HlslPos{}, "program needs too many registers");
            return code.slotCount++;
        };
        auto emit = [&](const ShaderInstr& in) {
            code.varyingCode.push_back(in);
            if (code.varyingCode.size() > static_cast<std::size_t>(kShaderMaxInstructions))
                HlslFail(HlslPos{}, "program too large");
        };
        // Varying code reads slots only, so a scalar is spread over a slot on first use. That
        // instruction is emitted before the one asking for it, and later users share the slot
        // until the last has read it.
        auto operandSlot = [&](int id) {
            const std::size_t k = static_cast<std::size_t>(id);
            if (mNodes[k].varying) return slot[k];
            if (broadcast[k] < 0) {
                broadcast[k] = allocate();
                ShaderInstr in;
                in.op = ShaderOp::Broadcast;
                in.dst = static_cast<std::uint16_t>(broadcast[k]);
                in.a = static_cast<std::uint16_t>(scalar[k]);
                emit(in);
            }
            return broadcast[k];
        };
        // Returns a slot after its last reader. Clearing lastUse keeps a value that is an operand
        // twice from being freed twice.
        auto release = [&](int id, int at) {
            if (id < 0) return;
            const std::size_t k = static_cast<std::size_t>(id);
            if (lastUse[k] != at) return;
            int& s = mNodes[k].varying ? slot[k] : broadcast[k];
            if (s >= 0) freeSlots.push_back(s);
            s = -1;
            lastUse[k] = -1;
        };
        for (std::size_t i = 0; i < count; ++i) {
            if (!live[i] || !mNodes[i].varying) continue;
            const Node& n = mNodes[i];
            const int at = static_cast<int>(i);
            if (n.op == ShaderOp::Part) continue;
            ShaderInstr in;
            in.op = n.op;
            if (n.op == ShaderOp::Input) {
                in.index = n.index;
            } else if (n.op == ShaderOp::Sample) {
                in.a = static_cast<std::uint16_t>(operandSlot(n.a));
                in.b = static_cast<std::uint16_t>(operandSlot(n.b));
                in.sampler = static_cast<std::uint8_t>(mSamplerRegister[n.index]);
            } else {
                const int operands[3] = {n.a, n.b, n.c};
                std::uint16_t* fields[3] = {&in.a, &in.b, &in.c};
                for (int k = 0; k < ShaderOperandCount(n.op); ++k)
                    *fields[k] = static_cast<std::uint16_t>(operandSlot(operands[k]));
            }
            // All operands have their slots by now, so none can take another's place. Freeing
            // before the result is allocated lets the result reuse an operand's slot; an
            // instruction must therefore read its operands before it writes.
            release(n.a, at);
            if (n.b != n.a) release(n.b, at);
            if (n.c != n.a && n.c != n.b) release(n.c, at);
            if (n.op == ShaderOp::Sample) {
                // One sample fills up to four slots. Parts that are not live are marked
                // kShaderNone and cost no slot.
                const std::array<int, 4> p = parts[at];
                std::uint16_t* fields[4] = {&in.dst, &in.c, &in.d, &in.e};
                for (int k = 0; k < 4; ++k) {
                    *fields[k] = kShaderNone;
                    if (p[static_cast<std::size_t>(k)] < 0) continue;
                    const int s = allocate();
                    slot[static_cast<std::size_t>(p[static_cast<std::size_t>(k)])] = s;
                    *fields[k] = static_cast<std::uint16_t>(s);
                }
            } else {
                slot[i] = allocate();
                in.dst = static_cast<std::uint16_t>(slot[i]);
            }
            emit(in);
        }
        for (const int o : outputs) {
            ShaderOutput out;
            // An output that is the same in all lanes is taken from the scalars, without a
            // broadcast of its own.
            out.varying = mNodes[static_cast<std::size_t>(o)].varying;
            out.source = static_cast<std::uint16_t>(out.varying ? slot[static_cast<std::size_t>(o)]
                                                                : scalar[static_cast<std::size_t>(o)]);
            code.outputs.push_back(out);
        }
    }

    // A varying product read only by an addition or a subtraction from something becomes
    // part of it: one pass over the lanes instead of two, the same roundings.
    void Fuse(const std::vector<int>& outputs, std::vector<char>& live) {
        // Counts readers among live nodes and outputs. A product may be absorbed only if its sum
        // is the one reader; otherwise it would still be needed and be computed twice. In p + p it
        // counts two and stays.
        std::vector<int> uses(mNodes.size(), 0);
        for (std::size_t i = 0; i < mNodes.size(); ++i) {
            if (!live[i]) continue;
            for (const int op : {mNodes[i].a, mNodes[i].b, mNodes[i].c})
                if (op >= 0) ++uses[static_cast<std::size_t>(op)];
        }
        for (const int o : outputs)
            ++uses[static_cast<std::size_t>(o)];
        auto product = [&](int id) {
            const Node& m = mNodes[static_cast<std::size_t>(id)];
            return m.op == ShaderOp::Multiply && m.varying && uses[static_cast<std::size_t>(id)] == 1;
        };
        for (std::size_t i = 0; i < mNodes.size(); ++i) {
            Node& n = mNodes[i];
            if (!live[i] || !n.varying) continue;
            int fused = -1, other = -1;
            // For a * b + c * d the right product is absorbed and the left one stays as the added
            // term.
            if (n.op == ShaderOp::Add && product(n.b)) {
                fused = n.b;
                other = n.a;
            } else if (n.op == ShaderOp::Add && product(n.a)) {
                fused = n.a;
                other = n.b;
            } else if (n.op == ShaderOp::Subtract && product(n.b)) {
                fused = n.b;
                other = n.a;
            }
            if (fused < 0) continue;
            // A copy of the product's node. Its operands have smaller ids than the product, so the
            // order by id that Generate relies on is kept.
            const Node m = mNodes[static_cast<std::size_t>(fused)];
            n.op = n.op == ShaderOp::Add ? ShaderOp::MulAdd : ShaderOp::MulSubFrom;
            n.a = m.a;
            n.b = m.b;
            n.c = other;
            // The product's work is now done by its reader, so no instruction is made for it.
            live[static_cast<std::size_t>(fused)] = 0;
        }
    }

    // Gives registers to the uniforms and samplers that live code reads, and lists them for the
    // caller. Unused ones take no space and are left out of the table, whatever register they ask
    // for.
    void AssignRegisters(const std::vector<char>& live, HlslCompiled& result) {
        std::vector<char> usedUniform(mUniforms.size(), 0), usedSampler(mSamplers.size(), 0);
        for (std::size_t i = 0; i < mNodes.size(); ++i) {
            if (!live[i]) continue;
            if (mNodes[i].op == ShaderOp::Uniform) usedUniform[mNodes[i].index >> 16] = 1;
            if (mNodes[i].op == ShaderOp::Sample) usedSampler[mNodes[i].index] = 1;
        }
        const int registers = mVertex ? kShaderConstantRegisters : 32;
        std::vector<char> taken(static_cast<std::size_t>(registers), 0);
        std::vector<char> samplerTaken(kShaderSamplers, 0);
        // Registers a numeric uniform takes: one per row or, for column-major matrices, one per
        // column, times the array size. A float4x3 needs 3, or 4 if row-major; float a[3] needs 3,
        // one for each element.
        auto size = [&](const Uniform& u) {
            const Type e = u.type.Element();
            const int per = e.matrix ? (u.decl->rowMajor ? e.rows : e.cols) : e.rows;
            return per * std::max(u.type.array, 1);
        };
        // Marks a run as taken and fails if it leaves the set or meets one already marked. The
        // range is tested first, since the loop indexes without checks.
        auto claim = [&](std::vector<char>& set, int first, int n, HlslPos pos, const std::string& name) {
            if (first < 0 || first + n > static_cast<int>(set.size()))
                HlslFail(pos, "'" + name + "': register out of range for this profile");
            for (int r = first; r < first + n; ++r) {
                if (set[static_cast<std::size_t>(r)])
                    HlslFail(pos, "'" + name + "': overlapping register semantics");
                set[static_cast<std::size_t>(r)] = 1;
            }
        };
        // Takes the lowest gap that is long enough, as a value must sit in consecutive registers:
        // with 0 and 2 taken, a run of 2 goes to 3.
        auto firstFree = [&](const std::vector<char>& set, int n, HlslPos pos, const std::string& name) {
            for (int r = 0; r + n <= static_cast<int>(set.size()); ++r) {
                bool free = true;
                for (int k = r; k < r + n && free; ++k)
                    free = !set[static_cast<std::size_t>(k)];
                if (free) return r;
            }
            HlslFail(pos, "'" + name + "': too many constants for this profile");
        };
        // Requested registers are claimed before free ones are handed out; otherwise an earlier
        // declaration without a register could land on one that a later declaration names.
        for (std::size_t i = 0; i < mUniforms.size(); ++i)
            if (usedUniform[i] && mUniforms[i].registerIndex >= 0)
                claim(taken, mUniforms[i].registerIndex, size(mUniforms[i]), mUniforms[i].decl->pos,
                      mUniforms[i].decl->name);
        for (std::size_t i = 0; i < mSamplers.size(); ++i)
            if (usedSampler[i] && mSamplers[i].registerIndex >= 0)
                claim(samplerTaken, mSamplers[i].registerIndex, 1, mSamplers[i].decl->pos,
                      mSamplers[i].decl->name);
        // A uniform below zero has no request. It is placed in declaration order and claimed at
        // once, so the next search sees it.
        for (Uniform& u : mUniforms) {
            const std::size_t i = static_cast<std::size_t>(&u - mUniforms.data());
            if (!usedUniform[i] || u.registerIndex >= 0) continue;
            u.registerIndex = firstFree(taken, size(u), u.decl->pos, u.decl->name);
            claim(taken, u.registerIndex, size(u), u.decl->pos, u.decl->name);
        }
        for (Sampler& s : mSamplers) {
            const std::size_t i = static_cast<std::size_t>(&s - mSamplers.data());
            if (!usedSampler[i] || s.registerIndex >= 0) continue;
            s.registerIndex = firstFree(samplerTaken, 1, s.decl->pos, s.decl->name);
            claim(samplerTaken, s.registerIndex, 1, s.decl->pos, s.decl->name);
        }
        // Component placement, and the table in declaration order.
        std::vector<std::pair<int, HlslConstant>> table;
        for (std::size_t i = 0; i < mUniforms.size(); ++i) {
            if (!usedUniform[i]) continue;
            const Uniform& u = mUniforms[i];
            const Type e = u.type.Element();
            const int perElement = e.rows * e.cols;
            for (int k = 0; k < Count(u.type); ++k) {
                // Splits the flat number k into array element, row and column. In a float4x3, k =
                // 5 is row 1, column 2.
                const int element = k / perElement, r = (k % perElement) / e.cols, c = k % e.cols;
                int reg, comp;
                if (e.matrix && !u.decl->rowMajor) {
                    // Column-major: the column picks the register and the row the component. For k
                    // = 5 of a float4x3 at register 10 that is register 12, component 1, stored as
                    // 12 * 4 + 1 = 49.
                    reg = u.registerIndex + element * e.cols + c;
                    comp = r;
                } else {
                    reg = u.registerIndex + element * e.rows + r;
                    comp = c;
                }
                mUniformRegister[static_cast<std::uint32_t>(i) << 16 | static_cast<std::uint32_t>(k)] =
                    static_cast<std::uint32_t>(reg * 4 + comp);
            }
            HlslConstant c;
            c.name = u.decl->name;
            // True for int and bool uniforms as well.
            c.integer = u.type.base != Base::Float;
            c.registerIndex = u.registerIndex;
            c.registerCount = size(u);
            c.rows = e.rows;
            c.columns = e.cols;
            c.elements = std::max(u.type.array, 1);
            // Only a column-major matrix is the exception; vectors and scalars lie along one
            // register and count as row-major.
            c.rowMajor = !e.matrix || u.decl->rowMajor;
            c.defaults = u.defaults;
            table.emplace_back(u.order, std::move(c));
        }
        for (std::size_t i = 0; i < mSamplers.size(); ++i) {
            mSamplerRegister[static_cast<std::uint32_t>(i)] = mSamplers[i].registerIndex;
            if (!usedSampler[i]) continue;
            HlslConstant c;
            c.name = mSamplers[i].decl->name;
            c.sampler = true;
            c.registerIndex = mSamplers[i].registerIndex;
            c.registerCount = 1;
            table.emplace_back(mSamplers[i].order, std::move(c));
        }
        // Uniforms and samplers were collected one after the other, so sorting by item position is
        // what mixes them back into source order.
        std::stable_sort(table.begin(), table.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [order, c] : table)
            result.constants.push_back(std::move(c));
    }

    // Held by reference; declarations, uniforms and samplers point into it as well.
    const HlslProgram& mProgram;
    bool mVertex;
    // Where errors without a position of their own are reported. Evaluating a subexpression moves
    // it.
    HlslPos mPos;
    int mOrder = 0; // declarations from this item on are not visible yet

    std::vector<Node> mNodes;
    // Maps the contents of a node to its id; valid until Fuse rewrites nodes in place.
    std::unordered_map<NodeKey, int, NodeKeyHash> mCse;
    int mOne = 0, mZero = 0;
    int mMask = 0; // the lanes an assignment changes
    int mKeep = 0; // the pixels not discarded

    std::vector<StructInfo> mStructs;
    std::map<std::string, int> mStructIndex;
    // A deque because pointers to its elements are kept in scopes, globals and places.
    std::deque<Variable> mVariables;
    std::map<std::string, Global> mGlobals;
    std::multimap<std::string, std::pair<const HlslFunction*, int>> mFunctions;
    // Tells Inline where a body stands in the source, which may be below the declaration that the
    // call was matched to.
    std::map<const HlslFunction*, int> mFunctionOrder;
    std::size_t mWork = 0;
    std::vector<std::map<std::string, Variable*>> mScopes;
    std::vector<FunctionContext*> mCalls;
    std::vector<Uniform> mUniforms;
    std::vector<Sampler> mSamplers;
    std::map<std::uint32_t, std::uint32_t>
        mUniformRegister; // uniform << 16 | component: register * 4 + component
    std::map<std::uint32_t, int> mSamplerRegister;
    // One flag per group of four outputs; the first is POSITION in a vertex shader and COLOR0 in a
    // pixel shader.
    bool mWritten[4] = {false, false, false, false};
};

} // namespace

// Each call builds a new Compiler, so nothing carries over between compilations. The vertex flag
// selects the semantics, the constant limit and whether discards and texture reads are allowed.
HlslCompiled HlslCompile(const HlslProgram& program, const std::string& entry, bool vertex) {
    return Compiler(program, vertex).Run(entry);
}
