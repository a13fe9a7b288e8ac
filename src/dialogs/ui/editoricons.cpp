#include "dialogs/ui/editoricons.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

#include <functional>

namespace kavrel {

namespace {

constexpr int kIconSize = 24;

QIcon Drawn(const std::function<void(QPainter&)>& draw)
{
    QPixmap pixmap(kIconSize, kIconSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 2));
    draw(p);
    p.end();
    return QIcon(pixmap);
}

QIcon Letter(const QString& letter, bool bold, bool italic, bool underline)
{
    return Drawn([&](QPainter& p) {
        QFont font(QStringLiteral("Serif"));
        font.setPixelSize(18);
        font.setBold(bold);
        font.setItalic(italic);
        font.setUnderline(underline);
        p.setFont(font);
        p.drawText(QRect(0, 0, kIconSize, kIconSize), Qt::AlignCenter, letter);
    });
}

// Four text lines of alternating length, placed by align (0 left, 1 centre, 2 right).
QIcon Lines(int align)
{
    return Drawn([align](QPainter& p) {
        const int lengths[] = {18, 12, 18, 10};
        for (int k = 0; k < 4; ++k) {
            const int len = lengths[k];
            const int x = align == 0 ? 3 : align == 1 ? (kIconSize - len) / 2 : kIconSize - 3 - len;
            const int y = 5 + k * 5;
            p.drawLine(x, y, x + len, y);
        }
    });
}

} // namespace

QIcon BoldIcon() { return Letter(QStringLiteral("B"), true, false, false); }
QIcon ItalicIcon() { return Letter(QStringLiteral("I"), false, true, false); }
QIcon UnderlineIcon() { return Letter(QStringLiteral("U"), false, false, true); }

QIcon LayoutIcon(int code)
{
    switch (code) {
    case 0:
    case 1:
    case 2:
        return Lines(code);
    case 5:
        return Drawn([](QPainter& p) {
            // Columns read from the right: the first one full, the next shorter.
            const int lengths[] = {18, 12, 18, 10};
            for (int k = 0; k < 4; ++k) {
                const int x = kIconSize - 5 - k * 5;
                p.drawLine(x, 3, x, 3 + lengths[k]);
            }
        });
    case 6:
        return Drawn([](QPainter& p) {
            // Three columns beside the numeral 三 (three bars, the middle one shortest).
            for (int k = 0; k < 3; ++k) {
                const int x = kIconSize - 4 - k * 5;
                p.drawLine(x, 3, x, 21);
            }
            p.drawLine(3, 5, 10, 5);
            p.drawLine(4, 11, 9, 11);
            p.drawLine(2, 18, 11, 18);
        });
    case 7:
        return Drawn([](QPainter& p) {
            // Bars of the postal barcode: long, upper, lower and short ones.
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            const int tops[] = {4, 4, 10, 10, 4, 10, 4, 4};
            const int bottoms[] = {20, 14, 20, 14, 20, 14, 14, 20};
            for (int k = 0; k < 8; ++k)
                p.drawRect(QRectF(2 + k * 2.75, tops[k], 1.5, bottoms[k] - tops[k]));
        });
    case 8:
        return Drawn([](QPainter& p) {
            // Joint names: a full line, a given name under the given name, honorifics in one line.
            p.drawLine(2, 7, 15, 7);
            p.drawLine(9, 15, 15, 15);
            p.drawLine(19, 7, 21, 7);
            p.drawLine(19, 15, 21, 15);
        });
    case 9:
        return Drawn([](QPainter& p) {
            // The same in columns from the right, honorifics on one bottom.
            p.drawLine(16, 2, 16, 15);
            p.drawLine(8, 9, 8, 15);
            p.drawLine(16, 19, 16, 21);
            p.drawLine(8, 19, 8, 21);
        });
    case 3:
        return Drawn([](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            for (int row = 0; row < 4; ++row)
                for (int col = 0; col < 4; ++col)
                    p.drawEllipse(QPointF(4.5 + col * 5, 4.5 + row * 5), 1.5, 1.5);
        });
    default:
        // The postal mark: a bar over a cross bar over a stem.
        return Drawn([](QPainter& p) {
            p.drawLine(5, 5, 19, 5);
            p.drawLine(5, 11, 19, 11);
            p.drawLine(12, 11, 12, 21);
        });
    }
}

} // namespace kavrel
