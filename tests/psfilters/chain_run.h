// Running bytes through a decode chain as the reader does, and the fixtures the filter tests share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "psfilters/decode_chain.h"

struct ChainRun {
    int32_t openResult = 0;
    int32_t readResult = 0;  // of the last read made
    std::string bytes;       // every byte delivered
    uint32_t consumed = 0;   // input bytes the chain used, settled at its close
};

// Decodes input through filters, asking for want bytes in reads of step bytes (the last may be shorter);
// reading stops at the first failure.
ChainRun runChain(const std::vector<ChainLink>& filters, const std::string& input, size_t want, size_t step = 4096);
// The same, asking for everything: reads until the chain reports its end (ResultReadError).
ChainRun runChainToEnd(const std::vector<ChainLink>& filters, const std::string& input, size_t step = 4096);

ChainLink filterOf(FilterKind kind, FilterParams params = FilterParams());
// A file of tests/psfilters/fixtures.
std::string fixture(const std::string& name);
