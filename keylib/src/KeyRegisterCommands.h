// The private steps of the register commands: the four writes (0x03, 0x04, 0x0A,
// 0x0B; request length 5, no answer read) and the plain register read (a feature
// read with no request before it), each one open and close of the key, and the
// searches by register answer. None of them takes the semaphore.
#pragma once

#include <keylib/ResultCode.h>

#include <array>
#include <cstdint>
#include <string>

namespace keylib {

// The register on the wire: bits 0-7 first.
using RegisterBytes = std::array<uint8_t, 4>;

// 0, -92 when the key cannot be opened, -93 when the request does not go out.
ResultCode WriteRegister1Raw(const RegisterBytes& bytes, const std::string& KeyPath);     // 0x03
ResultCode WriteRegister2Raw(const RegisterBytes& bytes, const std::string& KeyPath);     // 0x04
ResultCode WriteRegister1NewRaw(const RegisterBytes& bytes, const std::string& KeyPath);  // 0x0A
ResultCode WriteRegister2NewRaw(const RegisterBytes& bytes, const std::string& KeyPath);  // 0x0B

// The same with the value split into its four bytes.
ResultCode WriteRegister1(int32_t value, const std::string& KeyPath);
ResultCode WriteRegister2(int32_t value, const std::string& KeyPath);
ResultCode WriteRegister1New(int32_t value, const std::string& KeyPath);
ResultCode WriteRegister2New(int32_t value, const std::string& KeyPath);

// Answer bytes 0-3; 0, -92, or -93 when the answer does not come back. The bytes
// are set only on success.
ResultCode ReadRegisterRaw(RegisterBytes& bytes, const std::string& KeyPath);

// The register as a value, stored in every case: 0 after a failure.
ResultCode ReadRegister(int32_t& value, const std::string& KeyPath);

// The first key from key index start on that, written in_data with 0x03 (the New
// search: 0x0A), reads back verf_data; 0 and its key path, or -92. Keys that
// cannot be written or read are skipped; at most key indexes up to 256 are tried.
ResultCode FindKeyByAnswer(int16_t start, int32_t in_data, int32_t verf_data, std::string& path);
ResultCode FindKeyByAnswerNew(int16_t start, int32_t in_data, int32_t verf_data, std::string& path);

}  // namespace keylib
