// A test's hands on a running dialog's or twips window's controls: click a button,
// type into an edit (replacing its text), read an edit's text, the labels and the tab
// order. A control that is not there fails the test instead of crashing it.
#pragma once

#include <string>
#include <vector>

class QLineEdit;
class QString;
class QWidget;

namespace platform::ui {
class CDialog;
class TwipsWindow;
}  // namespace platform::ui

namespace uitest {

// A dialog's controls, by control id.
QLineEdit* Edit(platform::ui::CDialog& dialog, int id);
std::string EditText(platform::ui::CDialog& dialog, int id);
void Click(platform::ui::CDialog& dialog, int id);
void Type(platform::ui::CDialog& dialog, int id, const std::string& text);

// The texts of every label in the window.
std::vector<QString> LabelTexts(QWidget* window);
// count tab stops as Tab walks them, from first (controls that take no focus passed over).
std::vector<QWidget*> TabStops(QWidget* first, int count);

// A twips window's controls, by control name.
QLineEdit* Edit(platform::ui::TwipsWindow& window, const std::string& name);
std::string EditText(platform::ui::TwipsWindow& window, const std::string& name);
void Click(platform::ui::TwipsWindow& window, const std::string& name);
void Type(platform::ui::TwipsWindow& window, const std::string& name, const std::string& text);

}  // namespace uitest
