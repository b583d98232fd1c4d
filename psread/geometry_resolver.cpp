// The geometry resolver: reads the file statement by statement, keeps the definitions, finds the image
// call and measures it. The file position it leaves is where the hexadecimal samples begin.
#include "psread/geometry_resolver.h"

#include "common/byte_text.h"
#include "filter/result_codes.h"
#include "kernel/kernel_services.h"
#include "psread/definition_table.h"
#include "psread/image_operands.h"
#include "psread/image_search.h"
#include "psread/reading_limits.h"
#include "psread/statement_reader.h"

namespace {

// The one place that releases: the statement buffer first, then the entries in table order.
struct ResolverStorage {
    char* statement;
    DefinitionTable table;
    ~ResolverStorage() {
        KernelFree(statement);
        releaseDefinitions(&table);
    }
};

// The statement's length, eight buffer bytes at a time while eight remain: the lowest zero byte of a
// word is found exactly, whatever stands behind it. Bytes past the zero are read but never decide.
int32_t statementLength(const char* text) {
    int32_t length = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    for (; length + 8 <= int32_t(kStatementBufferSize); length += 8) {
        uint32_t low = 0;
        uint32_t high = 0;
        __builtin_memcpy(&low, text + length, 4);
        __builtin_memcpy(&high, text + length + 4, 4);
        const uint32_t lowZeros = (low - 0x01010101u) & ~low & 0x80808080u;
        if (lowZeros != 0) return length + int32_t(uint32_t(__builtin_ctz(lowZeros)) >> 3);
        const uint32_t highZeros = (high - 0x01010101u) & ~high & 0x80808080u;
        if (highZeros != 0) return length + 4 + int32_t(uint32_t(__builtin_ctz(highZeros)) >> 3);
    }
#endif
    while (text[length] != '\0') ++length;
    return length;
}

bool isDefinition(const char* text, int32_t length) {
    return text[0] == '/' && length >= 4 && textStartsWith(text + length - 3, "def");
}

}  // namespace

int32_t resolveImageGeometry(FltInfoRequest* request, char* statementBuffer) {
    ResolverStorage storage;
    storage.statement = statementBuffer;
    initDefinitions(&storage.table);
    char* text = statementBuffer;
    const int32_t fileHandle = request->fileHandle;
    char endWord[kEndWordSize] = {};
    ImageCall call = {1, 0};

    // The buffer still holds the file's first bytes, unterminated: a reader that stores nothing must
    // leave a proper text behind.
    text[0] = '\0';
    KernelSeek(fileHandle, 0, kSeekFromStart);
    // The header line.
    readStatement(fileHandle, text, endWord);

    for (;;) {
        // At the end of input whatever the buffer holds is measured as it stands, so that an image
        // call on the last line without a line end still counts.
        if (readStatement(fileHandle, text, endWord) != 1) {
            call.components = 1;
            break;
        }
        if (text[0] == '%') continue;
        const int32_t length = statementLength(text);
        if (isDefinition(text, length)) {
            if (storeDefinition(&storage.table, text, length, endWord) != 1) return ResultNoMemory;
            continue;
        }
        const ImageSearch search = searchImageCall(text, length, &storage.table, &call);
        if (search == ImageSearch::Found) break;
        if (search == ImageSearch::Failed) return ResultNotRecognized;
    }
    return resolveImageOperands(text, &storage.table, &call, request->fileInfo);
}
