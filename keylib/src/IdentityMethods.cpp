// The identity methods: IDs, versions, reset, modes, chip ID, ID seed and the
// production date.
#include <keylib/Lumo.h>

#include "core/HexText.h"
#include "core/KeySemaphore.h"
#include "src/IdentityCommands.h"
#include "src/ProduceDate.h"
#include <keylib/KeyAccess.h>

#include <algorithm>

namespace keylib {

ResultCode Lumo::NT_GetIDVersion(int16_t& Version, const std::string& Path)
{
    // Each identity method runs its private step inside one semaphore hold, so Version is written
    // only inside that hold and only on success.
    return UnderKeySemaphore([&] { return ReadIdVersion(Path, Version); });
}

ResultCode Lumo::GetID(int32_t& id_1, int32_t& id_2, const std::string& Path)
{
    return UnderKeySemaphore([&] { return ReadIds(Path, id_1, id_2); });
}

ResultCode Lumo::ReSet(const std::string& Path)
{
    return UnderKeySemaphore([&] { return ResetKey(Path); });
}

ResultCode Lumo::NT_GetVersionEx(int16_t& Version, const std::string& Path)
{
    return UnderKeySemaphore([&] { return ReadVersionEx(Path, Version); });
}

ResultCode Lumo::SetHidOnly(bool IsHidOnly, const std::string& Path)
{
    return UnderKeySemaphore([&] { return SetHidOnlyRaw(Path, IsHidOnly); });
}

ResultCode Lumo::SetUReadOnly(const std::string& Path)
{
    return UnderKeySemaphore([&] { return SetUReadOnlyRaw(Path); });
}

ResultCode Lumo::GetChipID(std::string& outChipID, const std::string& Path)
{
    // This method takes no semaphore itself; it passes straight through to keylib::GetChipID.
    return keylib::GetChipID(outChipID, Path);
}

ResultCode Lumo::SetID(const std::string& seed, const std::string& Path)
{
    std::vector<uint8_t> bytes;
    HexToBytes(seed, bytes);
    IdSeed first{};  // a seed of fewer than eight bytes goes out zero-padded
    // At most eight decoded bytes are copied, so a seed of ten bytes sends only its first eight.
    std::copy_n(bytes.begin(), std::min(bytes.size(), first.size()), first.begin());
    return UnderKeySemaphore([&] { return SetIdRaw(Path, first); });
}

ResultCode Lumo::GetProduceDate(std::string& PDate, const std::string& Path)
{
    ProductionStamp stamp{};
    // Only the read happens under the hold. The hex conversion follows it, so a failure leaves
    // PDate as it was.
    const ResultCode code = UnderKeySemaphore([&] { return ReadProduceDate(Path, stamp); });
    if (code == result::Success)
        PDate = BytesToHex(stamp, static_cast<int32_t>(stamp.size()));
    return code;
}

// This is a pure pass-through with no key contact and no semaphore.
std::string Lumo::SnToProduceDate(const std::string& InSn) const { return keylib::SnToProduceDate(InSn); }

}  // namespace keylib
