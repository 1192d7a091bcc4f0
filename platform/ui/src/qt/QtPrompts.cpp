// Message boxes and the open-file dialog as Qt widgets, owned by the window in front.
#include <platform/ui/App.h>
#include <platform/ui/QtPrompts.h>

#include "StandardTranslations.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStringList>

namespace platform::ui {
namespace {

// Prefers the active modal widget, so a box raised from inside a dialog is parented to that
// dialog; otherwise it uses the active window, which is null when no window of the program has
// focus, and the box then has no parent.
QWidget* OwnerWindow()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

// While a box shows, the pointer is an arrow even under a wait cursor.
class ArrowOverWaitCursor {
public:
    // pushed_ is true only when some override cursor is already in force. With none set nothing
    // changes, and the destructor restores only the one arrow pushed here, leaving the wait cursor
    // beneath it.
    ArrowOverWaitCursor() : pushed_(QApplication::overrideCursor() != nullptr)
    {
        if (pushed_)
            QApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~ArrowOverWaitCursor()
    {
        if (pushed_)
            QApplication::restoreOverrideCursor();
    }
    ArrowOverWaitCursor(const ArrowOverWaitCursor&) = delete;
    ArrowOverWaitCursor& operator=(const ArrowOverWaitCursor&) = delete;

private:
    bool pushed_;
};

// PromptIcon::None, and any value not listed, falls through to NoIcon.
QMessageBox::Icon QtIcon(PromptIcon icon)
{
    switch (icon) {
    case PromptIcon::Error: return QMessageBox::Critical;
    case PromptIcon::Question: return QMessageBox::Question;
    case PromptIcon::Warning: return QMessageBox::Warning;
    case PromptIcon::Information: return QMessageBox::Information;
    case PromptIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

// Pairs a Qt button with the answer code MessageBox returns when that button is pressed.
struct ButtonAnswer {
    QMessageBox::StandardButton button;
    int answer;
};

// Order matters: MessageBox makes the first entry the default button and the last the escape
// button, so YesNoCancel gives Yes on Enter and Cancel on Escape. Ok and unlisted values get the
// single Ok button, so the list is never empty.
std::vector<ButtonAnswer> ButtonsFor(PromptButtons buttons)
{
    switch (buttons) {
    case PromptButtons::OkCancel: return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case PromptButtons::AbortRetryIgnore:
        return {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
    case PromptButtons::YesNoCancel:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case PromptButtons::YesNo: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case PromptButtons::RetryCancel: return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    case PromptButtons::Ok: break;
    }
    return {{QMessageBox::Ok, IDOK}};
}

// One filter in Qt's form "Description (*.a *.b)"; a description that already ends
// with its patterns in parentheses stays as it is.
QString QtFilter(const FileFilter& filter)
{
    QStringList patterns;
    for (const std::string& pattern : PatternsOf(filter))
        patterns << QString::fromStdString(pattern);
    QString description = QString::fromStdString(filter.description);
    // Captures the last parenthesised group at the end of the description. With patterns
    // {"*.dat"}, "DATA Files (*.dat)" comes back unchanged, while "Text" with {"*.txt"} becomes
    // "Text (*.txt)".
    static const QRegularExpression trailing(QStringLiteral("\\(([^()]*)\\)\\s*$"));
    QRegularExpressionMatch match = trailing.match(description);
    if (match.hasMatch()) {
        // The patterns must match in number and order: "(*.b *.a)" against patterns *.a *.b fails,
        // and a second group is appended.
        QStringList shown = match.captured(1).split(QRegularExpression(QStringLiteral("[;\\s]+")), Qt::SkipEmptyParts);
        if (shown == patterns)
            return description;
    }
    return description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

}  // namespace

QtPrompts& QtPrompts::Instance()
{
    // Never deleted, so the reference stays valid through static destruction.
    static QtPrompts* const instance = new QtPrompts;
    return *instance;
}

int QtPrompts::MessageBox(const std::string& text, const std::string& caption, UINT type)
{
    ApplicationScope application;
    // Translations go in before the box is built so that its standard buttons take them.
    InstallStandardTranslations();
    ArrowOverWaitCursor arrow;
    QMessageBox box(QtIcon(IconOf(type)), QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::NoButton, OwnerWindow());
    std::vector<ButtonAnswer> buttons = ButtonsFor(ButtonsOf(type));
    for (const ButtonAnswer& entry : buttons)
        box.addButton(entry.button);
    box.setDefaultButton(buttons.front().button);
    box.setEscapeButton(box.button(buttons.back().button));
    // exec returns the StandardButton that was pressed; a value not in the list falls to
    // DismissAnswer(type).
    int pressed = box.exec();
    for (const ButtonAnswer& entry : buttons)
        if (pressed == entry.button)
            return entry.answer;
    return DismissAnswer(type);
}

std::optional<std::string> QtPrompts::OpenFileName(const OpenFileRequest& request)
{
    ApplicationScope application;
    InstallStandardTranslations();
    ArrowOverWaitCursor arrow;
    QFileDialog dialog(OwnerWindow(), QString::fromStdString(request.title));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Only OFN_FILEMUSTEXIST limits the choice to existing files; without it any typed name is
    // accepted.
    dialog.setFileMode((request.flags & OFN_FILEMUSTEXIST) != 0 ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    QStringList filters;
    for (const FileFilter& filter : request.filters)
        filters << QtFilter(filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // filterIndex is 1-based: with three filters, 2 selects index 1, while 0 or 5 falls back
        // to the first filter.
        qsizetype index = request.filterIndex >= 1 && request.filterIndex <= static_cast<unsigned>(filters.size())
                              ? static_cast<qsizetype>(request.filterIndex - 1)
                              : 0;
        dialog.selectNameFilter(filters.at(index));
    }
    if (!request.initialDirectory.empty())
        dialog.setDirectory(QString::fromStdString(request.initialDirectory));
    if (!request.initialFile.empty())
        dialog.selectFile(QString::fromStdString(request.initialFile));
    // Cancel, or acceptance with nothing selected, gives nullopt; otherwise only the first
    // selected file is returned.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst().toStdString();
}

}  // namespace platform::ui
