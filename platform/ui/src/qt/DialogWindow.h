// The Qt window of a CDialog: the keys, the close box and the context menu go to
// the dialog's handlers, and controls ask OnCtlColor before they paint.
#pragma once

#include <platform/ui/Dialog.h>

#include <QDialog>

namespace platform::ui {

inline constexpr char kControlIdProperty[] = "lumoControlId";
inline constexpr char kDefaultColorProperty[] = "lumoDefaultTextColor";

class DialogWindow : public QDialog {
public:
    DialogWindow(CDialog& dialog, QWidget* parent) : QDialog(parent), dialog_(dialog) {}

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CDialog& dialog_;
};

}  // namespace platform::ui
