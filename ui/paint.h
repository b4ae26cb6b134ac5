// paint.h: the Qt painter of the results area's drawing list (results.h).
#pragma once

#include <vector>

#include "results.h"

class QFontMetrics;
class QPainter;

// The spending mode whose line of `ops` covers the point (x, y), each text
// measured in `font` (the painter's font); -1 when none does.
int mode_at(const std::vector<DrawOp>& ops, int x, int y, const QFontMetrics& font);

// Draws the list as results.h says, in the painter's font.
void draw_ops(QPainter& painter, const std::vector<DrawOp>& ops);
