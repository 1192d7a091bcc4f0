// The provisioning sequence: the steps that write an update file's content into its key.
#include <update/Provisioning.h>

#include <platform/SecureZero.h>
#include <platform/ansi.h>
#include <platform/ui/PromptService.h>
#include <protocol/LumoProtocol.h>

#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>

namespace update {

namespace {

namespace command = protocol::cmd;
using keyclient::Lumo;

constexpr int kIdArea = 1;
constexpr int kArea0 = 0;
constexpr int kArea2 = 2;
constexpr int kArea3 = 3;

// The message of an opening that failed.
constexpr const char* kOpenFailedMessage = "打开被授权的加密锁时失败。";

// The download-key update carries the 16 bytes of newKeyData and the first byte of idData.
constexpr int kDownloadKeyUpdateSize = 17;

// Sends CloseKey when it goes, on every way out of the sequence; its result is not kept.
class KeyCloser {
public:
    KeyCloser(Lumo& lumo, const keyclient::KeyPathBuffer& keyPath) : lumo_(lumo), keyPath_(keyPath) {}
    ~KeyCloser() { lumo_.SendCommand(command::CloseKey, nullptr, 0, nullptr, 0, keyPath_); }
    KeyCloser(const KeyCloser&) = delete;
    KeyCloser& operator=(const KeyCloser&) = delete;

private:
    Lumo& lumo_;
    const keyclient::KeyPathBuffer& keyPath_;
};

class Sequence {
public:
    Sequence(const keyclient::KeyPathBuffer& keyPath, StatusSink& status, UpdateContext& context,
             const UpdateRecord& record, const UpdateSettings& settings)
        : lumo_(*context.pLumo), keyPath_(keyPath), status_(status), context_(context), record_(record),
          settings_(settings)
    {
    }

    // Steps 1 to 11; false at the first step that fails, true when the last one left nCode 0.
    bool Run()
    {
        uint8_t cosInfo[keyclient::kCosInfoSize] = {};
        if (!Step(lumo_.SendCommand(command::GetCosInfo, nullptr, 0, cosInfo, sizeof cosInfo, keyPath_),
                  "2021年前发行的加密狗不再支持功能。\r\n要支持旧的加密狗，请重使用旧的5.0软件！"))
            return false;

        if (!OpenForUpdate())
            return false;

        if (!Step(lumo_.SendCommand(command::ExportRandomKey, nullptr, 0, reinterpret_cast<uint8_t*>(code_), 16,
                                    keyPath_),
                  "从要授权的的加密锁中导出随机密钥时错误。"))
            return false;

        status_.SetStatusText("正在更新的下载密钥...");
        uint8_t downloadKeyUpdate[kDownloadKeyUpdateSize];
        const platform::WipedOnExit wipeDownloadKey(downloadKeyUpdate);
        std::memcpy(downloadKeyUpdate, record_.newKeyData, kNewKeyDataSize);
        downloadKeyUpdate[kNewKeyDataSize] = record_.idData[0];
        if (!Step(lumo_.SendCommand(command::UpdateDownloadKey, downloadKeyUpdate, kDownloadKeyUpdateSize, nullptr, 0,
                                    keyPath_),
                  "更新要派发的锁的下载密钥时错误。"))
            return false;

        if (record_.binLength < kNoBin) {
            status_.SetStatusText("正在更新BIN文件...");
            if (!Step(lumo_.DownLoadData(true, record_.binData, record_.binLength, keyPath_),
                      "下载加密BIN数据到要派发的锁时错误。"))
                return false;
        }

        status_.SetStatusText("正在更新ID...");
        if (!Step(lumo_.WriteAreaBlock(record_.idData, kIdArea, 0, static_cast<int>(kIdDataSize), keyPath_),
                  "导入ID数据到用户锁时错误。"))
            return false;

        status_.SetStatusText("正在更新旧储存器数据...");
        if (!Step(WriteArea(kArea0, offsetof(UpdateRecord, area0)), "导入512字节EPROM数据到用户锁时错误。"))
            return false;

        status_.SetStatusText("正在更新28K储存器数据...");
        if (!Step(WriteArea(kArea3, offsetof(UpdateRecord, area3)), "导入28KEPROM数据到用户锁时错误。"))
            return false;

        status_.SetStatusText("正在更新密钥数据...");
        return Step(WriteArea(kArea2, offsetof(UpdateRecord, area2)), "导入EPROM数据到用户锁时错误。");
    }

private:
    // Stores the step's result; a failure also leaves the step's message.
    bool Step(int result, const char* message)
    {
        context_.nCode = result;
        if (result != keyclient::kOk) {
            context_.strMessage = message;
            return false;
        }
        return true;
    }

    // Steps 2 to 4: the file's code, the default code, or a fresh download key.
    bool OpenForUpdate()
    {
        status_.SetStatusText("正在打开加密锁...");
        std::string fileCode = VerfCodeTextOf(record_);
        const platform::WipedOnExit wipeFileCode(fileCode.data(), fileCode.size());
        if (TriedCodeEnds(lumo_.OpenKey(fileCode.c_str(), keyPath_)))
            return context_.nCode == keyclient::kOk;
        if (TriedCodeEnds(lumo_.OpenKey(platform::ansi::ToAnsi(settings_.DefaultVerfCode).c_str(), keyPath_)))
            return context_.nCode == keyclient::kOk;

        platform::ui::Prompts().MessageBox("将要对加密锁进行初始化的操作，请单击确定后耐心等待。", kProgramCaption,
                                           MB_OK);
        status_.SetStatusText("在进行初始化操作...");
        if (!Step(lumo_.ReSet(keyPath_), "初始化要派发的锁时错误。"))
            return false;
        std::memset(code_, 0, sizeof code_);
        if (!Step(
                lumo_.SetDownLodKey("", platform::ansi::ToAnsi(settings_.InitialDownloadKey).c_str(), code_, keyPath_),
                "设置下载密钥时错误。"))
            return false;
        return Step(lumo_.OpenKey(code_, keyPath_), kOpenFailedMessage);
    }

    // Steps 2 and 3: true when the opening ends here, opened (nCode 0) or failed with
    // the opening's message. Only the key's own refusal (or a code too long to send)
    // selects the next way of opening; an exchange that failed says nothing of the code,
    // and must not lead to the initialisation of a key whose code may be right.
    bool TriedCodeEnds(int result)
    {
        context_.nCode = result;
        if (result == keyclient::kOk)
            return true;
        const bool exchangeFailed =
            result == keyclient::kNoKey || result == keyclient::kSendFailed || result == keyclient::kReceiveFailed;
        if (exchangeFailed)
            context_.strMessage = kOpenFailedMessage;
        return exchangeFailed;
    }

    // An area in pages from the start of its field, never from beyond the end of the record.
    int WriteArea(int keyArea, size_t fieldOffset)
    {
        const RecordTail tail = TailFrom(record_, fieldOffset);
        return lumo_.WriteArea(keyArea, tail.data, tail.size, keyPath_);
    }

    Lumo& lumo_;
    const keyclient::KeyPathBuffer& keyPath_;
    StatusSink& status_;
    UpdateContext& context_;
    const UpdateRecord& record_;
    const UpdateSettings& settings_;
    // The key's new verification code (16 digits and a NUL), later the exported random key.
    keyclient::CodeText code_ = {};
    // Wipes the code when the sequence ends, however it ends.
    const platform::WipedOnExit wipeCode_{code_};
};

}  // namespace

bool UpdateKeyFromFile(const keyclient::KeyPathBuffer& keyPath, StatusSink& status, UpdateContext& context,
                       const UpdateRecord& record, const UpdateSettings& settings)
{
    if (context.pLumo == nullptr)
        throw std::invalid_argument("UpdateKeyFromFile: the update context names no key client");
    const KeyCloser closer(*context.pLumo, keyPath);
    return Sequence(keyPath, status, context, record, settings).Run();
}

}  // namespace update
