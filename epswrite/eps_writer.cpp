#include "epswrite/eps_writer.h"

#include "filter/entry_points.h"
#include "filter/result_codes.h"

int32_t writeEps(FltSaveRequest*) { return ResultBadBitsPerPixel; }

FLT_EXPORT int32_t FLT_CALL fltSave(FltSaveRequest* request) { return writeEps(request); }
