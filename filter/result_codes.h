/* Result codes every entry point returns and format codes fltInfo reports.
 * Valid C99 and C++: hosts include this file as it is installed. */
#ifndef ZPEPS80N_RESULT_CODES_H
#define ZPEPS80N_RESULT_CODES_H

enum {
    ResultSuccess = 1,
    ResultNotRecognized = 0,
    ResultNoMemory = -1,
    ResultWriteError = -5,
    ResultReadError = -7,
    ResultBadFormat = -9,
    ResultOpenError = -10,
    ResultCreateError = -14,
    ResultBadBitsPerPixel = -27
};

enum {
    FormatEpsRaster = 16, /* PostScript text with a hexadecimal image, read by this module */
    FormatEpsPreview = 63 /* binary-header EPS, read through its TIFF preview by the companion */
};

#endif
