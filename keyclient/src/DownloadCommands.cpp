// Download key, verification code, function number, BIN download with its model
// check, and the search for the key that accepts a verification code.
#include "DeviceHandle.h"
#include "EntryPoints.h"
#include <keyclient/KeyHold.h>

#include <keyclient/Lumo.h>
#include <platform/SecureZero.h>
#include <protocol/LumoProtocol.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

namespace keyclient {

namespace {

namespace cmd = protocol::cmd;

constexpr size_t kDownloadKeyField = 16;
constexpr size_t kLongestCodeText = 16;
constexpr int kEncryptedBlock = 248;
constexpr int kPlainBlock = 252;

// A download-key field: the text's first 16 ANSI bytes, then 0xFF to the end.
void FillDownloadKeyField(uint8_t* field, const char* text)
{
    std::memset(field, 0xFF, kDownloadKeyField);
    if (text)
        std::memcpy(field, text, strnlen(text, kDownloadKeyField));
}

}  // namespace

int Lumo::SetDownLodKey(const char* OldKey, const char* NewKey, CodeText& verfCode, const KeyPathBuffer& keyPath)
{
    uint8_t fields[2 * kDownloadKeyField];
    const platform::WipedOnExit wipeFields(fields);
    FillDownloadKeyField(fields, OldKey);
    FillDownloadKeyField(fields + kDownloadKeyField, NewKey);
    uint8_t code[8] = {};
    const platform::WipedOnExit wipeCode(code);
    const int result = SendCommand(cmd::SetDownLodKey, fields, sizeof fields, code, sizeof code, keyPath);
    std::memset(verfCode, 0, kCodeTextSize);
    BytesToHex(code, sizeof code, verfCode, kCodeTextSize);
    return result;
}

int Lumo::OpenKey(const char* VerfCode, const KeyPathBuffer& keyPath)
{
    const char* text = VerfCode ? VerfCode : "";
    if (strnlen(text, kLongestCodeText + 1) > kLongestCodeText)
        return kCodeTooLong;
    uint8_t field[16] = {};
    const platform::WipedOnExit wipeField(field);
    HexToBytes(text, field, sizeof field);
    return SendCommand(cmd::OpenKey, field, sizeof field, nullptr, 0, keyPath);
}

int Lumo::CloseKey(const KeyPathBuffer& keyPath) { return SendCommandNoData(cmd::CloseKey, nullptr, 0, keyPath); }

int Lumo::GetFuncVer(int16_t& Version, const KeyPathBuffer& keyPath)
{
    CommandBuffer answer{};
    const int code = RawCommand(cmd::GetFuncVer, 1, answer, 2, keyPath);
    if (code != kOk)
        return code;
    Version = answer[1];
    return answer[0] == 0 ? kOk : answer[0] - 256;
}

bool Lumo::FuncVerIs255(const KeyPathBuffer& keyPath)
{
    int16_t version = 0;
    return GetFuncVer(version, keyPath) == kOk && version == 255;
}

int Lumo::DownLoadData(bool bIsEnc, const uint8_t* Buf, int BufLen, const KeyPathBuffer& keyPath)
{
    if (BufLen > 0 && !Buf)
        return kBadArgument;
    if (!EntryPointsBound())
        return kNoKey;
    const KeyHold hold;
    if (!hold.Held())
        return kNoKey;

    const uint8_t start = bIsEnc ? 1 : 0;
    int result = Command(cmd::BeginDownLoad, &start, 1, nullptr, 0, keyPath);
    if (result != kOk)
        return result;

    const int blockSize = bIsEnc ? kEncryptedBlock : kPlainBlock;
    for (long long offset = 0; offset < BufLen; offset += blockSize) {
        const int m = static_cast<int>(std::min<long long>(blockSize, BufLen - offset));
        uint8_t block[1 + kPlainBlock];
        block[0] = static_cast<uint8_t>(m);
        std::memcpy(block + 1, Buf + offset, static_cast<size_t>(m));
        result = Command(cmd::DownLoadBlock, block, m + 1, nullptr, 0, keyPath);
        if (result != kOk)
            return result;
    }
    return kOk;
}

int Lumo::CheckBinSizeForModel(uint32_t binSize, const KeyPathBuffer& keyPath)
{
    int modelQuery = kOk;
    return CheckBinSizeForModel(binSize, keyPath, modelQuery);
}

int Lumo::CheckBinSizeForModel(uint32_t binSize, const KeyPathBuffer& keyPath, int& modelQuery)
{
    CosInfoBuffer cosInfo{};
    modelQuery = GetCosInfo(cosInfo, keyPath);
    if (modelQuery != kOk)
        return kOk;  // a key that does not tell its model is not limited
    const std::string_view model(cosInfo, strnlen(cosInfo, kCosInfoSize));
    for (const ModelBinLimit& limit : ModelBinLimits)
        if (model.find(limit.modelName) != std::string_view::npos && binSize > limit.largestBinSize)
            return kBinTooLargeForModel;
    return kOk;
}

int Lumo::DownLoadBinFile(bool bIsEnc, const char* BinFile, const KeyPathBuffer& keyPath)
{
    if (!BinFile)
        return kBinFileCannotOpen;
    const DeviceHandle file(
        CreateFileA(BinFile, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file.IsOpen())
        return kBinFileCannotOpen;
    DWORD high = 0;
    const DWORD size = GetFileSize(file.Get(), &high);
    if (size == INVALID_FILE_SIZE)
        return kBinFileCannotRead;
    // The size's high word counts too: a file of 4 GiB and more is past every limit, not
    // the few bytes of its low word.
    const bool pastEveryLimit = high != 0 || size > kLargestBinSize;

    int modelQuery = kOk;
    const int check = CheckBinSizeForModel(pastEveryLimit ? kLargestBinSize + 1 : size, keyPath, modelQuery);
    if (check != kOk)
        return check;
    // No key takes more than the largest BIN of any model: such a file is refused before
    // any of it is read, and the download is not begun (it would end at the key's limit
    // with the BIN half replaced). With no key there the result is the download's own.
    if (pastEveryLimit)
        return modelQuery == kNoKey ? kNoKey : kBinTooLargeForModel;

    const std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size > 0 ? size : 1]);
    if (!buffer)
        return kBinFileCannotRead;
    DWORD read = 0;
    if (!ReadFile(file.Get(), buffer.get(), size, &read, nullptr) || read != size)
        return kBinFileCannotRead;  // a short read would download a cut BIN

    const int downloaded = DownLoadData(bIsEnc, buffer.get(), static_cast<int>(size), keyPath);
    if (downloaded != kOk)
        return downloaded;
    if (FuncVerIs255(keyPath))
        return SetBinLength(static_cast<uint16_t>(size & 0xFFFF), keyPath);
    return kOk;
}

int Lumo::FindLumo(int pos, const char* VerfCode, KeyPathBuffer& keyPath)
{
    int accepted = 0;
    for (int index = 0;; ++index) {
        const int found = FindPort(index, keyPath);
        if (found != kOk)
            return found;
        const int opened = OpenKey(VerfCode, keyPath);
        CloseKey(keyPath);
        if (opened == kOk) {
            if (accepted == pos)
                return kOk;
            ++accepted;
        }
    }
}

}  // namespace keyclient
