// The methods of Lumo that belong to no command family: the key search and the
// buffer helpers.
#include <keylib/Lumo.h>

#include "src/ByteBlocks.h"
#include <keylib/KeyAccess.h>

namespace keylib {

ResultCode Lumo::FindPort(int16_t start, std::string& OutPath) { return keylib::FindPort(start, OutPath); }

void Lumo::memset(std::vector<uint8_t>& Buf, int16_t pos, uint8_t val, int16_t size) const
{
    FillBytes(Buf, pos, val, size);
}

std::string Lumo::StringFromBuffer(const std::string& Buffer) const { return TextBeforeNul(Buffer); }

}  // namespace keylib
