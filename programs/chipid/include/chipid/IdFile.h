// The ID file of ChipIdTool: "ID.txt" in the program's folder.
#pragma once

#include <string>

namespace chipid {

// The folder of the running program (without a trailing separator).
std::string ProgramFolder();

// Writes InID in the ANSI code page and a line end to the file, replacing what it
// held. A failure ends the write quietly, the file closed; false then.
bool WriteIdFile(const std::string& path, const std::string& InID);

}  // namespace chipid
