// The wait cursor as an override of the application's cursor.
#include <platform/ui/WaitCursor.h>

#include <QApplication>

namespace platform::ui {

CWaitCursor::CWaitCursor() : shown_(QCoreApplication::instance() != nullptr)
{
    if (shown_)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

CWaitCursor::~CWaitCursor()
{
    if (shown_ && QCoreApplication::instance() != nullptr)
        QApplication::restoreOverrideCursor();
}

}  // namespace platform::ui
