// A fresh temporary folder for one test, removed with everything in it when the
// object goes.
#pragma once

#include <string>

namespace keysim::testing {

class TempFolder {
public:
    // Throws std::runtime_error when no folder can be created.
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }
    // The path of a file named name in the folder.
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace keysim::testing
