// The register methods and the searches by register answer.
#include <keylib/Lumo.h>

#include "core/KeyPath.h"
#include "core/KeySemaphore.h"
#include "src/KeyRegisterCommands.h"

namespace keylib {
namespace {

using RegisterWrite = ResultCode (*)(int32_t value, const std::string& KeyPath);
using RegisterSearch = ResultCode (*)(int16_t start, int32_t in_data, int32_t verf_data, std::string& path);

// The write, then, only when it went out, the read; both under one hold. A failed
// write leaves out_data as it was.
ResultCode WriteThenRead(RegisterWrite write, int32_t in_data, int32_t& out_data, const std::string& Path)
{
    return UnderKeySemaphore([&] {
        const ResultCode written = write(in_data, Path);
        if (written != result::Success)
            return written;
        return ReadRegister(out_data, Path);
    });
}

// The whole search under one hold; OutPath names a key only on success.
ResultCode SearchByAnswer(RegisterSearch search, int16_t start, int32_t in_data, int32_t verf_data,
                          std::string& OutPath)
{
    const ResultCode code = UnderKeySemaphore([&] { return search(start, in_data, verf_data, OutPath); });
    if (code != result::Success)
        OutPath = MakeKeyPath("");
    return code;
}

}  // namespace

ResultCode Lumo::sRead(int32_t& in_data, const std::string& Path)
{
    in_data = 0;  // 0 also when the hold cannot be had
    return UnderKeySemaphore([&] { return ReadRegister(in_data, Path); });
}

ResultCode Lumo::sWrite(int32_t out_data, const std::string& Path)
{
    return UnderKeySemaphore([&] { return WriteRegister1(out_data, Path); });
}

ResultCode Lumo::FindPort_2(int16_t start, int32_t in_data, int32_t verf_data, std::string& OutPath)
{
    return SearchByAnswer(FindKeyByAnswer, start, in_data, verf_data, OutPath);
}

ResultCode Lumo::sWrite_2(int32_t out_data, const std::string& Path)
{
    return UnderKeySemaphore([&] { return WriteRegister2(out_data, Path); });
}

ResultCode Lumo::sWriteEx(int32_t in_data, int32_t& out_data, const std::string& Path)
{
    return WriteThenRead(WriteRegister1, in_data, out_data, Path);
}

ResultCode Lumo::sWrite_2Ex(int32_t in_data, int32_t& out_data, const std::string& Path)
{
    return WriteThenRead(WriteRegister2, in_data, out_data, Path);
}

ResultCode Lumo::FindPort_3(int16_t start, int32_t in_data, int32_t verf_data, std::string& OutPath)
{
    return SearchByAnswer(FindKeyByAnswerNew, start, in_data, verf_data, OutPath);
}

ResultCode Lumo::sWriteEx_New(int32_t in_data, int32_t& out_data, const std::string& Path)
{
    return WriteThenRead(WriteRegister1New, in_data, out_data, Path);
}

ResultCode Lumo::sWrite_2Ex_New(int32_t in_data, int32_t& out_data, const std::string& Path)
{
    return WriteThenRead(WriteRegister2New, in_data, out_data, Path);
}

}  // namespace keylib
