// The download key, the verification code, the search by verification code, the
// BIN download and the function number.
#include <keylib/Lumo.h>

#include "core/HexText.h"
#include "core/KeyPath.h"
#include "core/KeySemaphore.h"
#include "src/BinFile.h"
#include "src/KeyProgramCommands.h"
#include <keylib/KeyAccess.h>

#include <platform/ansi.h>

#include <algorithm>
#include <span>
#include <stdexcept>

namespace keylib {
namespace {

bool TooLongForKeyField(const std::string& ansiText) { return ansiText.size() > kKeyTextField; }

}  // namespace

ResultCode Lumo::DownLoadBinFile(bool bIsEnc, const std::string& BinFile, const std::string& InPath)
{
    // The file is read whole before the download takes the semaphore.
    std::vector<uint8_t> bin;
    const ResultCode read = ReadBinFile(BinFile, bin);
    if (read != result::Success)
        return read;
    return DownLoadData(bIsEnc, bin, static_cast<int16_t>(bin.size()), InPath);
}

ResultCode Lumo::DownLoadData(bool bIsEnc, const std::vector<uint8_t>& Buf, int16_t BufLen, const std::string& InPath)
{
    if (BufLen > 0 && Buf.size() < static_cast<size_t>(BufLen))
        throw std::out_of_range("DownLoadData: Buf holds fewer than BufLen bytes");
    const int16_t blockSize = bIsEnc ? kEncryptedBlockSize : kPlainBlockSize;
    return UnderKeySemaphore([&] {
        const ResultCode begun = BeginDownLoad(InPath, bIsEnc);
        if (begun != result::Success)
            return begun;
        for (int32_t offset = 0; offset < BufLen; offset += blockSize) {
            const int32_t m = std::min<int32_t>(BufLen - offset, blockSize);
            const ResultCode sent = DownLoadBlock(
                InPath, std::span<const uint8_t>(Buf).subspan(static_cast<size_t>(offset), static_cast<size_t>(m)));
            if (sent != result::Success)
                return sent;  // later blocks are not sent
        }
        return result::Success;
    });
}

ResultCode Lumo::SetDownLodKey(const std::string& OldKey, const std::string& NewKey, std::string& outverfcode,
                               const std::string& InPath)
{
    const std::string ansiOldKey = platform::ansi::ToAnsi(OldKey);
    const std::string ansiNewKey = platform::ansi::ToAnsi(NewKey);
    if (TooLongForKeyField(ansiOldKey) || TooLongForKeyField(ansiNewKey))
        return result::KeyTextTooLong;  // nothing sent, outverfcode kept
    VerfCodeBytes verfCode{};
    const ResultCode code =
        UnderKeySemaphore([&] { return SetDownLodKeyRaw(InPath, ansiOldKey, ansiNewKey, verfCode); });
    // Written whatever the result: sixteen 0 digits after a failed exchange.
    outverfcode = BytesToHexAt(verfCode, static_cast<int16_t>(verfCode.size()), 0);
    return code;
}

ResultCode Lumo::CloseKey(const std::string& InPath)
{
    return UnderKeySemaphore([&] { return CloseKeyRaw(InPath); });
}

ResultCode Lumo::FindLumo(int16_t pos, const std::string& VerfCode, std::string& KeyPath)
{
    // No hold of its own: each step takes "ex_sim" by itself.
    int32_t count = 0;
    for (int32_t index = 0; index <= INT16_MAX; ++index) {
        const ResultCode found = keylib::FindPort(static_cast<int16_t>(index), KeyPath);
        if (found != result::Success)
            return found;
        const ResultCode r = OpenKey(VerfCode, KeyPath);
        CloseKey(KeyPath);  // every key tried is closed, also one that refused the code
        if (r == result::Success) {
            if (count == pos)
                return result::Success;
            ++count;
        }
    }
    KeyPath = MakeKeyPath("");  // no key index is left to try
    return result::NoKey;
}

ResultCode Lumo::OpenKey(const std::string& VerfCode, const std::string& InPath)
{
    if (TooLongForKeyField(platform::ansi::ToAnsi(VerfCode)))
        return result::KeyTextTooLong;  // nothing sent
    return UnderKeySemaphore([&] { return OpenKeyRaw(InPath, VerfCode); });
}

ResultCode Lumo::GetFuncVer(int16_t& Version, const std::string& InPath)
{
    ProgramBuffer answer{};
    bool answered = false;
    const ResultCode code = UnderKeySemaphore([&] { return GetFuncVerRaw(InPath, answer, answered); });
    Version = answer[1];  // 0 after a failed exchange
    if (!answered)
        return code;  // -92, -93 or -94 of the exchange itself
    // The status word is not used: status byte 0 alone, minus 256 when not 0
    // (0x01 gives -255, 0xFF gives -1).
    return answer[0] == 0 ? result::Success : static_cast<ResultCode>(answer[0] - 256);
}

}  // namespace keylib
