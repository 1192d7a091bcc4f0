// The clipboard takes plain text; the wait cursor shows for its object's life.
#include <platform/ui/Clipboard.h>
#include <platform/ui/WaitCursor.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <gtest/gtest.h>

using namespace platform::ui;

TEST(Clipboard, ClearThenPlainText)
{
    // Seeds other text first, so the test can see Clear remove something.
    QGuiApplication::clipboard()->setText(QStringLiteral("earlier"));
    Clipboard::Clear();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
    Clipboard::SetText("0123456789ABCDEF0123456789ABCDEF");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("0123456789ABCDEF0123456789ABCDEF"));
    EXPECT_EQ(Clipboard::GetText(), "0123456789ABCDEF0123456789ABCDEF");
    // Checks that only plain text is offered, with no HTML form alongside it.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasText());
    EXPECT_FALSE(data->hasHtml());
}

TEST(WaitCursor, ShowsForTheScopeAndNestsBack)
{
    // Starts from an empty override stack, so the checks below are exact.
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    {
        CWaitCursor wait;
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            // Qt keeps override cursors on a stack: the inner object pushes a second wait cursor
            // and its end pops only that one, so the outer cursor still shows until its own scope
            // ends.
            CWaitCursor inner;
            EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        EXPECT_NE(QApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
