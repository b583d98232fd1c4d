// The built-in operators the evaluator knows, found by name.
#include "psimage/operators.h"

#include "common/byte_text.h"

namespace {

// One row of the name lookup. The code is written out in each row, so rows need not follow the
// order of the Operator enum, and two names may share a code.
struct OperatorName {
    const char* name;
    uint8_t code;
};

// globaldict carries the same code as userdict, so the evaluator cannot tell the two names apart
// once they are looked up. No row may use OpNone, since builtInOperator returns that for a name it
// did not find.
const OperatorName kOperators[] = {
    {"def", OpDef}, {"bind", OpBind}, {"load", OpLoad}, {"exec", OpExec}, {"if", OpIf}, {"ifelse", OpIfElse},
    {"exch", OpExch}, {"pop", OpPop}, {"dup", OpDup}, {"copy", OpCopy}, {"index", OpIndex}, {"roll", OpRoll},
    {"clear", OpClear}, {"cleartomark", OpClearToMark}, {"mark", OpMark}, {"begin", OpBegin}, {"end", OpEnd},
    {"dict", OpDict}, {"currentdict", OpCurrentDict}, {"userdict", OpUserDict}, {"globaldict", OpUserDict},
    {"true", OpTrue}, {"false", OpFalse}, {"null", OpNull}, {"string", OpString},
    {"currentfile", OpCurrentFile}, {"filter", OpFilter}, {"readhexstring", OpReadHexString},
    {"readstring", OpReadString}, {"setcolorspace", OpSetColorSpace}, {"setgray", OpSetGray},
    {"setrgbcolor", OpSetRgbColor}, {"setcmykcolor", OpSetCmykColor}, {"sethsbcolor", OpSetHsbColor},
    {"gsave", OpGSave}, {"grestore", OpGRestore}, {"save", OpSave}, {"restore", OpRestore},
    {"image", OpImage}, {"colorimage", OpColorImage}, {"imagemask", OpImageMask}, {"put", OpPut},
    {"add", OpAdd}, {"sub", OpSub}, {"mul", OpMul}, {"idiv", OpIdiv}, {"neg", OpNeg}, {"length", OpLength},
    {"cvx", OpCvx}, {"cvlit", OpCvlit}, {"readonly", OpReadOnly}, {"executeonly", OpExecuteOnly},
    {"noaccess", OpNoAccess}, {"setpattern", OpSetPattern}, {"grestoreall", OpGRestoreAll},
    {"array", OpArray}, {"store", OpStore}, {"flushfile", OpFlushFile}, {"where", OpWhere},
    {"languagelevel", OpLanguageLevel}, {"ge", OpGe}, {"gt", OpGt}, {"le", OpLe}, {"lt", OpLt}, {"eq", OpEq},
    {"ne", OpNe}, {"not", OpNot}, {"and", OpAnd}, {"or", OpOr}, {"astore", OpAstore}, {"aload", OpAload},
    {"forall", OpForAll}, {"for", OpFor}, {"repeat", OpRepeat}, {"get", OpGet},
    {"readline", OpReadLine}, {"token", OpToken}, {"known", OpKnown}, {"systemdict", OpSystemDict},
    {"scale", OpScale}, {"rotate", OpRotate}, {"concat", OpConcat}, {"setmatrix", OpSetMatrix},
};

// Each row reads name, pops, pushes: curveto takes six operands and leaves nothing, while vmstatus
// takes none and leaves three. A wrong count would shift every operand below it for the operators
// that follow.
const OperatorArity kArities[] = {
    {"xor", 2, 1}, {"matrix", 0, 1},
    {"currentmatrix", 1, 1}, {"moveto", 2, 0}, {"lineto", 2, 0}, {"rmoveto", 2, 0},
    {"rlineto", 2, 0}, {"curveto", 6, 0}, {"rcurveto", 6, 0}, {"arc", 5, 0}, {"arcn", 5, 0},
    {"translate", 2, 0}, {"setlinewidth", 1, 0},
    {"setlinecap", 1, 0}, {"setlinejoin", 1, 0}, {"setmiterlimit", 1, 0}, {"setdash", 2, 0}, {"setflat", 1, 0},
    {"settransfer", 1, 0}, {"newpath", 0, 0}, {"closepath", 0, 0}, {"stroke", 0, 0}, {"fill", 0, 0},
    {"eofill", 0, 0}, {"clip", 0, 0}, {"eoclip", 0, 0}, {"initclip", 0, 0}, {"showpage", 0, 0},
    {"rectfill", 4, 0}, {"rectclip", 4, 0}, {"rectstroke", 4, 0}, {"findfont", 1, 1}, {"scalefont", 2, 1},
    {"setfont", 1, 0}, {"show", 1, 0}, {"cvi", 1, 1}, {"cvr", 1, 1}, {"abs", 1, 1}, {"floor", 1, 1},
    {"ceiling", 1, 1}, {"round", 1, 1}, {"truncate", 1, 1}, {"div", 2, 1}, {"mod", 2, 1},
    {"statusdict", 0, 1}, {"errordict", 0, 1}, {"setoverprint", 1, 0}, {"setstrokeadjust", 1, 0},
    {"countdictstack", 0, 1}, {"setsmoothness", 1, 0}, {"undef", 2, 0},
    {"setpagedevice", 1, 0}, {"initgraphics", 0, 0}, {"setcolor", 1, 0}, {"vmstatus", 0, 3}, {"count", 0, 1},
    {"cvn", 1, 1}, {"cvs", 2, 1}, {"type", 1, 1}, {"xcheck", 1, 1}, {"rcheck", 1, 1}, {"currentpoint", 0, 2},
    {"currentflat", 0, 1}, {"currentlinewidth", 0, 1}, {"setscreen", 3, 0}, {"transform", 2, 2},
    {"itransform", 2, 2}, {"dtransform", 2, 2}, {"idtransform", 2, 2}, {"currentscreen", 0, 3},
};

}  // namespace

// Searches the rows in order and returns the place plus one, which keeps 0 free for a name without
// a row. For example, matrix is the second row, so i is 1 and the result is 2. The result is a
// uint8_t, so the table can hold at most 255 rows.
uint8_t operatorArityIndex(const uint8_t* text, uint32_t length) {
    for (size_t i = 0; i < sizeof kArities / sizeof kArities[0]; ++i) {
        const uint32_t n = uint32_t(textLength(kArities[i].name));
        // The lengths are compared first because text comes with a length and need not end in a
        // zero byte; it also keeps a name from matching a longer one it begins.
        if (n == length && bytesEqual(kArities[i].name, text, n)) return uint8_t(i + 1);
    }
    return 0;
}

// Undoes the plus one: index 2 gives kArities[1], the matrix row. Only 0 is checked, so any other
// index must come from operatorArityIndex. The row is static and the caller must not free it.
const OperatorArity* operatorArity(uint8_t index) { return index == 0 ? nullptr : &kArities[index - 1]; }

// A linear search over the whole table.
uint8_t builtInOperator(const uint8_t* text, uint32_t length) {
    for (const OperatorName& op : kOperators) {
        const uint32_t n = uint32_t(textLength(op.name));
        // Equal length is required, so for does not match forall, nor if match ifelse.
        if (n == length && bytesEqual(op.name, text, n)) return op.code;
    }
    return OpNone;
}
