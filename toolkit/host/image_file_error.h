// What a reader or writer of image files keeps when it fails: one message, for the caller to show.
#pragma once

#include <string>

class ImageFileError {
public:
    const std::string& error() const { return error_; }

protected:
    // Sets the message and gives false, so that a failure reads `return fail("why")`.
    bool fail(const std::string& message) {
        error_ = message;
        return false;
    }
    // The same, unless the library under the file already gave a message, which says more than ours.
    bool failUnlessTold(const char* message) {
        if (error_.empty()) error_ = message;
        return false;
    }

    std::string error_;
};
