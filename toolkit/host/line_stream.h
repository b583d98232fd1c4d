// The error stream of epsfilter: each line handed to the system in one write, so that the lines of
// several programs sharing one error stream (a batch's jobs, a pipeline) never cut into each other,
// however the line was put together. On Windows a console gets the line as UTF-16 from the program's
// code page, so that names with non-ASCII letters show as they are spelt.
#pragma once

#include <streambuf>
#include <string>

class LineStreamBuffer : public std::streambuf {
public:
    // Takes one whole line, its line end included (the last one may lack it).
    using Sink = void (*)(const std::string& line, void* context);
    LineStreamBuffer(Sink sink, void* context) : sink_(sink), context_(context) {}
    ~LineStreamBuffer() override;

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* bytes, std::streamsize count) override;

private:
    void take(char c);

    Sink sink_;
    void* context_;
    std::string line_;
};

// A Sink that writes the line to the descriptor (a pointer to an int) in one call.
void writeLineToDescriptor(const std::string& line, void* descriptor);
