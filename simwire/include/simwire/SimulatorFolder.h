// The one rule for the folder in which the key simulator serves its devices, read
// alike by the platform layer (which looks there) and the simulator (which serves there).
#pragma once

#include <string>

namespace simwire {

// $LUMO_KEYSIM_DIR (a platform path: '\' is taken as '/'), else
// $XDG_RUNTIME_DIR/lumo-keysim, else /tmp/lumo-keysim-<uid>. Empty variables count as unset.
std::string SimulatorFolder();

// Why `folder` cannot be trusted as a simulator folder, or empty when it can: it must be
// a directory itself (not a link to one), owned by this process's user, with no access
// for group or others. Another user's folder could serve a fake key and read every
// report sent to it. "the simulator folder <folder> " and FolderProblem's words.
std::string FolderRefusal(const std::string& folder);
// The same reason without the folder's name ("belongs to user 1001, not to this user (1000)"),
// for a line that names the folder itself; empty when it can be trusted.
std::string FolderProblem(const std::string& folder);

// The server's side: creates a missing folder with mode 0700 (missing parents as the
// umask gives), then checks it as FolderRefusal does. Empty when it may be served.
std::string PrepareFolder(const std::string& folder);

// Opens `path` for writing as a new file of `mode`, never through a link: whatever has
// that name is removed first, and the open refuses anything that appears in between.
// -1 with errno set when it fails.
int CreateFreshFile(const std::string& path, unsigned mode);

}  // namespace simwire
