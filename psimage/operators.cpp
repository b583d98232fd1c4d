// The built-in operators the evaluator knows, found by name.
#include "psimage/operators.h"

#include "common/byte_text.h"

namespace {

struct OperatorName {
    const char* name;
    uint8_t code;
};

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

}  // namespace

uint8_t builtInOperator(const uint8_t* text, uint32_t length) {
    for (const OperatorName& op : kOperators) {
        const uint32_t n = uint32_t(textLength(op.name));
        if (n == length && bytesEqual(op.name, text, n)) return op.code;
    }
    return OpNone;
}
