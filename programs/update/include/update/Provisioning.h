// Writes the content of one read update file into the key it was made for.
//
// In order: the model text (0xF2); opening the key with the file's verification
// code, else with DefaultVerfCode, else initialising it (a prompt, reset,
// InitialDownloadKey as the new download key, open with the code the key
// returns); the random-key export (0x99); the new download-key data (0x94, 17
// bytes); the BIN when the file carries one; the ID; areas 0, 3 and 2; and
// CloseKey, which is sent on every path, whatever failed. Every step stores its
// result in nCode; a failing step leaves its message and skips to CloseKey.
#pragma once

#include <update/StatusSink.h>
#include <update/UpdateRecord.h>
#include <update/UpdateSettings.h>

#include <keyclient/Lumo.h>

namespace update {

// The caption of the program's message boxes.
inline constexpr const char* kProgramCaption = "UpateLumoData";

// True when nCode is 0 after the last step. The context's pLumo must be set
// (std::invalid_argument otherwise, before anything is sent). The initialisation
// prompt goes through the prompt service in force (platform::ui::Prompts()).
bool UpdateKeyFromFile(const keyclient::KeyPathBuffer& keyPath, StatusSink& status, UpdateContext& context,
                       const UpdateRecord& record, const UpdateSettings& settings);

}  // namespace update
