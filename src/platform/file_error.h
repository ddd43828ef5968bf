#pragma once
// The error a file operation raises. Its text is shown to the user as it is.

#include <stdexcept>
#include <string>

namespace zh {

class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace zh
