// The reader of the update file (*.dat): the magic "qzbinauthdata", the chip ID
// and verification code of the key the file is for, the new download-key data,
// an optional encrypted BIN, the ID and three memory areas, back to back.
//
// Each operation leaves the failure's message and code in the context:
//   -1179 "不能打开要导入的数据文件：" and the path    the file cannot be opened
//   -1178 "所选文件不是有效的加密授权文件。"           the magic does not match
//   -1181 "从数据文件中读出数据时错误。"               a read fails or the file ends inside a
//                                                      field; the file is closed at once
#pragma once

#include <update/UpdateRecord.h>

#include <cstdint>
#include <string>

namespace update {

inline constexpr int32_t kCannotOpenFile = -1179;
inline constexpr int32_t kBadMagic = -1178;
inline constexpr int32_t kReadFailed = -1181;

// Opens the file for reading, shared for reading and writing; true when hFile is
// set. The path is handed to the platform as it is. A file still open in the
// context is closed first.
bool OpenUpdateFile(const std::string& path, UpdateContext& context);

// Reads the next count bytes of the open file into destination. False when the
// file was closed by an earlier failure (message and code left as they are), or
// when the read fails or ends early (-1181, and the file is closed).
bool ReadField(UpdateContext& context, uint8_t* destination, uint32_t count);

// Reads and checks the whole file into the record, field by field, stopping at
// the first failure. The file stays open after a true result and after a bad
// magic; bytes after the last field are never read.
bool ReadUpdateFile(UpdateRecord& record, UpdateContext& context);

}  // namespace update
