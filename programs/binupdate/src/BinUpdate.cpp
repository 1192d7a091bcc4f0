#include <binupdate/BinUpdate.h>

#include <platform/SecureZero.h>
#include <platform/ansi.h>

namespace binupdate {
namespace {

// Refusals before a key is opened hand ShowResult the code 1, so the text shows alone.
constexpr int32_t kRefusalCode = 1;
// The download is encrypted, in blocks of 248 bytes.
constexpr bool kEncryptedDownload = true;
constexpr size_t kVerCodeDigits = 16;
constexpr size_t kShortestBinPath = 2;

}  // namespace

UpdateOutcome UpdateBinFile(keyclient::Lumo& lumo, const std::string& verCode, const std::string& binFile)
{
    std::string code = platform::ansi::ToAnsi(verCode);
    // The code is wiped when the update ends, whichever step ends it.
    const platform::WipedOnExit wipeCode(code.data(), code.size());
    keyclient::KeyPathBuffer keyPath = {};

    // 3. A second key that accepts the code.
    if (lumo.FindLumo(1, code.c_str(), keyPath) == keyclient::kOk)
        return {UpdateStep::SeveralKeys, kRefusalCode};
    // 4. The first key that accepts it.
    if (lumo.FindLumo(0, code.c_str(), keyPath) != keyclient::kOk)
        return {UpdateStep::NoKey, kRefusalCode};
    // 5, 6. The code itself.
    if (code.empty())
        return {UpdateStep::NoVerCode, kRefusalCode};
    if (code.size() != kVerCodeDigits)
        return {UpdateStep::BadVerCode, kRefusalCode};
    // 7. The BIN file's path.
    if (platform::ansi::AnsiLength(binFile) < kShortestBinPath)
        return {UpdateStep::NoBinFile, 0};
    // 8. Open the key with the code.
    const int opened = lumo.OpenKey(code.c_str(), keyPath);
    if (opened != keyclient::kOk)
        return {UpdateStep::OpenFailed, opened};
    // 9. Download; a key opened for it is closed again, so a failed update never
    // leaves it open for downloads.
    const int downloaded = lumo.DownLoadBinFile(kEncryptedDownload, binFile.c_str(), keyPath);
    if (downloaded != keyclient::kOk) {
        lumo.CloseKey(keyPath);
        return {UpdateStep::DownloadFailed, downloaded};
    }
    // 10. Close the key; its result is not used.
    lumo.CloseKey(keyPath);
    return {UpdateStep::Updated, 0};
}

UpdateMessage MessageOf(const UpdateOutcome& outcome)
{
    switch (outcome.step) {
    case UpdateStep::SeveralKeys:
        return {"系统中存在多把加密锁，请只插入要更新的锁再进行操作。", MB_ICONERROR, outcome.code, false};
    case UpdateStep::NoKey: return {"请插入对应的加密锁后，再进行操作。", MB_ICONERROR, outcome.code, false};
    case UpdateStep::NoVerCode: return {"请输入检验码。", MB_ICONERROR, outcome.code, false};
    case UpdateStep::BadVerCode:
        return {"请输入合法的检验码，检验码的长度为16个字符。", MB_ICONERROR, outcome.code, false};
    case UpdateStep::NoBinFile: return {"请选择要更新的BIN文件。", MB_ICONERROR, outcome.code, true};
    case UpdateStep::OpenFailed: return {"打开加密锁时错误。", MB_ICONERROR, outcome.code, false};
    case UpdateStep::DownloadFailed: return {"下载BIN文件时错误。", MB_ICONERROR, outcome.code, false};
    case UpdateStep::Updated: break;
    }
    return {"更新BIN文件成功。", MB_ICONINFORMATION, outcome.code, false};
}

}  // namespace binupdate
