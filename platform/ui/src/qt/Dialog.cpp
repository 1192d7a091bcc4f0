// The template dialog: building the controls, the modal loop, commands, the system
// menu, colours and icons.
#include "DialogWindow.h"
#include "RunningDialogs.h"

#include <platform/ui/App.h>
#include <platform/ui/Fonts.h>
#include <platform/ui/Resources.h>

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>

namespace platform::ui {
namespace {

// The dialogs whose modal loops run, innermost last.
std::vector<CDialog*>& RunningDialogs()
{
    // Allocated once and never freed, so the list can still be used during static destruction.
    static auto* const running = new std::vector<CDialog*>;
    return *running;
}

// Lists the dialog only while its exec runs, so PostQuitMessage can end that loop. The destructor
// erases every entry for the dialog.
struct RunningDialog {
    explicit RunningDialog(CDialog* dialog) : dialog_(dialog) { RunningDialogs().push_back(dialog); }
    ~RunningDialog() { std::erase(RunningDialogs(), dialog_); }
    RunningDialog(const RunningDialog&) = delete;
    RunningDialog& operator=(const RunningDialog&) = delete;
    CDialog* dialog_;
};

// Picks the palette role that holds a control's text. Build and ApplyColor use the same role, so
// the stored default and the applied colour match.
QPalette::ColorRole TextRole(const QWidget* control)
{
    if (qobject_cast<const QLineEdit*>(control) != nullptr)
        return QPalette::Text;
    if (qobject_cast<const QAbstractButton*>(control) != nullptr)
        return QPalette::ButtonText;
    return QPalette::WindowText;
}

// The alpha channel is dropped.
COLORREF ToColorRef(const QColor& color)
{
    return RGB(static_cast<BYTE>(color.red()), static_cast<BYTE>(color.green()), static_cast<BYTE>(color.blue()));
}

QColor ToQColor(COLORREF color) { return QColor(GetRValue(color), GetGValue(color), GetBValue(color)); }

// A widget without an id reports IDC_STATIC.
int ControlIdOf(const QObject* control)
{
    QVariant id = control->property(kControlIdProperty);
    return id.isValid() ? id.toInt() : IDC_STATIC;
}

// Creates the widget for one template control. Labels leave the switch and are built after it.
QWidget* MakeControl(const ControlTemplate& control, QWidget* parent)
{
    QString text = QString::fromStdString(control.text);
    switch (control.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: {
        auto* button = new QPushButton(text, parent);
        // Not Qt's auto-default: it would make the first button the default when none
        // is; the dialog's own key handling gives Enter to a focused button instead.
        button->setAutoDefault(false);
        button->setDefault(control.kind == ControlKind::DefPushButton);
        return button;
    }
    case ControlKind::Edit: {
        auto* edit = new QLineEdit(text, parent);
        // ES_READONLY in the template style makes the edit read-only.
        edit->setReadOnly((control.style & ES_READONLY) != 0);
        return edit;
    }
    case ControlKind::GroupBox: return new QGroupBox(text, parent);
    case ControlKind::Icon: {
        auto* label = new QLabel(parent);
        // The icon is drawn at 32 by 32 pixels whatever size the template gives.
        label->setPixmap(LoadIcon(control.iconId).pixmap(32, 32));
        return label;
    }
    case ControlKind::Label: break;
    }
    auto* label = new QLabel(text, parent);
    // SS_CENTER wins over SS_RIGHT. With neither, text is left-aligned.
    Qt::Alignment horizontal = (control.style & SS_CENTER) != 0  ? Qt::AlignHCenter
                               : (control.style & SS_RIGHT) != 0 ? Qt::AlignRight
                                                                 : Qt::AlignLeft;
    label->setAlignment(horizontal | Qt::AlignTop);
    label->setWordWrap(control.cy >= 16);  // a label of two lines or more wraps its text
    return label;
}

// Only push buttons and edits take keyboard focus and join the tab chain.
bool IsTabStop(const ControlTemplate& control)
{
    return control.kind == ControlKind::PushButton || control.kind == ControlKind::DefPushButton ||
           control.kind == ControlKind::Edit;
}

}  // namespace

// ---- DialogWindow -----------------------------------------------------------

void DialogWindow::reject() { dialog_.OnCancel(); }

// With no modifier, or only the keypad modifier, Escape and Enter become commands, so a handler
// mapped to the id runs before the default OnCancel or OnOK. All other keys go to QDialog.
void DialogWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Escape) {
            dialog_.OnCommand(IDCANCEL_BUTTON);
            return;
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // The focused button, else the default button, else OK.
            if (auto* focused = qobject_cast<QPushButton*>(focusWidget()); focused != nullptr && focused->isEnabled()) {
                focused->click();
                return;
            }
            // A visible default button that is disabled swallows Enter, so OK is not triggered
            // either.
            for (QPushButton* button : findChildren<QPushButton*>())
                if (button->isDefault() && button->isVisible()) {
                    if (button->isEnabled())
                        button->click();
                    return;
                }
            dialog_.OnCommand(IDOK_BUTTON);
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

void DialogWindow::contextMenuEvent(QContextMenuEvent* event)
{
    // A right click shows the dialog's system menu at the cursor.
    dialog_.ShowSystemMenu(event->globalPos().x(), event->globalPos().y());
}

// Before each control paints, the dialog's colour choice is applied, so an OnCtlColor change shows
// at the next repaint.
bool DialogWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint)
        if (auto* control = qobject_cast<QWidget*>(watched))
            dialog_.ApplyColor(control);
    return QDialog::eventFilter(watched, event);
}

// ---- CDialog ----------------------------------------------------------------

CDialog::CDialog(const DialogTemplate& dialogTemplate, CDialog* parent) : template_(dialogTemplate), parent_(parent) {}

CDialog::~CDialog()
{
    systemMenu_.reset();
    window_.reset();
}

QDialog* CDialog::Window() const { return window_.get(); }

// Each run rebuilds the window from the template: the old menu, the id map and the window are
// discarded. The parent dialog's window becomes the owner.
void CDialog::Build()
{
    QWidget* owner = parent_ != nullptr ? parent_->Window() : nullptr;
    systemMenu_.reset();  // each run of the dialog builds its menu anew in OnInitDialog
    controls_.clear();
    window_ = std::make_unique<DialogWindow>(*this, owner);
    window_->setWindowTitle(QString::fromStdString(template_.caption));
    // The title bar and close box are always present. The system menu and minimise box follow the
    // template.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (template_.systemMenu)
        flags |= Qt::WindowSystemMenuHint;
    if (template_.minimizeBox)
        flags |= Qt::WindowMinimizeButtonHint;
    window_->setWindowFlags(flags);
    window_->setSizeGripEnabled(false);

    QFont font = ResolveFont(template_.fontName, template_.pointSize);
    window_->setFont(font);
    DialogBaseUnits base = BaseUnitsOf(font);
    // The fixed client size is the template's size in dialog units, converted with the font's base
    // units.
    PixelRect client = DialogUnitsToPixels(0, 0, template_.cx, template_.cy, base);
    window_->setFixedSize(client.width, client.height);

    QWidget* previousTabStop = nullptr;
    for (const ControlTemplate& control : template_.controls) {
        QWidget* widget = MakeControl(control, window_.get());
        PixelRect rect = DialogUnitsToPixels(control.x, control.y, control.cx, control.cy, base);
        widget->setGeometry(rect.x, rect.y, rect.width, rect.height);
        widget->setProperty(kControlIdProperty, control.id);
        // Stores the control's own text colour, which ApplyColor passes to OnCtlColor. If a
        // handler leaves the colour unchanged, the control keeps its original colour.
        widget->setProperty(kDefaultColorProperty, widget->palette().color(TextRole(widget)));
        widget->setEnabled((control.style & WS_DISABLED) == 0);
        // The window filters the control's events so it can catch paint events.
        widget->installEventFilter(window_.get());
        if (IsTabStop(control)) {
            widget->setFocusPolicy(Qt::StrongFocus);
            // Tab order follows the order of the tab stops in the template.
            if (previousTabStop != nullptr)
                QWidget::setTabOrder(previousTabStop, widget);
            previousTabStop = widget;
        } else {
            widget->setFocusPolicy(Qt::NoFocus);
        }
        if (control.kind == ControlKind::GroupBox)
            widget->lower();
        // Static controls cannot be found with GetDlgItem. If two controls share an id, emplace
        // keeps the first one.
        if (control.id != IDC_STATIC)
            controls_.emplace(control.id, widget);
        // Clicks on buttons with a real id go through OnCommand, the same path as Enter and
        // Escape.
        if (auto* button = qobject_cast<QPushButton*>(widget); button != nullptr && control.id != IDC_STATIC) {
            int id = control.id;
            QObject::connect(button, &QPushButton::clicked, window_.get(), [this, id] { OnCommand(id); });
        }
    }

    if (template_.centred) {
        // Centres the window on the owner's screen, else on the primary screen. Without a screen,
        // the window stays where Qt places it.
        QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
        if (screen != nullptr) {
            QRect area = screen->availableGeometry();
            window_->move(area.center() - QPoint(client.width / 2, client.height / 2));
        }
    }
}

// Steps run in this order: ensure an application, build, OnInitDialog, then colours. If a quit is
// already posted, the call returns -1 without a loop. If EndDialog was called during OnInitDialog,
// its result is returned without a loop.
intptr_t CDialog::DoModal()
{
    ApplicationScope application;
    ended_ = false;
    Build();
    OnInitDialog();
    RefreshControlColors();
    if (QuitPosted()) {
        window_->hide();
        return -1;
    }
    if (ended_) {
        window_->hide();
        return endResult_;
    }
    int result = 0;
    {
        // Registered only for the duration of exec, so a posted quit can end this loop.
        RunningDialog running(this);
        result = window_->exec();
    }
    if (!ended_) {  // the loop ended without EndDialog: a posted quit
        window_->hide();
        return -1;
    }
    return result;
}

// Records the result so DoModal can tell a normal end from a quit. Before the window exists, the
// result is only recorded.
void CDialog::EndDialog(int result)
{
    ended_ = true;
    endResult_ = result;
    if (window_)
        window_->done(result);
}

// Loads the members into the controls.
bool CDialog::OnInitDialog()
{
    UpdateData(false);
    return true;
}

void CDialog::DoDataExchange(CDataExchange*) {}

// Closes only when validation passes. Otherwise the dialog stays open with focus on the failed
// field.
void CDialog::OnOK()
{
    if (UpdateData(true))
        EndDialog(IDOK);
}

// Cancel closes without validating or saving.
void CDialog::OnCancel() { EndDialog(IDCANCEL_BUTTON); }

void CDialog::OnSysCommand(UINT id, intptr_t)
{
    // The low four bits are masked off. Only SC_CLOSE is handled here, and every other system
    // command, the about item included, is ignored.
    if ((id & 0xFFF0u) == SC_CLOSE)
        OnCancel();
}

void CDialog::OnCtlColor(CtlColor&, int) {}

// Each call uses a fresh exchange and reports false if any DDX call failed.
bool CDialog::UpdateData(bool saveAndValidate)
{
    CDataExchange exchange(*this, saveAndValidate);
    DoDataExchange(&exchange);
    return !exchange.m_bFailed;
}

// Replaces any handler already mapped to the id. An empty handler falls back to the default
// handling.
void CDialog::MapCommand(int id, CommandHandler handler) { commands_[id] = std::move(handler); }

// A mapped handler comes first, then the defaults for OK and Cancel. Any other id returns false.
bool CDialog::OnCommand(int id)
{
    auto found = commands_.find(id);
    if (found != commands_.end() && found->second) {
        CommandHandler handler = found->second;  // a handler may remap itself
        handler();
        return true;
    }
    if (id == IDOK_BUTTON) {
        OnOK();
        return true;
    }
    if (id == IDCANCEL_BUTTON) {
        OnCancel();
        return true;
    }
    return false;
}

// Returns null for an unknown or static id, and before Build.
QWidget* CDialog::GetDlgItem(int id) const
{
    auto found = controls_.find(id);
    return found == controls_.end() ? nullptr : found->second;
}

// An unknown id becomes a null CWnd, so the call does nothing.
void CDialog::SetDlgItemText(int id, const std::string& text) { CWnd(GetDlgItem(id)).SetWindowText(text); }

std::string CDialog::GetDlgItemText(int id) const { return CWnd(GetDlgItem(id)).GetWindowText(); }

SystemMenu* CDialog::GetSystemMenu()
{
    // Null when the template has no system menu. Otherwise the returned object creates the Qt menu
    // on its first append.
    if (!template_.systemMenu)
        return nullptr;
    return &systemMenuObject_;
}

void CDialog::ShowSystemMenu(int globalX, int globalY)
{
    // Nothing is shown until an item has been appended.
    if (systemMenu_ != nullptr && !systemMenu_->isEmpty())
        systemMenu_->exec(QPoint(globalX, globalY));
}

void CDialog::SetIcon(int iconResourceId, bool)
{
    // One window icon serves as the big and the small one.
    if (window_)
        window_->setWindowIcon(LoadIcon(iconResourceId));
}

void CDialog::ShowWindow(int command)
{
    if (!window_)
        return;
    if (command == SW_HIDE)
        window_->hide();
    else
        window_->show();
}

// The flag stops re-entry, since setPalette can cause events that the filter turns back into
// ApplyColor. OnCtlColor starts from the stored default colour, and the palette is only changed
// when the result differs, which avoids endless repaints.
void CDialog::ApplyColor(QWidget* control)
{
    if (applyingColor_)
        return;
    applyingColor_ = true;
    QColor base = control->property(kDefaultColorProperty).value<QColor>();
    CtlColor color(ToColorRef(base));
    OnCtlColor(color, ControlIdOf(control));
    QColor wanted = ToQColor(color.GetTextColor());
    QPalette::ColorRole role = TextRole(control);
    if (control->palette().color(role) != wanted) {
        QPalette palette = control->palette();
        palette.setColor(role, wanted);
        control->setPalette(palette);
    }
    applyingColor_ = false;
}

// Applies the current OnCtlColor choice first, so the returned colour is what the control shows.
// An unknown id gives 0.
COLORREF CDialog::ControlTextColor(int id)
{
    QWidget* control = GetDlgItem(id);
    if (control == nullptr)
        return 0;
    ApplyColor(control);
    return ToColorRef(control->palette().color(TextRole(control)));
}

void CDialog::RefreshControlColors()
{
    if (!window_)
        return;
    // Only direct children that carry an id property, which means the template's controls.
    for (QWidget* control : window_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (control->property(kControlIdProperty).isValid())
            ApplyColor(control);
}

void EndRunningDialogsForQuit()
{
    // Iterates over a copy because ending a loop unwinds its RunningDialog, which erases from the
    // list. The innermost dialog is ended first.
    std::vector<CDialog*> running = RunningDialogs();
    for (auto dialog = running.rbegin(); dialog != running.rend(); ++dialog)
        if (QDialog* window = (*dialog)->Window())
            window->done(-1);  // not through EndDialog: DoModal sees the loop ended by the quit
}

// ---- SystemMenu -------------------------------------------------------------

void SystemMenu::AppendMenu(UINT flags, UINT id, const std::string& text)
{
    // The Qt menu is created on the first append after Build discarded the old one.
    if (!dialog_.systemMenu_)
        dialog_.systemMenu_ = std::make_unique<QMenu>();
    QMenu* menu = dialog_.systemMenu_.get();
    if ((flags & MF_SEPARATOR) != 0) {
        menu->addSeparator();
        return;
    }
    QAction* action = menu->addAction(QString::fromStdString(text));
    action->setData(id);
    CDialog* dialog = &dialog_;
    // Choosing the item passes its id to OnSysCommand, where IsAboutCommand can recognise the
    // about item.
    QObject::connect(action, &QAction::triggered, menu, [dialog, id] { dialog->OnSysCommand(id, 0); });
}

// Null until an item has been appended.
QMenu* SystemMenu::Menu() const { return dialog_.systemMenu_.get(); }

}  // namespace platform::ui
