// The built-in operators the static evaluator knows; every other operator is unknown to it, and what it
// leaves is an Unknown value.
#pragma once

#include <cstdint>

enum Operator : uint8_t {
    OpNone = 0,
    OpDef,
    OpBind,
    OpLoad,
    OpExec,
    OpIf,
    OpIfElse,
    OpExch,
    OpPop,
    OpDup,
    OpCopy,
    OpIndex,
    OpRoll,
    OpClear,
    OpClearToMark,
    OpMark,
    OpBegin,
    OpEnd,
    OpDict,
    OpCurrentDict,
    OpUserDict,
    OpTrue,
    OpFalse,
    OpNull,
    OpString,
    OpCurrentFile,
    OpFilter,
    OpReadHexString,
    OpReadString,
    OpSetColorSpace,
    OpSetGray,
    OpSetRgbColor,
    OpSetCmykColor,
    OpSetHsbColor,
    OpGSave,
    OpGRestore,
    OpSave,
    OpRestore,
    OpImage,
    OpColorImage,
    OpImageMask,
    OpPut,
    OpAdd,
    OpSub,
    OpMul,
    OpIdiv,
    OpNeg,
    OpLength,
    OpCvx,
    OpCvlit,
    OpReadOnly,
    OpExecuteOnly,
    OpNoAccess,
    OpSetPattern,
    OpGRestoreAll,
    OpArray,
    OpStore,
    OpFlushFile,
    OpWhere,
    OpLanguageLevel,
    OpGe,
    OpGt,
    OpLe,
    OpLt,
    OpEq,
    OpNe,
    OpNot,
    OpAnd,
    OpOr,
    OpAstore,
    OpAload,
    OpForAll,
    OpFor,
    OpRepeat,
    OpGet,
    OpReadLine,
    OpToken,
    OpKnown,
    OpSystemDict,
    OpScale,
    OpRotate,
    OpConcat,
    OpSetMatrix,
    OpCount
};

// The operator a name stands for, OpNone when it is none of these.
uint8_t builtInOperator(const uint8_t* text, uint32_t length);

// Operators the evaluator does not model but whose operand counts it knows, so that what follows them
// on the stack stays exact: pops and pushes, the pushed values Unknown data.
struct OperatorArity {
    const char* name;
    uint8_t pops;
    uint8_t pushes;
};

// 1 + the name's place in the table of known operand counts, 0 when it has none.
uint8_t operatorArityIndex(const uint8_t* text, uint32_t length);
// The entry of that index, null for 0.
const OperatorArity* operatorArity(uint8_t index);
