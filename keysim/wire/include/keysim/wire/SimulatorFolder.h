// The one rule for the folder in which the key simulator serves its devices, read
// alike by the platform layer (which looks there) and the simulator (which serves there).
#pragma once

#include <string>

namespace keysim_wire {

// $LUMO_KEYSIM_DIR (a platform path: '\' is taken as '/'), else
// $XDG_RUNTIME_DIR/lumo-keysim, else /tmp/lumo-keysim-<uid>. Empty variables count as unset.
std::string SimulatorFolder();

}  // namespace keysim_wire
