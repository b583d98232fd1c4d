// The decode filters, each opened on its own with its parameters; the chain links them to their sources.
// Each gives ResultSuccess, ResultBadFormat for parameters it cannot honour, or ResultNoMemory.
#pragma once

#include <cstdint>

#include "psfilters/decode_chain.h"
#include "psfilters/filter_stage.h"

int32_t openAsciiHexStage(FilterStage** stage);
int32_t openAscii85Stage(FilterStage** stage);
int32_t openRunLengthStage(FilterStage** stage);
int32_t openLzwStage(const FilterParams& params, FilterStage** stage);
int32_t openFlateStage(FilterStage** stage);
// The /Predictor of Flate and LZW, a filter of its own over the decoder's bytes.
int32_t openPredictorStage(const FilterParams& params, FilterStage** stage);
// DCT reads the stream's head at once, from source: also ResultReadError for a damaged or cut head.
int32_t openDctStage(const FilterParams& params, StageSource* source, FilterStage** stage);
int32_t openCcittFaxStage(const FilterParams& params, FilterStage** stage);
int32_t openHexPacketStage(const FilterParams& params, FilterStage** stage);
