// The one process that opens and closes keys (a close by another process would end
// a download in between): the BIN update program's whole update of key 0, and a
// BIN download into key 1 with each library, each opened and closed around it.
#include "Roles.h"

#include <binupdate/BinUpdate.h>
#include <keyclient/Lumo.h>
#include <keylib/Lumo.h>

namespace soak {
namespace {

class UpdateRole : public Role {
public:
    explicit UpdateRole(const SoakSetting& setting) : setting_(setting), bin_(SecondKeyBin()) {}

    void Run(int operation, Checks& checks) override
    {
        if (secondKey_.empty())
            checks.ExpectOk(library_.FindPort(1, secondKey_), operation, "keylib FindPort");
        if (clientSecondKey_[0] == '\0')
            checks.ExpectOk(client_.FindPort(1, clientSecondKey_), operation, "keyclient FindPort");
        switch (operation % 3) {
        case 0: return UpdateProgram(operation, checks);
        case 1: return LibraryDownload(operation, checks);
        default: return ClientDownload(operation, checks);
        }
    }

private:
    // As the program does it: a client built for the one update.
    void UpdateProgram(int operation, Checks& checks)
    {
        keyclient::Lumo lumo;
        const binupdate::UpdateOutcome outcome =
            binupdate::UpdateBinFile(lumo, setting_.verfCodes[0], setting_.binFile);
        checks.Expect(outcome.step == binupdate::UpdateStep::Updated && outcome.code == 0, operation,
                      "the BIN update program's update did not end updated");
    }

    void LibraryDownload(int operation, Checks& checks)
    {
        checks.ExpectOk(library_.OpenKey(setting_.verfCodes[1], secondKey_), operation, "keylib OpenKey");
        checks.ExpectOk(library_.DownLoadData(false, bin_, static_cast<int16_t>(bin_.size()), secondKey_), operation,
                        "keylib DownLoadData");
        checks.ExpectOk(library_.CloseKey(secondKey_), operation, "keylib CloseKey");
    }

    void ClientDownload(int operation, Checks& checks)
    {
        const keyclient::KeyPathBuffer& path = clientSecondKey_;
        checks.ExpectOk(client_.OpenKey(setting_.verfCodes[1].c_str(), path), operation, "keyclient OpenKey");
        checks.ExpectOk(client_.DownLoadData(true, bin_.data(), static_cast<int>(bin_.size()), path), operation,
                        "keyclient DownLoadData");
        checks.ExpectOk(client_.CloseKey(path), operation, "keyclient CloseKey");
    }

    SoakSetting setting_;
    std::vector<uint8_t> bin_;
    keylib::Lumo library_;
    keyclient::Lumo client_;
    std::string secondKey_;
    keyclient::KeyPathBuffer clientSecondKey_{};
};

}  // namespace

std::unique_ptr<Role> MakeUpdateRole(const SoakSetting& setting) { return std::make_unique<UpdateRole>(setting); }

}  // namespace soak
