// The roles of a soak process. Each drives one library or the programs' logic on
// its key and checks every result as it comes; the operations of a role repeat in
// a short cycle, operation i being the cycle's step i modulo its length.
//
// Processes share the keys, so each works on what no other process changes: its
// own region of user memory, EEPROM and variables (by slot), SM2 with the key's
// pair, identity queries; the one update process alone opens and closes keys.
#pragma once

#include "Checks.h"
#include "SoakData.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace soak {

// What the test hands every process (arguments and LUMO_SOAK_* variables).
struct SoakSetting {
    int slot = 0;                          // 0-7: the process's number
    int key = 0;                           // the key index (slot modulo 2)
    int region = 0;                        // which of the key's four regions is this process's own (slot / 2)
    std::array<std::string, 2> chipIds;    // 32 upper-case hex digits per key
    std::array<std::string, 2> verfCodes;  // 16 hex digits per key
    std::string binFile;                   // the BIN of the update program's run
};

class Role {
public:
    virtual ~Role() = default;
    virtual void Run(int operation, Checks& checks) = 0;
};

std::unique_ptr<Role> MakeLibraryRole(const SoakSetting& setting);
std::unique_ptr<Role> MakeClientRole(const SoakSetting& setting);
std::unique_ptr<Role> MakeProgramRole(const SoakSetting& setting);
std::unique_ptr<Role> MakeUpdateRole(const SoakSetting& setting);

}  // namespace soak
