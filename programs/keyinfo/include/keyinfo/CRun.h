// The finder class of KeyInfoView: each method makes a key library object and looks
// for the first key that accepts the program's verification code (its setting,
// KeyInfoSettings). Nothing in the program creates one.
#pragma once

#include <keylib/Lumo.h>

#include <cstdint>
#include <memory>
#include <string>

namespace keyinfo {

class CRun {
public:
    // Takes the verification code from the settings file.
    CRun();
    explicit CRun(std::string verfCode);
    virtual ~CRun() = default;
    CRun(const CRun&) = delete;
    CRun& operator=(const CRun&) = delete;

    // A new key library object, FindLumo for the first key that accepts the code;
    // the result is stored and returned.
    virtual keylib::ResultCode RunFunc();
    // As RunFunc, without storing the result.
    virtual keylib::ResultCode FindDogOnPnp();

    // The result stored by the last RunFunc (0 before any).
    int16_t Result() const { return result_; }

private:
    keylib::ResultCode FindWithNewObject();

    std::string verfCode_;
    std::unique_ptr<keylib::Lumo> lumo_;  // none until a method runs
    int16_t result_ = 0;
};

}  // namespace keyinfo
