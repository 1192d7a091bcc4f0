/*
 * Reads the key's chip ID as hex text. ReadChipId sends the GetChipId command byte alone and reads
 * 17 answer bytes: a status marker, then the chip bytes. GetChipID runs that under the key
 * semaphore.
 */
#include <keylib/KeyAccess.h>

#include "core/CommandExchange.h"
#include "core/HexText.h"
#include "core/KeySemaphore.h"

#include <protocol/LumoProtocol.h>

#include <algorithm>

namespace keylib {

ResultCode ReadChipId(const std::string& Path, ChipIdBytes& chip)
{
    CommandBuffer request{};
    CommandBuffer answer{};
    request[1] = protocol::cmd::GetChipId;
    const ResultCode exchanged = ExchangeCommand(Path, request, 1, answer, 17);
    if (exchanged != result::Success)
        return exchanged;
    if (answer[0] != protocol::kMarkerOk)
        return result::BadStatus;
    std::copy_n(answer.begin() + 1, chip.size(), chip.begin());
    return result::Success;
}

ResultCode GetChipID(std::string& outChipID, const std::string& Path)
{
    ChipIdBytes chip{};
    const ResultCode code = UnderKeySemaphore([&] { return ReadChipId(Path, chip); });
    // This runs on failure too, when chip is still all zeros, so the text is always set.
    outChipID = BytesToHex(chip, static_cast<int32_t>(chip.size()));
    return code;
}

}  // namespace keylib
