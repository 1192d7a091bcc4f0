// The clipboard through Qt.
#include <platform/ui/App.h>
#include <platform/ui/Clipboard.h>

#include <QClipboard>
#include <QGuiApplication>

namespace platform::ui::Clipboard {

void Clear()
{
    // The Qt clipboard needs an application object, so each call creates a temporary one if none
    // exists.
    ApplicationScope application;
    QGuiApplication::clipboard()->clear();
}

void SetText(const std::string& text)
{
    ApplicationScope application;
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

std::string GetText()
{
    ApplicationScope application;
    // Returns an empty string when the clipboard holds no text.
    return QGuiApplication::clipboard()->text().toStdString();
}

}  // namespace platform::ui::Clipboard
