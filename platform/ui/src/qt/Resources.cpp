// The programs' key icon, drawn here, and the string table.
#include <platform/ui/Resources.h>

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <map>
#include <mutex>

namespace platform::ui {

// A hardware key: a rounded blue body with a USB plug and a gold light, drawn on a
// 32-unit square scaled to the size.
QImage DrawKeyIcon(int size)
{
    // The image is premultiplied ARGB filled with transparency, so everything outside the drawn
    // shapes stays see-through.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // All coordinates below are in a 32-unit square: size 16 scales them by 0.5 and size 64 by 2.
    painter.scale(size / 32.0, size / 32.0);

    painter.setPen(QPen(QColor(0x55, 0x55, 0x55), 1.0));
    painter.setBrush(QColor(0xC8, 0xC8, 0xC8));
    painter.drawRect(QRectF(2.5, 12.5, 8, 7));  // the plug
    painter.setBrush(QColor(0x60, 0x60, 0x60));
    painter.drawRect(QRectF(4, 14, 2, 1.5));
    painter.drawRect(QRectF(4, 16.5, 2, 1.5));

    QPainterPath body;
    body.addRoundedRect(QRectF(10.5, 7.5, 20, 17), 4, 4);
    // A vertical gradient spanning the body from its top edge to its bottom edge.
    QLinearGradient shade(10, 7, 10, 25);
    shade.setColorAt(0, QColor(0x3A, 0x7B, 0xD5));
    shade.setColorAt(1, QColor(0x1C, 0x4A, 0x8F));
    painter.setPen(QPen(QColor(0x12, 0x33, 0x66), 1.0));
    painter.setBrush(shade);
    painter.drawPath(body);

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xFF, 0xC8, 0x2E));
    painter.drawEllipse(QPointF(24.5, 16), 2.6, 2.6);  // the light
    painter.setBrush(QColor(255, 255, 255, 90));
    painter.drawRoundedRect(QRectF(13, 10, 8, 2.5), 1.2, 1.2);
    // Ends painting before the image is returned, since the painter still targets it.
    painter.end();
    return image;
}

namespace {

// Guards the shared string table for RegisterStrings and LoadString.
std::mutex g_stringsMutex;
std::map<unsigned, std::string>& Strings()
{
    static auto* const strings = new std::map<unsigned, std::string>;
    return *strings;
}

}  // namespace

QIcon LoadIcon(int resourceId)
{
    // Only IDR_MAINFRAME has an icon; any other id gets a null QIcon.
    if (resourceId != IDR_MAINFRAME)
        return QIcon();
    QIcon icon;
    // Five drawn sizes let Qt pick the closest pixmap instead of scaling a single one.
    for (int size : {16, 24, 32, 48, 64})
        icon.addPixmap(QPixmap::fromImage(DrawKeyIcon(size)));
    return icon;
}

void RegisterStrings(const std::vector<std::pair<unsigned, std::string>>& strings)
{
    std::lock_guard lock(g_stringsMutex);
    // A later registration of the same id overwrites the earlier text.
    for (const auto& [id, text] : strings)
        Strings()[id] = text;
}

std::string LoadString(unsigned id)
{
    std::lock_guard lock(g_stringsMutex);
    auto found = Strings().find(id);
    // An unregistered id gives an empty string, which callers can test for.
    return found == Strings().end() ? std::string() : found->second;
}

}  // namespace platform::ui
