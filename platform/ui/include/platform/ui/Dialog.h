// The modal dialog of the framework: built from a template table, with data
// exchange, a message map from control ids to handlers, per-control text colours,
// a system menu (offered as the dialog's context menu) and the window icon.
#pragma once

#include <platform/kernel.h>
#include <platform/ui/Color.h>
#include <platform/ui/DialogTemplate.h>
#include <platform/ui/WindowText.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QWidget;
class QDialog;
class QMenu;

namespace platform::ui {

class CDialog;
class DialogWindow;

// Command ids of the dialog's own buttons.
inline constexpr int IDOK_BUTTON = 1;      // the platform's IDOK as a control id
inline constexpr int IDCANCEL_BUTTON = 2;  // the platform's IDCANCEL as a control id

// System commands.
inline constexpr UINT SC_CLOSE = 0xF060u;
// Menu item flags.
inline constexpr UINT MF_STRING = 0x0000u;
inline constexpr UINT MF_SEPARATOR = 0x0800u;

// ShowWindow commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOW = 5;

// A control of a dialog, bound by DDX_Control or taken with GetDlgItem.
class CWnd : public WindowText {
public:
    CWnd() = default;
    explicit CWnd(QWidget* widget) : widget_(widget) {}

    void SetWindowText(const std::string& text) override;
    std::string GetWindowText() const override;
    void EnableWindow(bool enable);
    void ShowWindow(int command);
    int GetDlgCtrlID() const;

    QWidget* Widget() const { return widget_; }
    void Attach(QWidget* widget) { widget_ = widget; }
    explicit operator bool() const { return widget_ != nullptr; }

private:
    QWidget* widget_ = nullptr;
};

using CStatic = CWnd;
using CEdit = CWnd;
using CButton = CWnd;

// The system menu: items appended here appear in the dialog's context menu; choosing
// one calls OnSysCommand with its id.
class SystemMenu {
public:
    explicit SystemMenu(CDialog& dialog) : dialog_(dialog) {}
    void AppendMenu(UINT flags, UINT id = 0, const std::string& text = {});
    QMenu* Menu() const;  // the context menu as built so far

private:
    CDialog& dialog_;
};

// One direction of data exchange between a dialog's members and its controls.
class CDataExchange {
public:
    CDataExchange(CDialog& dialog, bool saveAndValidate) : m_pDlgWnd(&dialog), m_bSaveAndValidate(saveAndValidate) {}
    CDialog* m_pDlgWnd;
    bool m_bSaveAndValidate;  // true: controls to members
    bool m_bFailed = false;   // a field could not be taken (the exchange stops)
    // Marks the exchange failed at control id: the focus goes there.
    void Fail(int id);
};

// Text of an edit or other control with a string member.
void DDX_Text(CDataExchange* pDX, int id, std::string& value);
// A decimal 32-bit integer. Taking a text that is no integer in range shows
// "请输入一个整数。" and fails the exchange, leaving the member as it was.
void DDX_Text(CDataExchange* pDX, int id, int32_t& value);
// Binds a control object to the control with the id.
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);

// What OnCtlColor may change for one control.
class CtlColor {
public:
    explicit CtlColor(COLORREF text) : text_(text) {}
    void SetTextColor(COLORREF color) { text_ = color; }
    COLORREF GetTextColor() const { return text_; }

private:
    COLORREF text_;
};

class CDialog {
public:
    using CommandHandler = std::function<void()>;

    explicit CDialog(const DialogTemplate& dialogTemplate, CDialog* parent = nullptr);
    virtual ~CDialog();
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    // Builds the dialog, runs OnInitDialog and the modal loop; returns the code the
    // dialog ended with (IDOK, IDCANCEL, ...), or -1 when a posted quit ended it.
    intptr_t DoModal();
    // Ends the modal loop with the code.
    void EndDialog(int result);

    // Exchanges data: true from the controls into the members, false back.
    // Returns false when a field could not be taken.
    bool UpdateData(bool saveAndValidate = true);

    // Runs the handler mapped to the control id (a button click): mapped handler,
    // else OnOK for IDOK and OnCancel for IDCANCEL. Returns whether something ran.
    bool OnCommand(int id);

    QWidget* GetDlgItem(int id) const;
    void SetDlgItemText(int id, const std::string& text);
    std::string GetDlgItemText(int id) const;

    SystemMenu* GetSystemMenu();
    void SetIcon(int iconResourceId, bool bigIcon);
    void ShowWindow(int command);
    // Text colour of a control as OnCtlColor set it at its last paint.
    COLORREF ControlTextColor(int id);
    // Re-asks OnCtlColor for every control and repaints the ones that change.
    void RefreshControlColors();

    // The dialog's window (null before DoModal builds it).
    QDialog* Window() const;
    const DialogTemplate& Template() const { return template_; }

protected:
    virtual bool OnInitDialog();
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual void OnOK();
    virtual void OnCancel();
    virtual void OnSysCommand(UINT id, intptr_t lParam);
    // Called before a control paints: the text colour for that control (base: the
    // control's default, left as it comes).
    virtual void OnCtlColor(CtlColor& color, int controlId);

    // The message map: a click of the control runs the handler.
    void MapCommand(int id, CommandHandler handler);
    template <class Dialog> struct CommandEntry {
        int id;
        void (Dialog::*handler)();
    };
    template <class Dialog> void MapCommands(Dialog* self, std::initializer_list<CommandEntry<Dialog>> entries)
    {
        for (const CommandEntry<Dialog>& entry : entries)
            MapCommand(entry.id, [self, handler = entry.handler] { (self->*handler)(); });
    }

private:
    friend class DialogWindow;
    friend class SystemMenu;
    void Build();
    void ApplyColor(QWidget* control);
    void ShowSystemMenu(int globalX, int globalY);

    DialogTemplate template_;
    CDialog* parent_;
    std::unique_ptr<DialogWindow> window_;
    std::unique_ptr<QMenu> systemMenu_;
    std::map<int, CommandHandler> commands_;
    std::map<int, QWidget*> controls_;
    SystemMenu systemMenuObject_{*this};
    bool applyingColor_ = false;
    bool ended_ = false;
    int endResult_ = 0;
};

}  // namespace platform::ui
