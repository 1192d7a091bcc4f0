// Template fonts, with an installed CJK face standing in for a face that is missing,
// and the dialog base units measured from a font.
#include <platform/ui/Fonts.h>

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>

#include <cmath>

namespace platform::ui {
namespace {

// Faces known to cover Simplified Chinese, the preferred first.
const char* const kCjkFaces[] = {"WenQuanYi Micro Hei", "WenQuanYi Zen Hei", "Noto Sans CJK SC",   "Noto Sans SC",
                                 "Source Han Sans SC",  "AR PL UMing CN",    "Droid Sans Fallback"};

}  // namespace

std::string InstalledCjkFamily()
{
    const QStringList installed = QFontDatabase::families();
    for (const char* face : kCjkFaces)
        if (installed.contains(QString::fromUtf8(face), Qt::CaseInsensitive))
            return face;
    const QStringList chinese = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    return chinese.isEmpty() ? std::string() : chinese.constFirst().toStdString();
}

QFont ResolveFont(const std::string& faceName, int pointSize)
{
    QStringList families;
    QString named = QString::fromStdString(faceName);
    if (!named.isEmpty() && QFontDatabase::families().contains(named, Qt::CaseInsensitive))
        families << named;
    std::string cjk = InstalledCjkFamily();
    if (!cjk.empty())
        families << QString::fromStdString(cjk);
    QFont font;
    if (!families.isEmpty())
        font.setFamilies(families);
    font.setPointSize(pointSize > 0 ? pointSize : 9);
    return font;
}

DialogBaseUnits BaseUnitsOf(const QFont& font)
{
    // The platform's average width: the width of the 52 Latin letters over 26, halved and rounded.
    QFontMetrics metrics(font);
    int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    DialogBaseUnits base;
    base.x = (letters / 26 + 1) / 2;
    base.y = metrics.height();
    if (base.x <= 0)
        base.x = 1;
    if (base.y <= 0)
        base.y = 1;
    return base;
}

namespace {

// a * b / c rounded to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c)
{
    long long product = static_cast<long long>(a) * b;
    long long half = c / 2;
    long long result = product >= 0 ? (product + half) / c : (product - half) / c;
    return static_cast<int>(result);
}

}  // namespace

PixelRect DialogUnitsToPixels(int x, int y, int cx, int cy, DialogBaseUnits base)
{
    // The edges are converted, as the platform maps a rectangle, so neighbours stay flush.
    int left = MulDiv(x, base.x, 4);
    int top = MulDiv(y, base.y, 8);
    int right = MulDiv(x + cx, base.x, 4);
    int bottom = MulDiv(y + cy, base.y, 8);
    return {left, top, right - left, bottom - top};
}

}  // namespace platform::ui
