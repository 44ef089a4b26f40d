#pragma once
#include <QSize>
#include <QString>

class QColor;
class QLabel;
class QWidget;
class QAbstractButton;
class QHBoxLayout;
class QTextEdit;

// Style-sheet pieces several kit controls share.
namespace QKitStyle
{
// The thin image scroll bars: vertical rules, then horizontal rules (type selectors).
QString ScrollBarRules();
// The resource path of a kit image, as used inside url(...).
inline QString Img(const char* path) { return QStringLiteral(":/Lumo/Resources/") + QLatin1String(path); }
}

namespace QKitStyle
{
// A text shown as it stands, for tool tips and other places Qt reads as rich text when the text
// looks like markup (camera strings hold anything): escaped, white space and line breaks kept.
QString PlainTip(const QString& text);
// The label shows its text as it stands, never as markup.
QLabel* PlainLabel(QLabel* label);
// The icon of a message type (0 information, 1 error, 2 warning); empty for other types.
QString MessageIcon(int iconType);
// The widget's background filled with one colour by its palette.
void FillBackground(QWidget* w, const QColor& color);
// The kit's typeface at the given pixel size on the widget, over the widget's own font.
void SetKitFont(QWidget* w, int nPixelSize);
// A plain frame piece with its object name and one style rule that selects that name.
QWidget* MakePiece(const char* name, const QString& look);
// One-pixel frame edges: a side (1 wide, stretching down) and a bottom line (1 high, stretching across).
QWidget* MakeSideEdge(const char* name, const QString& look);
QWidget* MakeBottomLine(const char* name, const QString& look);
// A frame row of three pieces edge to edge: no margins, no spacing.
QHBoxLayout* MakeFrameRow(QWidget* left, QWidget* mid, QWidget* right);
// Shows or hides a message dialog's details area, with the button's new text and the dialog's size.
void SetDetailsShown(QWidget* dialog, QWidget* area, QAbstractButton* button, bool bShown,
                     const QString& buttonText, const QSize& size);
// Lays out the widget's layouts again, their needs from the innermost out and then their sizes
// from the window in, so that size hints and geometry hold what its texts need now (a window not
// yet shown does not lay itself out when a text changes).
void UpdateLayouts(QWidget* w);
// Fixes the widget's width at least, or at what its text needs (its size hint) if that is more.
void FixWidthAtLeast(QWidget* w, int least);
// Fixes a window at the size given, wider where its layout needs more width (its texts).
// Returns the size.
QSize FixSizeAtLeast(QWidget* w, const QSize& least);
// Fixes a message box at its usual size, grown as far as its text label needs to show the whole
// text: first wider, up to the width its layout prefers (each paragraph on one line) but at most
// two thirds of the screen's, then taller by what the wrapped text still lacks, up to the
// screen's height. Returns the size.
QSize FitMessageBox(QWidget* box, QLabel* text, const QSize& least);
// A message dialog's grey button strip: 42 high, rgb(244, 244, 244) painted by the palette.
QWidget* MakeButtonStrip();
// A message dialog's details area: grey text filling what room there is, hidden until asked for.
QTextEdit* MakeDetailsArea();
// Deletes what p points to and clears it.
template <typename T>
void DeleteAndClear(T*& p)
{
    delete p;
    p = nullptr;
}
}
