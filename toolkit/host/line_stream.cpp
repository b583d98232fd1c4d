/*
 * Gathers characters until a line feed completes a line, then passes that line to the sink. No put
 * area is ever set up, so single characters arrive through overflow and runs through xsputn, and
 * both feed take. Flushing sends nothing: an unfinished line waits for its line feed or for the
 * destructor.
 */
#include "toolkit/host/line_stream.h"

#include "toolkit/host/descriptor_io.h"

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#endif

// The sink may run here, so its context must outlive the buffer.
LineStreamBuffer::~LineStreamBuffer() {
    if (!line_.empty()) sink_(line_, context_);
}

// Writing "ab\ncd" sends "ab\n" and keeps "cd".
void LineStreamBuffer::take(char c) {
    line_ += c;
    if (c != '\n') return;
    sink_(line_, context_);
    line_.clear();
}

LineStreamBuffer::int_type LineStreamBuffer::overflow(int_type c) {
    // No character to store; any value but eof tells the stream that nothing failed.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    take(traits_type::to_char_type(c));
    return c;
}

// The sink returns no result, so the full count is reported even if its write failed.
std::streamsize LineStreamBuffer::xsputn(const char* bytes, std::streamsize count) {
    for (std::streamsize i = 0; i < count; ++i) take(bytes[i]);
    return count;
}

#if defined(_WIN32)

namespace {

// A console shows UTF-16 as it is; bytes it would read in its own (OEM) code page, not the program's.
bool writeToConsole(HANDLE console, const std::string& line) {
    const int length = MultiByteToWideChar(CP_ACP, 0, line.data(), int(line.size()), nullptr, 0);
    if (length <= 0) return false;
    std::wstring wide(size_t(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, line.data(), int(line.size()), &wide[0], length);
    DWORD written = 0;
    return WriteConsoleW(console, wide.data(), DWORD(wide.size()), &written, nullptr) != 0;
}

}  // namespace

#endif

void writeLineToDescriptor(const std::string& line, void* descriptor) {
    const int target = *static_cast<int*>(descriptor);
#if defined(_WIN32)
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(target));
    DWORD mode = 0;
    // GetConsoleMode fails for files and pipes, which therefore get the bytes unchanged, as does a
    // console when the conversion fails.
    if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) && writeToConsole(handle, line)) return;
#endif
    // A message that cannot be written has nowhere else to go.
    (void)writeAll(target, line.data(), line.size());
}
