// Controls by handle: their text, state and id.
#include "DialogWindow.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace platform::ui {

// The text goes to the widget's own text: the edit text, label, button caption or group title,
// else the window title. A null widget is ignored.
void CWnd::SetWindowText(const std::string& text)
{
    if (widget_ == nullptr)
        return;
    QString value = QString::fromStdString(text);
    if (auto* edit = qobject_cast<QLineEdit*>(widget_)) {
        edit->setText(value);
        // Moves the cursor back to the start so a long value shows its beginning.
        edit->setCursorPosition(0);
    } else if (auto* label = qobject_cast<QLabel*>(widget_)) {
        label->setText(value);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget_)) {
        button->setText(value);
    } else if (auto* group = qobject_cast<QGroupBox*>(widget_)) {
        group->setTitle(value);
    } else {
        widget_->setWindowTitle(value);
    }
    if (widget_->isVisible())
        widget_->repaint();  // shown now, even while the thread is busy
}

// Reads the same property per widget kind that SetWindowText writes. A null widget gives an empty
// string.
std::string CWnd::GetWindowText() const
{
    if (widget_ == nullptr)
        return {};
    if (auto* edit = qobject_cast<QLineEdit*>(widget_))
        return edit->text().toStdString();
    if (auto* label = qobject_cast<QLabel*>(widget_))
        return label->text().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(widget_))
        return button->text().toStdString();
    if (auto* group = qobject_cast<QGroupBox*>(widget_))
        return group->title().toStdString();
    return widget_->windowTitle().toStdString();
}

void CWnd::EnableWindow(bool enable)
{
    if (widget_ != nullptr)
        widget_->setEnabled(enable);
}

void CWnd::ShowWindow(int command)
{
    // Any command other than SW_HIDE shows the widget.
    if (widget_ != nullptr)
        widget_->setVisible(command != SW_HIDE);
}

int CWnd::GetDlgCtrlID() const
{
    if (widget_ == nullptr)
        return 0;
    // The id comes from the property that CDialog::Build sets. A widget without it, or a null
    // widget, gives 0.
    QVariant id = widget_->property(kControlIdProperty);
    return id.isValid() ? id.toInt() : 0;
}

}  // namespace platform::ui
