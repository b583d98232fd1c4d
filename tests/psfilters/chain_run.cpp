/*
 * Runs encoded bytes in memory through a decode chain and gathers the results, the decoded bytes
 * and the input used in a ChainRun. Both public runners share one loop and differ only in whether
 * it stops at a byte count or at the first result other than success.
 */
#include "tests/psfilters/chain_run.h"

#include "filter/result_codes.h"
#include "tests/support/test_files.h"

namespace {

ChainRun run(const std::vector<ChainLink>& filters, const std::string& input, size_t want, size_t step, bool toEnd) {
    ChainRun result;
    ByteInput source;
    startMemoryInput(&source, reinterpret_cast<const uint8_t*>(input.data()), uint32_t(input.size()));
    DecodeChain* chain = nullptr;
    result.openResult = openDecodeChain(&source, filters.data(), int32_t(filters.size()), &chain);
    if (result.openResult != ResultSuccess) return result;
    std::vector<uint8_t> buffer(step);
    result.readResult = ResultSuccess;
    while (toEnd || result.bytes.size() < want) {
        // The last read is cut to what is missing: 100 bytes in steps of 61 are asked for as 61
        // and 39.
        const size_t ask = toEnd ? step : std::min(step, want - result.bytes.size());
        uint32_t delivered = 0;
        result.readResult = readDecoded(chain, buffer.data(), uint32_t(ask), &delivered);
        // Appended before the result is looked at, so bytes delivered by a failing read are kept.
        result.bytes.append(reinterpret_cast<const char*>(buffer.data()), delivered);
        if (result.readResult != ResultSuccess) break;
    }
    closeDecodeChain(chain);
    // Taken between the close, which settles the position, and the release of the input.
    result.consumed = source.start;
    releaseInput(&source);
    return result;
}

}  // namespace

ChainRun runChain(const std::vector<ChainLink>& filters, const std::string& input, size_t want, size_t step) {
    return run(filters, input, want, step, false);
}

ChainRun runChainToEnd(const std::vector<ChainLink>& filters, const std::string& input, size_t step) {
    return run(filters, input, 0, step, true);
}

ChainLink filterOf(FilterKind kind, FilterParams params) {
    ChainLink link;
    link.kind = kind;
    link.params = params;
    return link;
}

std::string fixture(const std::string& name) { return readFileBytes(std::string(ZP_FILTER_FIXTURES) + "/" + name); }
