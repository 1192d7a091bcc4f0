// Scripted answers and the record of every prompt, for tests.
#include <platform/ui/ScriptedPrompts.h>

namespace platform::ui {
namespace {

// One prompt: the next scripted answer, if any, goes into the record (which then
// counts as expected), the record is kept, and the observer sees it outside the
// lock, so that it may queue answers or prompt again.
template <typename Record, typename Answer>
void Prompt(std::mutex& mutex, std::deque<Answer>& answers, std::vector<Record>& records,
            const std::function<void(const Record&)>& observerInForce, Record& record)
{
    // The observer is copied under the lock and called after the lock is released; std::mutex is
    // not recursive, so an observer that queued an answer or prompted again would otherwise
    // deadlock.
    std::function<void(const Record&)> observer;
    {
        std::lock_guard lock(mutex);
        // Answers are used oldest first: after queueing 1 and then 2, the first prompt gets 1 and
        // the second gets 2.
        if (!answers.empty()) {
            record.answer = answers.front();
            record.expected = true;
            answers.pop_front();
        }
        // The record is stored with the answer already applied, so MessageBoxes and FileDialogs
        // show what each prompt returned.
        records.push_back(record);
        observer = observerInForce;
    }
    // With no queued answer, the record keeps the default its caller filled in and stays
    // unexpected.
    if (observer)
        observer(record);
}

}  // namespace

void ScriptedPrompts::AnswerNextMessageBox(int answer)
{
    std::lock_guard lock(mutex_);
    messageAnswers_.push_back(answer);
}

void ScriptedPrompts::ChooseNextFile(const std::string& path)
{
    std::lock_guard lock(mutex_);
    // The optional holds the path; CancelNextFileDialog queues an empty optional, which
    // OpenFileName returns as a cancel.
    fileAnswers_.emplace_back(path);
}

void ScriptedPrompts::CancelNextFileDialog()
{
    std::lock_guard lock(mutex_);
    fileAnswers_.emplace_back(std::nullopt);
}

// Replaces any earlier observer; passing an empty function stops the calls.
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
    // Icon, buttons and the fallback answer are all derived from type, and the fallback is
    // returned whenever no answer was queued.
    RecordedMessageBox box{text, caption, type, IconOf(type), ButtonsOf(type), DismissAnswer(type), false};
    Prompt(mutex_, messageAnswers_, messageBoxes_, messageObserver_, box);
    // Prompt may have replaced box.answer with the queued answer.
    return box.answer;
}

std::optional<std::string> ScriptedPrompts::OpenFileName(const OpenFileRequest& request)
{
    // With nothing queued the answer stays nullopt, so an unscripted dialog returns as cancelled.
    RecordedFileDialog dialog{request, std::nullopt, false};
    Prompt(mutex_, fileAnswers_, fileDialogs_, fileObserver_, dialog);
    return dialog.answer;
}

// Returns a copy taken under the lock, so a caller may iterate over it while prompts continue.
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

// Counts message boxes and file dialogs together.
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

// A nonzero count after a run means the script held answers the program never asked for.
size_t ScriptedPrompts::PendingAnswers() const
{
    std::lock_guard lock(mutex_);
    return messageAnswers_.size() + fileAnswers_.size();
}

// Observers set through OnMessageBox and OnFileDialog are kept.
void ScriptedPrompts::Clear()
{
    std::lock_guard lock(mutex_);
    messageAnswers_.clear();
    fileAnswers_.clear();
    messageBoxes_.clear();
    fileDialogs_.clear();
}

}  // namespace platform::ui
