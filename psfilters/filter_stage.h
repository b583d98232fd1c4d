// One decode filter of a chain as the chain sees it, and the source it reads from: the chain's input for
// the first filter, the window the filter before it fills for every later one.
//
// A filter's read gives up to capacity bytes: ResultSuccess with *produced > 0; ResultSuccess with
// *produced == 0 once the filter met its end (its end marker, or its source's end); or a failure code,
// with the bytes decoded before the failure in out. It consumes from its source only bytes it decoded,
// its end marker included, never one beyond.
#pragma once

#include <cstdint>

#include "psfilters/byte_input.h"

struct FilterStage;

// The bytes the chain's filters have handed one another, against the bytes the reader took: a chain
// whose inner filters churn out far more than the reader gets (one filter expanding a few bytes into
// gigabytes that the next skips as blanks or fill) is stopped as damaged instead of running for hours.
struct ChainTraffic {
    uint64_t moved;
    uint64_t delivered;
};

struct StageSource {
    ByteInput* input;       // the first filter's source
    FilterStage* previous;  // every later filter's, through buffer
    ChainTraffic* traffic;  // later filters' only
    uint8_t* buffer;
    uint32_t capacity;
    uint32_t start;
    uint32_t end;
    bool ended;
    int32_t failure;  // reported once the bytes before it are used
};

struct FilterStage {
    int32_t (*read)(FilterStage* stage, uint8_t* out, uint32_t capacity, uint32_t* produced);
    // After the reader's last byte: consumes the filter's end marker when nothing but it (and blanks the
    // filter skips anyway) comes next, as an interpreter's filter does that looks ahead to its end.
    void (*settle)(FilterStage* stage);
    void (*release)(FilterStage* stage);
    StageSource* source;
    bool finished;  // met its end; reads give nothing more
};

// At least one byte, or none when the source ended (failure 0) or failed (sourceFailure says how).
ByteSpan peekSource(StageSource* source);
void consumeSource(StageSource* source, uint32_t count);
int32_t sourceFailure(const StageSource* source);
