// The values the static evaluator keeps on its stack, in arrays, dictionaries and definitions. Only
// what an image call can need is modelled; anything else the file computes is an Unknown, and an image
// call that needs an Unknown is refused.
#pragma once

#include <cstdint>

#include "psimage/ps_number.h"

enum class ValueKind : uint8_t {
    Unknown,
    Null,
    Number,
    Boolean,
    Name,        // ref.a: name id; executable says whether it runs when met
    Operator,    // ref.a: the built-in operator (from `/name load` of an undefined name)
    String,      // see StringPlace
    Array,       // ref.a: first value in the pool, ref.b: count
    Procedure,   // ref.a: arena offset of the body, ref.b: its length; ref.c: 1 when it did not fit
    Dictionary,  // ref.a: first key in the pool (keys and values alternate), ref.b: pairs
    Mark,
    File,   // ref.a: 0 for currentfile itself, or 1 + the index of a filter record
    Chunk,  // what a data procedure returns each time: ref.a file value's ref.a, ref.b bytes, form;
            // executable: read into a string of unknown length
};

enum class StringPlace : uint8_t {
    Held,    // ref.a: arena offset, ref.b: length
    InFile,  // ref.c: offset in the file of the content, ref.b: decoded length, form in `form`
    Buffer,  // made by `string`: ref.b bytes of zeros that a read would fill (executable: of unknown length);
             // ref.a: which `string` made it (from 1), so that a read made before the image call fills it
};

enum class ChunkForm : uint8_t { Hex, Binary };

struct ValueRef {
    uint32_t a;
    uint32_t b;
    uint64_t c;
};

struct Value {
    ValueKind kind;
    bool executable;
    StringPlace place;
    uint8_t form;  // StringForm for strings in the file, ChunkForm for chunks
    union {
        PsNumber number;
        bool boolean;
        ValueRef ref;
    };
};

inline Value unknownValue() {
    Value v = {};
    v.kind = ValueKind::Unknown;
    return v;
}

// An Unknown that an operator of known results left: a number, a boolean, a dictionary, never a
// procedure, so running it is pushing it (form 1; form 2: a dictionary `dict` has just made, that nothing
// else holds yet).
inline Value unknownData() {
    Value v = unknownValue();
    v.form = 1;
    return v;
}

inline bool isUnknownData(const Value& v) { return v.kind == ValueKind::Unknown && v.form != 0; }
inline bool isFreshDictionary(const Value& v) { return v.kind == ValueKind::Unknown && v.form == 2; }

inline Value numberValue(int64_t numerator, int64_t denominator) {
    Value v = {};
    v.kind = ValueKind::Number;
    v.number = {numerator, denominator};
    return v;
}
