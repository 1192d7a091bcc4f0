// Clicks, typing and edit texts on controls found by id or by name.
#include <platform/ui/testing/Controls.h>

#include <platform/ui/Dialog.h>
#include <platform/ui/TwipsWindow.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace uitest {
namespace {

// A missing control and one that is not a line edit both fail the test without stopping it and
// return null, so every caller must check before using the result.
QLineEdit* AsEdit(QWidget* control, const std::string& which)
{
    auto* edit = qobject_cast<QLineEdit*>(control);
    if (edit == nullptr)
        ADD_FAILURE() << "no edit " << which;
    return edit;
}

// A failed lookup reads as an empty string, after the failure has been recorded.
std::string TextOf(QWidget* control, const std::string& which)
{
    QLineEdit* edit = AsEdit(control, which);
    return edit == nullptr ? std::string() : edit->text().toStdString();
}

// QAbstractButton takes push buttons as well as check and radio buttons; anything else is recorded
// as a failure and not clicked.
void ClickOn(QWidget* control, const std::string& which)
{
    auto* button = qobject_cast<QAbstractButton*>(control);
    if (button == nullptr) {
        ADD_FAILURE() << "no button " << which;
        return;
    }
    QTest::mouseClick(button, Qt::LeftButton);
}

void TypeInto(QWidget* control, const std::string& which, const std::string& text)
{
    QLineEdit* edit = AsEdit(control, which);
    if (edit == nullptr)
        return;
    // Giving focus and selecting everything first makes the typed keys replace the old text:
    // typing "first" and then "0123ABCD" leaves "0123ABCD".
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromStdString(text));
}

}  // namespace

// The id, turned into text, is used only to name the control in failure messages.
QLineEdit* Edit(platform::ui::CDialog& dialog, int id) { return AsEdit(dialog.GetDlgItem(id), std::to_string(id)); }

std::string EditText(platform::ui::CDialog& dialog, int id)
{
    return TextOf(dialog.GetDlgItem(id), std::to_string(id));
}

void Click(platform::ui::CDialog& dialog, int id) { ClickOn(dialog.GetDlgItem(id), std::to_string(id)); }

void Type(platform::ui::CDialog& dialog, int id, const std::string& text)
{
    TypeInto(dialog.GetDlgItem(id), std::to_string(id), text);
}

std::vector<QString> LabelTexts(QWidget* window)
{
    std::vector<QString> texts;
    for (QLabel* label : window->findChildren<QLabel*>())
        texts.push_back(label->text());
    return texts;
}

// first is recorded even if it takes no focus. Each later stop is the next widget in the focus
// chain whose policy is not NoFocus, so disabled or hidden widgets that have a focus policy still
// count. The chain wraps round, so stops repeat once count exceeds them.
std::vector<QWidget*> TabStops(QWidget* first, int count)
{
    std::vector<QWidget*> stops;
    QWidget* widget = first;
    for (int i = 0; i < count; ++i) {
        stops.push_back(widget);
        do
            widget = widget->nextInFocusChain();
        while (widget->focusPolicy() == Qt::NoFocus);
    }
    return stops;
}

// Works like the id variants, but names the control in failure messages.
QLineEdit* Edit(platform::ui::TwipsWindow& window, const std::string& name)
{
    return AsEdit(window.ControlWidget(name), name);
}

std::string EditText(platform::ui::TwipsWindow& window, const std::string& name)
{
    return TextOf(window.ControlWidget(name), name);
}

void Click(platform::ui::TwipsWindow& window, const std::string& name) { ClickOn(window.ControlWidget(name), name); }

void Type(platform::ui::TwipsWindow& window, const std::string& name, const std::string& text)
{
    TypeInto(window.ControlWidget(name), name, text);
}

}  // namespace uitest
