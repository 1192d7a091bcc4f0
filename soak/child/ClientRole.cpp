// The native client: the identity queries and the device walk, each answer the
// same as the first one of its kind, the chip ID the key's own.
#include "Roles.h"

#include <keyclient/Lumo.h>

#include <cstring>
#include <optional>

namespace soak {
namespace {

// Keeps the first answer of each identity query and compares every later answer with it, so any
// answer that changes later shows as a failure.
class ClientRole : public Role {
public:
    explicit ClientRole(const SoakSetting& setting) : setting_(setting) {}

    void Run(int operation, Checks& checks) override
    {
        // The key's path is looked up on the first operation only. Walk later checks that a fresh
        // lookup gives the same path.
        if (path_[0] == '\0')
            checks.ExpectOk(lumo_.FindPort(setting_.key, path_), operation, "FindPort");
        // Five steps repeat; for example, operation 7 gives 7 % 5 = 2, which runs CosInfo.
        switch (operation % 5) {
        case 0: return ChipId(operation, checks);
        case 1: return Ids(operation, checks);
        case 2: return CosInfo(operation, checks);
        case 3: return DownloadCode(operation, checks);
        default: return Walk(operation, checks);
        }
    }

private:
    void ChipId(int operation, Checks& checks)
    {
        keyclient::ChipIdText chipId{};
        checks.ExpectOk(lumo_.GetChipID(chipId, path_), operation, "GetChipID");
        // The chip ID is compared with the one the test handed in for this key, not with an
        // earlier answer.
        checks.Expect(setting_.chipIds[setting_.key] == chipId, operation, "GetChipID gave another chip ID");
    }

    void Ids(int operation, Checks& checks)
    {
        int32_t id1 = 0;
        int32_t id2 = 0;
        checks.ExpectOk(lumo_.GetID(id1, id2, path_), operation, "GetID");
        // The first call's IDs become the reference even if that call reported an error.
        if (!ids_)
            ids_ = {id1, id2};
        checks.Expect(*ids_ == std::pair{id1, id2}, operation, "GetID gave other IDs");
    }

    void CosInfo(int operation, Checks& checks)
    {
        keyclient::CosInfoBuffer cosInfo{};
        checks.ExpectOk(lumo_.GetCosInfo(cosInfo, path_), operation, "GetCosInfo");
        if (!cosInfoSeen_) {
            std::memcpy(cosInfo_, cosInfo, sizeof cosInfo);
            cosInfoSeen_ = true;
        }
        checks.Expect(std::memcmp(cosInfo_, cosInfo, sizeof cosInfo) == 0, operation, "GetCosInfo gave another text");
    }

    void DownloadCode(int operation, Checks& checks)
    {
        keyclient::CodeText code{};
        checks.ExpectOk(lumo_.GetDownloadCode(code, path_), operation, "GetDownloadCode");
        // An empty first character means nothing is kept yet, so the first answer that does not
        // start empty becomes the reference.
        if (downloadCode_[0] == '\0')
            std::memcpy(downloadCode_, code, sizeof code);
        checks.Expect(std::memcmp(downloadCode_, code, sizeof code) == 0, operation,
                      "GetDownloadCode gave another code");
    }

    void Walk(int operation, Checks& checks)
    {
        keyclient::KeyPathBuffer path{};
        checks.ExpectOk(lumo_.FindPort(setting_.key, path), operation, "FindPort");
        checks.Expect(std::strcmp(path, path_) == 0, operation, "FindPort found another path");
    }

    SoakSetting setting_;
    keyclient::Lumo lumo_;
    keyclient::KeyPathBuffer path_{};
    std::optional<std::pair<int32_t, int32_t>> ids_;
    keyclient::CosInfoBuffer cosInfo_{};
    // A separate flag, because any text, even an empty one, becomes the reference once seen.
    bool cosInfoSeen_ = false;
    keyclient::CodeText downloadCode_{};
};

}  // namespace

std::unique_ptr<Role> MakeClientRole(const SoakSetting& setting) { return std::make_unique<ClientRole>(setting); }

}  // namespace soak
