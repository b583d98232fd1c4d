// Identification: the first bytes decide the branch; the statement buffer they were read into goes
// with the file to the resolver, which reads every statement into it.
#include "psread/file_identification.h"

#include <utility>

#include "common/byte_text.h"
#include "filter/result_codes.h"
#include "kernel/kernel_services.h"
#include "preview/preview_delegation.h"
#include "psread/geometry_resolver.h"
#include "psread/statement_buffer.h"

namespace {

// Rewinds, takes the statement buffer and reads the first bytes into it.
int32_t probeFirstBytes(int32_t file, StatementBuffer* buffer) {
    KernelSeek(file, 0, kSeekFromStart);
    if (!buffer->allocate()) return ResultNoMemory;
    // A short or failed first read means a file of some other kind, never a read error.
    if (KernelRead(file, buffer->text(), kHeaderProbeSize) < int32_t(kHeaderProbeSize)) return ResultNotRecognized;
    return ResultSuccess;
}

int32_t identifyText(FltInfoRequest* request, StatementBuffer buffer, ImageDataForm* dataForm) {
    if (!bytesEqual(buffer.text(), kPostScriptSignature, sizeof kPostScriptSignature)) return ResultNotRecognized;
    return resolveImageGeometry(request, std::move(buffer), dataForm);
}

}  // namespace

int32_t identifyFile(FltInfoRequest* request) {
    StatementBuffer buffer;
    const int32_t probed = probeFirstBytes(request->fileHandle, &buffer);
    if (probed != ResultSuccess) return probed;
    // The preview branch reads the header where it lies; the buffer is released once the companion has run.
    if (hasBinaryMagic(buffer.text())) return identifyPreview(request, buffer.text());
    return identifyText(request, std::move(buffer), nullptr);
}

int32_t identifyTextFile(FltInfoRequest* request, ImageDataForm* dataForm) {
    StatementBuffer buffer;
    const int32_t probed = probeFirstBytes(request->fileHandle, &buffer);
    if (probed != ResultSuccess) return probed;
    return identifyText(request, std::move(buffer), dataForm);
}
