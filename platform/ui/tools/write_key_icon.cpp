// write_key_icon: writes the programs' key icon, the drawing the windows show, as PNG
// files of the sizes asked for (the package's icons in the desktop menu):
//   write_key_icon SIZE FILE [SIZE FILE]...
// It draws on an image alone: no display, no Qt platform and no runtime folder is
// needed. A file is replaced whole or not at all; its folder is made when missing.
#include <platform/ui/Resources.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>

#include <charconv>
#include <cstdio>
#include <optional>
#include <string_view>

namespace {

constexpr int kLargestSize = 1024;

std::optional<int> ParseSize(std::string_view text)
{
    int size = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
    if (error != std::errc() || end != text.data() + text.size() || size < 1 || size > kLargestSize)
        return std::nullopt;
    return size;
}

bool WritePng(const QImage& image, const QString& path)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && file.commit();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc % 2 == 0) {
        std::fprintf(stderr, "Usage: write_key_icon SIZE FILE [SIZE FILE]...\n");
        return 2;
    }
    for (int i = 1; i < argc; i += 2) {
        if (!ParseSize(argv[i])) {
            std::fprintf(stderr, "write_key_icon: '%s' is no size from 1 to %d pixels\n", argv[i], kLargestSize);
            return 2;
        }
    }
    for (int i = 1; i < argc; i += 2) {
        const int size = *ParseSize(argv[i]);
        const QString path = QString::fromLocal8Bit(argv[i + 1]);
        if (!WritePng(platform::ui::DrawKeyIcon(size), path)) {
            std::fprintf(stderr, "write_key_icon: cannot write %s\n", argv[i + 1]);
            return 1;
        }
    }
    return 0;
}
