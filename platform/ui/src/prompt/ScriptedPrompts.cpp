// Scripted answers and the record of every prompt, for tests.
#include <platform/ui/ScriptedPrompts.h>

namespace platform::ui {

// Answers are queued first in, first out, and each MessageBox call consumes one.
void ScriptedPrompts::AnswerNextMessageBox(int answer)
{
    std::lock_guard lock(mutex_);
    messageAnswers_.push_back(answer);
}

// Chosen paths and cancels share one queue, so file dialogs receive them in the order they were
// scripted.
void ScriptedPrompts::ChooseNextFile(const std::string& path)
{
    std::lock_guard lock(mutex_);
    fileAnswers_.emplace_back(path);
}

void ScriptedPrompts::CancelNextFileDialog()
{
    std::lock_guard lock(mutex_);
    fileAnswers_.emplace_back(std::nullopt);
}

// Replaces any earlier observer, because only one is kept per prompt kind.
void ScriptedPrompts::OnMessageBox(std::function<void(const RecordedMessageBox&)> observer)
{
    std::lock_guard lock(mutex_);
    messageObserver_ = std::move(observer);
}

void ScriptedPrompts::OnFileDialog(std::function<void(const RecordedFileDialog&)> observer)
{
    std::lock_guard lock(mutex_);
    fileObserver_ = std::move(observer);
}

int ScriptedPrompts::MessageBox(const std::string& text, const std::string& caption, UINT type)
{
    // The defaults mean an unscripted prompt answers as if it were dismissed and counts as
    // unexpected.
    RecordedMessageBox box{text, caption, type, IconOf(type), ButtonsOf(type), DismissAnswer(type), false};
    std::function<void(const RecordedMessageBox&)> observer;
    {
        std::lock_guard lock(mutex_);
        if (!messageAnswers_.empty()) {
            box.answer = messageAnswers_.front();
            box.expected = true;
            messageAnswers_.pop_front();
        }
        messageBoxes_.push_back(box);
        // The observer is copied under the lock and called after the lock is released.
        observer = messageObserver_;
    }
    if (observer)
        observer(box);  // outside the lock: the observer may queue answers or prompt again
    return box.answer;
}

std::optional<std::string> ScriptedPrompts::OpenFileName(const OpenFileRequest& request)
{
    // An unscripted file dialog returns nullopt, the same as a cancel.
    RecordedFileDialog dialog{request, std::nullopt, false};
    std::function<void(const RecordedFileDialog&)> observer;
    {
        std::lock_guard lock(mutex_);
        if (!fileAnswers_.empty()) {
            dialog.answer = fileAnswers_.front();
            dialog.expected = true;
            fileAnswers_.pop_front();
        }
        fileDialogs_.push_back(dialog);
        observer = fileObserver_;
    }
    if (observer)
        observer(dialog);
    return dialog.answer;
}

// Returns a copy taken under the lock, so the caller can read it while prompts continue.
std::vector<RecordedMessageBox> ScriptedPrompts::MessageBoxes() const
{
    std::lock_guard lock(mutex_);
    return messageBoxes_;
}

std::vector<RecordedFileDialog> ScriptedPrompts::FileDialogs() const
{
    std::lock_guard lock(mutex_);
    return fileDialogs_;
}

std::vector<std::string> ScriptedPrompts::MessageTexts() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> texts;
    for (const RecordedMessageBox& box : messageBoxes_)
        texts.push_back(box.text);
    return texts;
}

// Counts the prompts of both kinds that found no queued answer.
size_t ScriptedPrompts::UnexpectedPrompts() const
{
    std::lock_guard lock(mutex_);
    size_t count = 0;
    for (const RecordedMessageBox& box : messageBoxes_)
        count += box.expected ? 0 : 1;
    for (const RecordedFileDialog& dialog : fileDialogs_)
        count += dialog.expected ? 0 : 1;
    return count;
}

// Answers that were queued but never consumed by a prompt.
size_t ScriptedPrompts::PendingAnswers() const
{
    std::lock_guard lock(mutex_);
    return messageAnswers_.size() + fileAnswers_.size();
}

// The observers are kept; only the queues and the records are emptied.
void ScriptedPrompts::Clear()
{
    std::lock_guard lock(mutex_);
    messageAnswers_.clear();
    fileAnswers_.clear();
    messageBoxes_.clear();
    fileDialogs_.clear();
}

}  // namespace platform::ui
