// The result codes of the native key client. Every key operation returns one
// of these, or the key's own status word passed through.
#pragma once

namespace keyclient {

inline constexpr int kOk = 0;

// Transport.
inline constexpr int kNoKey = -92;          // no key with the wanted index, the key cannot be opened,
                                            // or the client's system libraries are not bound; nothing sent
inline constexpr int kSendFailed = -93;     // the HID send failed (with 121 too, though its answer is read),
                                            // the request does not fit the report (nothing sent),
                                            // or a SCSI phase failed
inline constexpr int kReceiveFailed = -94;  // the HID receive failed (not with 121), kept timing out, or
                                            // the answer was shorter than the bytes the command reads

// Command tests.
inline constexpr int kResetRefused = -20;   // the reset answer byte is not 0
inline constexpr int kBadChipMarker = -50;  // chip-ID answer byte 0 is not 0x20

// BIN file download.
inline constexpr int kBinTooLargeForModel = -8002;
inline constexpr int kBinFileCannotOpen = -8017;
inline constexpr int kBinFileCannotRead = -8026;

// Texts and arguments.
inline constexpr int kCodeTooLong = -8025;  // verification code text longer than 16 characters

// The key's status word that ends a memory area; WriteArea turns it into 0.
inline constexpr int kAreaEnd = -8050;

// WriteArea: the caller's data ended before the key ended the area. The page
// that would have needed bytes past the data was not sent (nothing was read
// past the data); the pages before it are written.
inline constexpr int kAreaDataExhausted = -8051;

// A length or count outside an operation's bounds (SendCommand payload or
// answer length outside 0..254, WriteAreaBlock count outside 0..128, a missing
// buffer for a non-zero length). Nothing was sent.
inline constexpr int kBadArgument = -8052;

}  // namespace keyclient
