#pragma once

#include <QImage>

class QPainter;

// The drawings of the toolbar buttons, 48 x 48 pixels, ink on a transparent ground.
namespace kavrel {

using ToolbarIconDrawing = void (*)(QPainter& painter);

// One button's drawing as an image.
QImage ToolbarIconImage(ToolbarIconDrawing draw);

void DrawNew(QPainter& p);
void DrawOpen(QPainter& p);
void DrawSave(QPainter& p);
void DrawPrint(QPainter& p);
void DrawExport(QPainter& p);
void DrawMergePrint(QPainter& p);
void DrawWebPage(QPainter& p);
void DrawManual(QPainter& p);
void DrawPaperSize(QPainter& p);
void DrawUnderlay(QPainter& p);
void DrawTextFrame(QPainter& p);
void DrawMergeFrame(QPainter& p);
void DrawShapeFrame(QPainter& p);
void DrawPictureFrame(QPainter& p);
void DrawAddressBook(QPainter& p);

} // namespace kavrel
