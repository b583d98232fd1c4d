// The level-1 data procedures of the DisplayImage convention (ImageMagick, GraphicsMagick): `{ P }`
// where P reads one packet in hex (a colour, or an index into a colour map read before), with a run
// count when the image's compression says so, and gives that many pixels. They cannot run in the data
// procedure model, so they are known by the shape of P's definition: what it reads, in which order.
#pragma once

#include <cstdint>

#include "psimage/ps_evaluator.h"

// Not the convention's procedure: the image call goes on as any other.
constexpr int32_t kNotPacketProcedure = 3;

// For `w h 8 matrix {procedure} false 3 colorimage`: fills plan's one source, the packets on the file,
// which give RGB as the call says (a PseudoClass image's indices through its colour map, which stays in
// the evaluator's arena). ResultSuccess, ResultBadFormat for the convention's procedure over values it
// cannot honour, or kNotPacketProcedure.
int32_t planPacketProcedure(Evaluator* evaluator, const Value& procedure, ImagePlan* plan);
