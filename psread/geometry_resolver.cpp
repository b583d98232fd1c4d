// The geometry resolver: reads the file statement by statement, keeps the definitions, finds the image
// call and measures it. The file position it leaves is where the hexadecimal samples begin.
#include "psread/geometry_resolver.h"

#include <utility>

#include "common/byte_text.h"
#include "filter/result_codes.h"
#include "kernel/kernel_services.h"
#include "psread/definition_table.h"
#include "psread/image_operands.h"
#include "psread/image_search.h"
#include "psread/image_search_paths.h"
#include "psread/reading_limits.h"
#include "psread/statement_reader.h"

namespace {

// The one place that releases: the read-ahead given back first, so that the position is where reading
// byte by byte would have left it on every path, then the statement buffer, then the entries in table
// order.
struct ResolverStorage {
    explicit ResolverStorage(StatementBuffer buffer) : statement(std::move(buffer)) {}
    StatementBuffer statement;
    DefinitionTable table;
    StatementSource source = {};
    uint8_t readAhead[kResolverReadAhead];
    ~ResolverStorage() {
        closeStatementSource(&source);
        statement.release();
        releaseDefinitions(&table);
    }
};

bool isDefinition(const char* text, int32_t length) {
    return text[0] == '/' && length >= 4 && textStartsWith(text + length - 3, "def");
}

}  // namespace

int32_t resolveImageGeometry(FltInfoRequest* request, StatementBuffer statementBuffer, ImageDataForm* dataForm) {
    ResolverStorage storage(std::move(statementBuffer));
    initDefinitions(&storage.table);
    char* text = storage.statement.text();
    const int32_t fileHandle = request->fileHandle;
    // Only the position after the last statement is ever seen (the loader reads the samples from it),
    // so the read-ahead is kept from one statement to the next and given back once, on release.
    StatementSource* source = &storage.source;
    openStatementSource(source, fileHandle, storage.readAhead, kResolverReadAhead);
    const VectorPath path = widestVectorPath();
    int32_t length = 0;
    char endWord[kEndWordSize] = {};
    ImageCall call = {1, 0, 0};
    CallWords words = {};
    // The search edits the statement in place; a load needs it as the file gave it.
    char statement[kStatementBufferSize];
    if (dataForm != nullptr) *dataForm = kPlainHexData;

    // The buffer still holds the file's first bytes, unterminated: a reader that stores nothing must
    // leave a proper text behind.
    text[0] = '\0';
    KernelSeek(fileHandle, 0, kSeekFromStart);
    // The header line.
    readStatementFrom(source, text, endWord, path, &length);

    bool searched = false;
    for (;;) {
        // At the end of input whatever the buffer holds is measured as it stands, so that an image
        // call on the last line without a line end still counts. A line may come already cut only
        // where the search would pass its words by without the name buffer.
        const DefinitionTable* cutFor = storage.table.leadingEmpty < 0 ? &storage.table : nullptr;
        if (readStatementFrom(source, text, endWord, path, &length, cutFor, &searched) != 1) {
            call.components = 1;
            // The text as it stands is what gets measured; its data are examined alike.
            if (dataForm != nullptr) *dataForm = examineImageData(text, 0, text, call.components, &storage.table);
            break;
        }
        // A line the reader could tell holds no call comes already cut as the search would leave it,
        // its first word, which fits the word buffer, the word in hand.
        if (searched) {
            takeWordOfPassedLine(words.word, text, length);
            continue;
        }
        if (text[0] == '%') continue;
        if (isDefinition(text, length)) {
            if (storeDefinition(&storage.table, text, length, endWord) != 1) return ResultNoMemory;
            // Cut as it was stored, without its blank and "def": measured so if the input ends next.
            text[length - kDefinitionTailLength] = '\0';
            continue;
        }
        if (dataForm != nullptr) copyText(statement, text);
        const ImageSearch search = searchImageCallWith(path, text, length, &storage.table, &call, &words);
        if (search == ImageSearch::Found) {
            if (dataForm != nullptr) {
                *dataForm = examineImageData(statement, call.siteLength, text, call.components, &storage.table);
            }
            break;
        }
        if (search == ImageSearch::Failed) return ResultNotRecognized;
    }
    return resolveImageOperands(text, &storage.table, &call, &words, request->fileInfo);
}
