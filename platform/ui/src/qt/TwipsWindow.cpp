// Windows laid out in twips: controls placed at the screen's resolution.
#include <platform/ui/Dialog.h>
#include <platform/ui/Fonts.h>
#include <platform/ui/TwipsWindow.h>

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace platform::ui {
namespace {

// Runs the unload handler on each close event, whether it comes from Close, EndProgram or the
// title bar, before the default handling accepts the close.
class FormWidget : public QWidget {
public:
    std::function<void()> onUnload;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (onUnload)
            onUnload();
        QWidget::closeEvent(event);
    }
};

}  // namespace

// 1440 twips make an inch. At 96 dpi, 1440 twips give 96 pixels, and 100 twips give 6.67, rounded
// to 7.
int TwipsToPixels(int twips, double dotsPerInch) { return static_cast<int>(std::lround(twips * dotsPerInch / 1440.0)); }

// widgets and texts are keyed by control name and point at the same child widgets; a repeated name
// keeps only the last control's entries.
struct TwipsWindow::Impl {
    std::unique_ptr<FormWidget> form;
    std::map<std::string, QWidget*> widgets;
    std::map<std::string, std::unique_ptr<CWnd>> texts;  // set and read as a dialog's controls are
    // Handlers are looked up at click time, so handlers set by OnClick after construction still
    // take effect.
    std::map<std::string, std::function<void()>> clicks;
    TwipsWindowLayout layout;
    // The first focusable control in tab order, focused by Show; it stays null when every control
    // is a label.
    QWidget* firstTabStop = nullptr;
};

TwipsWindow::TwipsWindow(const TwipsWindowLayout& layout) : impl_(std::make_unique<Impl>())
{
    impl_->layout = layout;
    impl_->form = std::make_unique<FormWidget>();
    FormWidget* form = impl_->form.get();
    form->setWindowTitle(QString::fromStdString(layout.caption));
    // CustomizeWindowHint turns off the default decorations, so the minimize and maximize buttons
    // appear only when the layout asks for them.
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowCloseButtonHint;
    if (layout.minimizeButton)
        flags |= Qt::WindowMinimizeButtonHint;
    if (layout.maximizeButton)
        flags |= Qt::WindowMaximizeButtonHint;
    form->setWindowFlags(flags);
    // Set on the form, so the child controls created below inherit it.
    form->setFont(ResolveFont(layout.fontName, layout.pointSize));
    if (layout.foreColor) {
        QPalette palette = form->palette();
        palette.setColor(QPalette::WindowText, QColor(GetRValue(*layout.foreColor), GetGValue(*layout.foreColor),
                                                      GetBValue(*layout.foreColor)));
        form->setPalette(palette);
    }

    QScreen* screen = QGuiApplication::primaryScreen();
    // Falls back to 96 dpi when there is no primary screen.
    double dpiX = screen != nullptr ? screen->logicalDotsPerInchX() : 96.0;
    double dpiY = screen != nullptr ? screen->logicalDotsPerInchY() : 96.0;
    int width = TwipsToPixels(layout.width, dpiX);
    int height = TwipsToPixels(layout.height, dpiY);
    // A window with a maximize button can be resized; any other window is held at its laid-out
    // size.
    if (layout.maximizeButton)
        form->resize(width, height);
    else
        form->setFixedSize(width, height);

    std::vector<const TwipsControl*> byTab;
    for (const TwipsControl& control : layout.controls) {
        QWidget* widget = nullptr;
        QString caption = QString::fromStdString(control.caption);
        switch (control.kind) {
        case TwipsControlKind::TextBox: {
            auto* edit = new QLineEdit(caption, form);
            edit->setReadOnly(control.readOnly);
            widget = edit;
            break;
        }
        case TwipsControlKind::Button: {
            auto* button = new QPushButton(caption, form);
            button->setAutoDefault(true);  // Enter presses the focused button, as Space does
            std::string name = control.name;
            QObject::connect(button, &QPushButton::clicked, form, [this, name] {
                auto found = impl_->clicks.find(name);
                if (found != impl_->clicks.end() && found->second) {
                    // Copied before the call, so a handler that replaces its own entry through
                    // OnClick does not destroy the function while it runs.
                    std::function<void()> handler = found->second;
                    handler();
                }
            });
            widget = button;
            break;
        }
        case TwipsControlKind::Label: widget = new QLabel(caption, form); break;
        }
        widget->setGeometry(TwipsToPixels(control.left, dpiX), TwipsToPixels(control.top, dpiY),
                            TwipsToPixels(control.width, dpiX), TwipsToPixels(control.height, dpiY));
        widget->setObjectName(QString::fromStdString(control.name));
        // Labels never take focus and are skipped in the tab chain below.
        widget->setFocusPolicy(control.kind == TwipsControlKind::Label ? Qt::NoFocus : Qt::StrongFocus);
        impl_->widgets[control.name] = widget;
        impl_->texts[control.name] = std::make_unique<CWnd>(widget);
        byTab.push_back(&control);
    }
    // stable_sort keeps layout order for equal tab indexes: indexes 2, 1, 1 give the two 1s in
    // their listed order, then the 2.
    std::stable_sort(byTab.begin(), byTab.end(),
                     [](const TwipsControl* a, const TwipsControl* b) { return a->tabIndex < b->tabIndex; });
    QWidget* previous = nullptr;
    for (const TwipsControl* control : byTab) {
        QWidget* widget = impl_->widgets[control->name];
        if (widget->focusPolicy() == Qt::NoFocus)
            continue;
        if (previous != nullptr)
            QWidget::setTabOrder(previous, widget);
        else
            impl_->firstTabStop = widget;
        previous = widget;
    }

    // Centres the window on the primary screen's available area, using the pixel size computed
    // above.
    if (layout.centred && screen != nullptr)
        form->move(screen->availableGeometry().center() - QPoint(width / 2, height / 2));
}

TwipsWindow::~TwipsWindow() = default;

void TwipsWindow::OnClick(const std::string& control, std::function<void()> handler)
{
    impl_->clicks[control] = std::move(handler);
}

// Replaces any earlier unload handler.
void TwipsWindow::OnUnload(std::function<void()> handler) { impl_->form->onUnload = std::move(handler); }

WindowText* TwipsWindow::Control(const std::string& name)
{
    auto found = impl_->texts.find(name);
    return found == impl_->texts.end() ? nullptr : found->second.get();
}

void TwipsWindow::SetText(const std::string& control, const std::string& text)
{
    // Unknown names are ignored, because Control returns null for them.
    if (WindowText* target = Control(control))
        target->SetWindowText(text);
}

std::string TwipsWindow::Text(const std::string& control) const
{
    auto found = impl_->texts.find(control);
    // An unknown name reads as an empty string.
    return found == impl_->texts.end() ? std::string() : found->second->GetWindowText();
}

void TwipsWindow::Show()
{
    impl_->form->show();
    // Focus is set after show, so it lands on the first tab stop.
    if (impl_->firstTabStop != nullptr)
        impl_->firstTabStop->setFocus();
}

void TwipsWindow::Close() { impl_->form->close(); }

bool TwipsWindow::IsVisible() const { return impl_->form->isVisible(); }

QWidget* TwipsWindow::Widget() const { return impl_->form.get(); }

QWidget* TwipsWindow::ControlWidget(const std::string& name) const
{
    auto found = impl_->widgets.find(name);
    return found == impl_->widgets.end() ? nullptr : found->second;
}

void EndProgram()
{
    // Closing every window first sends each form its close event, so unload handlers run before
    // the loop is told to exit with 0.
    QApplication::closeAllWindows();
    QCoreApplication::exit(0);
}

}  // namespace platform::ui
