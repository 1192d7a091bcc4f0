// The inspection program's six queries and the texts it shows for the key's answers:
// the two IDs and the version (a failure stops the check with its message), the
// function number with the key state, and the download code, chip ID and model
// text, each read from the key or replaced by the text that says the key does not
// answer it.
#pragma once

#include <keyclient/Lumo.h>

#include <cstdint>
#include <optional>
#include <string>

namespace inspect {

inline constexpr const char* kIdFailedMessage = "返回ID错误";
inline constexpr const char* kVersionFailedMessage = "返回版本号错误";
inline constexpr const char* kKeyStateOk = "Lumo加密锁状态正常";
inline constexpr const char* kNotALumoKey = "不是Lumo加密锁";
inline constexpr const char* kNoDownloadCode = "该加密狗版本太低，不支持此功能";
inline constexpr const char* kNoChipId = "不支持芯片唯一ID";
inline constexpr const char* kNoCosInfo = "该功能只支持2021年11以后发行的加密狗。";

// "%X%X" of the two IDs: upper-case hex without leading zeros and without a
// separator, so 0xABCD, 0x12 and 0xABC, 0xD12 both read "ABCD12".
std::string IdText(int32_t id1, int32_t id2);

// The model text of a 0xF2 answer: its bytes up to the first NUL, all 50 when there
// is none, from the ANSI code page.
std::string CosText(const keyclient::CosInfoBuffer& cosInfo);

// The ID query: the two IDs as IdText, none when the key does not answer it (the
// check then stops with kIdFailedMessage).
std::optional<std::string> QueryId(keyclient::Lumo& lumo, const keyclient::KeyPathBuffer& keyPath);
// The version query: the ID version, none when the key does not answer it (the check
// then stops with kVersionFailedMessage).
std::optional<int16_t> QueryVersion(keyclient::Lumo& lumo, const keyclient::KeyPathBuffer& keyPath);
// The function-number query: true when the key answers as a Lumo key (status 0).
// funcVer takes the function number whenever the exchange itself succeeded.
bool QueryFuncVer(keyclient::Lumo& lumo, const keyclient::KeyPathBuffer& keyPath, int32_t& funcVer);
// The download code's 16 digits, else kNoDownloadCode.
std::string QueryDownloadCode(keyclient::Lumo& lumo, const keyclient::KeyPathBuffer& keyPath);
// The chip ID's 32 digits, else kNoChipId.
std::string QueryChipId(keyclient::Lumo& lumo, const keyclient::KeyPathBuffer& keyPath);
// The model text, else kNoCosInfo.
std::string QueryCosInfo(keyclient::Lumo& lumo, const keyclient::KeyPathBuffer& keyPath);

}  // namespace inspect
