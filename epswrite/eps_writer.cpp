// fltSave: the argument test, the host's prepare and release callbacks around the file stage.
#include "epswrite/eps_writer.h"

#include "epswrite/eps_file.h"
#include "epswrite/host_view.h"
#include "filter/result_codes.h"
#include "kernel/kernel_services.h"

int32_t writeEps(FltSaveRequest* request) {
    if (request->bitsPerPixel != 8) return ResultBadBitsPerPixel;
    // Tells the host's conversion that the view is asked for by a save; the bit stays set afterwards.
    request->flags |= kSaveFlagConverting;

    HostView view;
    const int32_t ready = request->prepareCallback(request->bitmap, &view.converted, request->bitsPerPixel,
                                                   &request->flags, &view.rowBuffer, 1, request->callbackArg1,
                                                   request->callbackArg2, &view.state);
    EpsFileOutcome outcome = {ready, nullptr};
    if (ready >= ResultSuccess) outcome = writeEpsFile(*request, view, ready);

    // The one release of the host's view, after the file is closed, on every path past the prepare call.
    request->releaseCallback(request->bitmap, &view.converted, &request->flags, &view.rowBuffer, &view.state);
    if (outcome.lineBufferAfterRelease != nullptr) KernelFree(outcome.lineBufferAfterRelease);
    return outcome.result;
}
