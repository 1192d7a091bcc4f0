// The prompt service of tests: answers queued in advance ("the next message box
// answers IDOK", "the next file dialog chooses /tmp/a.dat" or "is cancelled"), and a
// record of every prompt with its caption, text, icon, buttons and file request.
// A prompt without a queued answer never blocks: it is recorded as unexpected and
// dismissed (a message box with IDOK or its dismiss answer, a file dialog cancelled).
#pragma once

#include <platform/ui/PromptService.h>

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform::ui {

struct RecordedMessageBox {
    std::string text;
    std::string caption;
    UINT type = 0;
    PromptIcon icon = PromptIcon::None;
    PromptButtons buttons = PromptButtons::Ok;
    int answer = 0;
    bool expected = false;  // a queued answer was there for it
};

struct RecordedFileDialog {
    OpenFileRequest request;
    std::optional<std::string> answer;
    bool expected = false;
};

class ScriptedPrompts : public PromptService {
public:
    // Queues the answer of the next message box.
    void AnswerNextMessageBox(int answer = IDOK);
    // Queues the choice of the next file dialog.
    void ChooseNextFile(const std::string& path);
    // Queues a cancel for the next file dialog.
    void CancelNextFileDialog();

    // Called during each prompt, after it is recorded and before it returns (a test
    // looks at the window while the box would be showing).
    void OnMessageBox(std::function<void(const RecordedMessageBox&)> observer);
    void OnFileDialog(std::function<void(const RecordedFileDialog&)> observer);

    int MessageBox(const std::string& text, const std::string& caption, UINT type) override;
    std::optional<std::string> OpenFileName(const OpenFileRequest& request) override;

    std::vector<RecordedMessageBox> MessageBoxes() const;
    std::vector<RecordedFileDialog> FileDialogs() const;
    // The texts of the message boxes shown, in order.
    std::vector<std::string> MessageTexts() const;
    // Prompts that found no queued answer.
    size_t UnexpectedPrompts() const;
    // Queued answers not yet used.
    size_t PendingAnswers() const;
    // Forgets the record and the queued answers.
    void Clear();

private:
    mutable std::mutex mutex_;
    std::deque<int> messageAnswers_;
    std::deque<std::optional<std::string>> fileAnswers_;
    std::vector<RecordedMessageBox> messageBoxes_;
    std::vector<RecordedFileDialog> fileDialogs_;
    std::function<void(const RecordedMessageBox&)> messageObserver_;
    std::function<void(const RecordedFileDialog&)> fileObserver_;
};

}  // namespace platform::ui
