#include <update/KeyChipId.h>

#include <cstdio>
#include <cstring>

namespace update {

KeyChipId ReadChipIdOfTheOneKey(keyclient::Lumo& lumo, keyclient::KeyPathBuffer& keyPath)
{
    KeyChipId found;
    if (lumo.FindPort(1, keyPath) == keyclient::kOk) {
        found.outcome = KeyChipId::Outcome::SeveralKeys;
        found.message = "系统中存在多把加密锁，请只插入一把锁后再进行操作。";
        return found;
    }
    if (lumo.FindPort(0, keyPath) != keyclient::kOk) {
        found.outcome = KeyChipId::Outcome::NoKey;
        found.message = "未找到加密锁,请插入加密锁后，再进行操作。";
        return found;
    }
    keyclient::ChipIdText chipId = {};
    const int code = lumo.GetChipID(chipId, keyPath);
    if (code != keyclient::kOk) {
        char message[128];
        std::snprintf(message, sizeof message, "返回加密狗芯片唯一ID时错误,错误码为：%d", code);
        found.outcome = KeyChipId::Outcome::ReadFailed;
        found.message = message;
        return found;
    }
    found.outcome = KeyChipId::Outcome::Read;
    found.chipId.assign(chipId, ::strnlen(chipId, sizeof chipId));
    return found;
}

}  // namespace update
