// The private steps of the identity and mode commands: one exchange each, no
// semaphore of their own. Outputs are stored only on success.
#pragma once

#include <keylib/ResultCode.h>

#include <array>
#include <cstdint>
#include <string>

namespace keylib {

using IdSeed = std::array<uint8_t, 8>;
using ProductionStamp = std::array<uint8_t, 8>;

ResultCode ReadIdVersion(const std::string& Path, int16_t& Version);          // 0x01
ResultCode ReadIds(const std::string& Path, int32_t& id_1, int32_t& id_2);    // 0x02
ResultCode ReadVersionEx(const std::string& Path, int16_t& Version);          // 0x05
ResultCode SetIdRaw(const std::string& Path, const IdSeed& seed);             // 0x07
ResultCode ReadProduceDate(const std::string& Path, ProductionStamp& stamp);  // 0x0F
ResultCode ResetKey(const std::string& Path);                                 // 0x20
ResultCode SetHidOnlyRaw(const std::string& Path, bool IsHidOnly);            // 0x55
ResultCode SetUReadOnlyRaw(const std::string& Path);                          // 0x56

// A big-endian 32-bit pattern of four answer bytes, carried unchanged into a signed value.
int32_t BigEndianId(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3);

}  // namespace keylib
