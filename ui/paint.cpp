// paint.cpp: the results area's drawing list drawn with a QPainter.
#include "paint.h"

#include <QColor>
#include <QFontMetrics>
#include <QPainter>

namespace {

// The size is passed along, so a null byte inside the text does not cut it short.
QString latin1(const std::string& text) { return QString::fromLatin1(text.data(), qsizetype(text.size())); }

}  // namespace

int mode_at(const std::vector<DrawOp>& ops, int x, int y, const QFontMetrics& font) {
    // Widths are measured on the same latin1() conversion that draw_ops paints, so hit areas match
    // the drawn text.
    return mode_at(
        ops, x, y, [&font](const std::string& text) { return font.horizontalAdvance(latin1(text)); }, font.height());
}

void draw_ops(QPainter& painter, const std::vector<DrawOp>& ops) {
    painter.save();
    // Opaque mode fills the background behind each text with the colour set next.
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(QColor::fromRgb(RGB_TEXT_BACK));
    // With an ascent of 12, a text at y 10 gets its baseline at 22.
    const int ascent = painter.fontMetrics().ascent();
    for (const DrawOp& op : ops) {
        if (op.kind == DrawOp::Text) {
            painter.setPen(QColor::fromRgb(op.rgb));
            // The point is the text's top-left corner; the painter wants the baseline.
            painter.drawText(op.x, op.y + ascent, latin1(op.text));
        } else if (op.x != op.x2 || op.y != op.y2) {
            // Width 0 makes a cosmetic pen, one pixel wide under any scaling.
            painter.setPen(QPen(QColor::fromRgb(RGB_BLACK), 0));
            int x2, y2;
            line_last_pixel(op, &x2, &y2);
            painter.drawLine(op.x, op.y, x2, y2);
        }
    }
    painter.restore();
}
