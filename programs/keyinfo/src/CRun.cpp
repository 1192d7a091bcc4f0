// The finder class.
#include <keyinfo/CRun.h>

#include <keyinfo/KeyInfoSettings.h>

#include <utility>

namespace keyinfo {

CRun::CRun() : CRun(LoadKeyInfoSettings().VerfCode) {}

CRun::CRun(std::string verfCode) : verfCode_(std::move(verfCode)) {}

keylib::ResultCode CRun::FindWithNewObject()
{
    lumo_ = std::make_unique<keylib::Lumo>();  // replaces the object held before
    std::string keyPath;                       // the key found is not kept
    return lumo_->FindLumo(0, verfCode_, keyPath);
}

keylib::ResultCode CRun::RunFunc()
{
    result_ = FindWithNewObject();
    return result_;
}

keylib::ResultCode CRun::FindDogOnPnp() { return FindWithNewObject(); }

}  // namespace keyinfo
