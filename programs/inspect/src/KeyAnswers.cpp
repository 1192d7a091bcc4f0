/*
 * Turns the key client's answers into the texts the dialog shows. The ID and version queries
 * return nothing on failure, so the caller can stop; the function-number query reports success but
 * passes the number on either way; the last three put a fixed text in place of a failed answer.
 * Fixed-size buffers from the client are cut at their first NUL, or at their full size when they
 * have none.
 */
#include <inspect/KeyAnswers.h>

#include <platform/ansi.h>

#include <cstdio>
#include <cstring>
#include <string_view>

namespace inspect {

std::string IdText(int32_t id1, int32_t id2)
{
    // Two 32-bit values at up to eight hex digits each, plus the NUL. Through the unsigned cast, a
    // negative ID such as -1 prints as FFFFFFFF and still fits.
    char text[2 * 8 + 1];
    // No separator and no padding: two pairs of IDs can read the same.
    std::snprintf(text, sizeof text, "%X%X", static_cast<unsigned>(id1), static_cast<unsigned>(id2));
    return text;
}

std::string CosText(const keyclient::CosInfoBuffer& cosInfo)
{
    return platform::ansi::FromAnsi(std::string_view(cosInfo, ::strnlen(cosInfo, sizeof cosInfo)));
}

std::optional<std::string> QueryId(keyclient::Lumo& lumo, const keyclient::KeyPathBuffer& keyPath)
{
    int32_t id1 = 0;
    int32_t id2 = 0;
    // Any code other than kOk counts as no answer, and whatever id1 and id2 hold is dropped.
    if (lumo.GetID(id1, id2, keyPath) != keyclient::kOk)
        return std::nullopt;
    return IdText(id1, id2);
}

std::optional<int16_t> QueryVersion(keyclient::Lumo& lumo, const keyclient::KeyPathBuffer& keyPath)
{
    int16_t version = 0;
    if (lumo.NT_GetIDVersion(version, keyPath) != keyclient::kOk)
        return std::nullopt;
    return version;
}

bool QueryFuncVer(keyclient::Lumo& lumo, const keyclient::KeyPathBuffer& keyPath, int32_t& funcVer)
{
    // The client leaves the number as it was when the exchange fails.
    int16_t number = static_cast<int16_t>(funcVer);
    // number was seeded with the caller's value, so a failed exchange hands back what funcVer
    // held, for example 0 on the first check.
    const int code = lumo.GetFuncVer(number, keyPath);
    // Written before the code is judged, so a non-kOk status still leaves in funcVer the number
    // the client returned.
    funcVer = number;
    return code == keyclient::kOk;
}

std::string QueryDownloadCode(keyclient::Lumo& lumo, const keyclient::KeyPathBuffer& keyPath)
{
    keyclient::CodeText downloadCode = {};
    if (lumo.GetDownloadCode(downloadCode, keyPath) != keyclient::kOk)
        return kNoDownloadCode;
    // Cut at the first NUL, or at the buffer's full size when the client filled all of it.
    return std::string(downloadCode, ::strnlen(downloadCode, sizeof downloadCode));
}

std::string QueryChipId(keyclient::Lumo& lumo, const keyclient::KeyPathBuffer& keyPath)
{
    keyclient::ChipIdText chipId = {};
    if (lumo.GetChipID(chipId, keyPath) != keyclient::kOk)
        return kNoChipId;
    return std::string(chipId, ::strnlen(chipId, sizeof chipId));
}

std::string QueryCosInfo(keyclient::Lumo& lumo, const keyclient::KeyPathBuffer& keyPath)
{
    keyclient::CosInfoBuffer cosInfo = {};
    if (lumo.GetCosInfo(cosInfo, keyPath) != keyclient::kOk)
        return kNoCosInfo;
    return CosText(cosInfo);
}

}  // namespace inspect
