// A window laid out in twips (1440 to the inch) at the screen's resolution, with
// named text boxes, buttons and labels: the form of the two window programs.
#pragma once

#include <platform/ui/Color.h>
#include <platform/ui/WindowText.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace platform::ui {

enum class TwipsControlKind { TextBox, Button, Label };

struct TwipsControl {
    std::string name;
    TwipsControlKind kind = TwipsControlKind::Label;
    std::string caption;                           // UTF-8; a text box's starting text
    int left = 0, top = 0, width = 0, height = 0;  // twips, in the client area
    int tabIndex = 0;                              // the tab order, lowest first
    bool readOnly = false;                         // text boxes: the user can select and copy, not type
};

struct TwipsWindowLayout {
    std::string name;  // the form's own name
    std::string caption;
    int width = 0, height = 0;  // client size in twips
    bool maximizeButton = true;
    bool minimizeButton = true;
    bool centred = false;
    std::optional<COLORREF> foreColor;  // the window's text colour
    std::string fontName = "宋体";
    int pointSize = 9;
    std::vector<TwipsControl> controls;
};

// Twips to pixels at a resolution in dots per inch, rounded to the nearest pixel.
int TwipsToPixels(int twips, double dotsPerInch);

class TwipsWindow {
public:
    explicit TwipsWindow(const TwipsWindowLayout& layout);
    ~TwipsWindow();
    TwipsWindow(const TwipsWindow&) = delete;
    TwipsWindow& operator=(const TwipsWindow&) = delete;

    // The handler of a button's click.
    void OnClick(const std::string& control, std::function<void()> handler);
    // Runs when the window closes (by the user or Close).
    void OnUnload(std::function<void()> handler);

    // A control's text, through the WindowText seam; null for an unknown name.
    WindowText* Control(const std::string& name);
    void SetText(const std::string& control, const std::string& text);
    std::string Text(const std::string& control) const;

    void Show();
    void Close();
    bool IsVisible() const;
    QWidget* Widget() const;
    QWidget* ControlWidget(const std::string& name) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Ends the program: closes every window and leaves the event loop with exit code 0.
void EndProgram();

}  // namespace platform::ui
