// The ID file of ChipIdTool: "ID.txt" in the program's folder.
#pragma once

#include <string>

namespace chipid {

// "ID.txt" in the folder of the running program, whatever the length of its path;
// empty when the program's path cannot be had.
std::string IdFileBesideProgram();

// Writes InID in the ANSI code page and a line end to the file, replacing what it
// held. An empty name or a failure ends the write quietly, the file closed; false then.
bool WriteIdFile(const std::string& path, const std::string& InID);

}  // namespace chipid
