// The result of every key operation of the key library, and the library's own codes.
#pragma once

#include <cstdint>

namespace keylib {

// Signed 16-bit: 0 is success, the codes below are the library's own, and any
// other value is a key status passed through from the key.
using ResultCode = int16_t;

namespace result {
inline constexpr ResultCode Success = 0;
inline constexpr ResultCode NoKey = -92;           // no key at the index, or the key path cannot be opened
inline constexpr ResultCode SendFailed = -93;      // sending the request failed (some commands: also the answer)
inline constexpr ResultCode ReceiveFailed = -94;   // receiving the answer failed
inline constexpr ResultCode AddressOutside = -81;  // address outside the user memory
inline constexpr ResultCode KeyRefused = -82;      // the key refused a write or a setting
inline constexpr ResultCode ReadRefused = -83;     // the key refused a read
inline constexpr ResultCode LengthTooLarge = -87;
inline constexpr ResultCode BlockReachesEnd = -88;  // block read reaching address 495
inline constexpr ResultCode TextReachesEnd = -47;   // text would reach address 495
inline constexpr ResultCode NoMarker = -20;         // transformed block without the key's marker byte
inline constexpr ResultCode KeyPairRefused = -21;
inline constexpr ResultCode Sm2Refused = -22;
inline constexpr ResultCode PinRefused = -24;
inline constexpr ResultCode BadStatus = -50;  // status byte other than 0x20
inline constexpr ResultCode FunctionNameTooLong = -79;
inline constexpr ResultCode KeyTextTooLong = -8025;  // verification code or download key text over 16 characters
inline constexpr ResultCode BinFileUnreadable = -8026;
}  // namespace result

}  // namespace keylib
