#include "TextFitCheck.h"

#include <QAbstractButton>
#include <QAbstractItemDelegate>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QListView>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QScreen>
#include <QSet>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTableView>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace textfit {

namespace {

// The texts a widget's painting draws, with their fonts and where they start. A style sheet may
// give a sub-control (a header section) a font of its own, and a view's style may cut an item's
// text short, which only shows in what is painted.
struct PaintedText {
    QString text;
    QFont font;
    QPointF at;  // in the widget's coordinates
};

class TextRecorder : public QPaintEngine {
public:
    TextRecorder() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override {
        if (state.state() & QPaintEngine::DirtyTransform) transform_ = state.transform();
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { drew = true; }
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override { drew = true; }
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override { drew = true; }
    void drawRects(const QRectF* rects, int count) override {
        for (int i = 0; i < count; ++i) frames.push_back(transform_.mapRect(rects[i]));
        drew = true;
    }
    void drawLines(const QLineF*, int) override { drew = true; }
    void drawEllipse(const QRectF&) override { drew = true; }
    void drawPath(const QPainterPath&) override { drew = true; }
    void drawPoints(const QPointF*, int) override { drew = true; }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override { drew = true; }
    void drawTextItem(const QPointF& at, const QTextItem& item) override {
        texts.push_back({item.text(), item.font(), transform_.map(at)});
        drew = true;
    }
    Type type() const override { return QPaintEngine::User; }

    std::vector<PaintedText> texts;
    std::vector<QRectF> frames;  // rectangles drawn, in the widget's coordinates
    bool drew = false;  // anything at all

private:
    QTransform transform_;
};

class RecordingDevice : public QPaintDevice {
public:
    explicit RecordingDevice(QSize size) : size_(size) {}
    QPaintEngine* paintEngine() const override { return &engine_; }
    const std::vector<PaintedText>& Texts() const { return engine_.texts; }
    const std::vector<QRectF>& Frames() const { return engine_.frames; }
    bool Drew() const { return engine_.drew; }

protected:
    int metric(PaintDeviceMetric m) const override {
        const QScreen* screen = QGuiApplication::primaryScreen();
        switch (m) {
        case PdmWidth: return size_.width();
        case PdmHeight: return size_.height();
        case PdmDpiX:
        case PdmPhysicalDpiX: return screen ? int(screen->logicalDotsPerInchX()) : 96;
        case PdmDpiY:
        case PdmPhysicalDpiY: return screen ? int(screen->logicalDotsPerInchY()) : 96;
        case PdmDepth: return 32;
        case PdmNumColors: return 0x7fffffff;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return QPaintDevice::metric(m);
        }
    }

private:
    QSize size_;
    mutable TextRecorder engine_;
};

// Where a painted text lies: its advance across, its font's ascent and descent down.
QRectF PaintedRect(const PaintedText& t) {
    const QFontMetricsF fm(t.font);
    QString shown = t.text;
    while (!shown.isEmpty() && shown.back().isSpace()) shown.chop(1);  // trailing blanks show nothing
    return QRectF(t.at.x(), t.at.y() - fm.ascent(), fm.horizontalAdvance(shown), fm.ascent() + fm.descent());
}

// Where a painted text's ink lies.
QRectF InkRect(const PaintedText& t) {
    return QFontMetricsF(t.font).tightBoundingRect(t.text).translated(t.at);
}

// The texts and the rectangles the widget's own painting (children left out) draws.
struct Drawing {
    std::vector<PaintedText> texts;
    std::vector<QRectF> frames;
};

Drawing Drawn(QWidget* w) {
    RecordingDevice device(w->size());
    w->render(&device, QPoint(), QRegion(), QWidget::RenderFlags());
    return {device.Texts(), device.Frames()};
}

std::vector<PaintedText> Painted(QWidget* w) { return Drawn(w).texts; }

// Whether the widget's own painting draws anything (a container may draw nothing).
bool PaintsItself(QWidget* w) {
    RecordingDevice device(w->size());
    w->render(&device, QPoint(), QRegion(), QWidget::RenderFlags());
    return device.Drew();
}

// The first font the widget's own painting draws a text with.
QFont PaintedFont(QWidget* w, const QFont& fallback) {
    const std::vector<PaintedText> texts = Painted(w);
    return texts.empty() ? fallback : texts.front().font;
}

QString Path(const QWidget* w, const QWidget* top) {
    QStringList parts;
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        QString part = QString::fromLatin1(p->metaObject()->className());
        if (!p->objectName().isEmpty() && p->objectName() != part) part += "#" + p->objectName();
        parts.prepend(part);
        if (p == top) break;
    }
    return parts.join(" > ");
}

// What the user sees of a button or item text: mnemonic marks removed.
QString Shown(QString text) {
    text.replace(QLatin1String("&&"), QString(QChar(0x1)));
    text.remove(QLatin1Char('&'));
    text.replace(QChar(0x1), QLatin1Char('&'));
    return text;
}

int Advance(const QFontMetrics& fm, const QString& text) {
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

// The part of the widget its ancestors leave on screen, in its own coordinates.
QRect VisibleRect(const QWidget* w) {
    QRect r = w->rect();
    for (const QWidget* p = w; p && !p->isWindow(); p = p->parentWidget()) {
        const QWidget* parent = p->parentWidget();
        if (!parent) break;
        r &= QRect(w->mapFrom(parent, QPoint(0, 0)), parent->size());
    }
    return r;
}

// Whether what the widget shows scrolls sideways with a scroll area: its viewport, or its header
// across. What lies beside it is then one scroll away, as what lies below it is.
bool ScrollsSideways(const QWidget* w) {
    const auto* area = qobject_cast<const QAbstractScrollArea*>(w->parentWidget());
    if (!area) return false;
    const auto* header = qobject_cast<const QHeaderView*>(w);
    if (area->viewport() != w && !(header && header->orientation() == Qt::Horizontal)) return false;
    return area->horizontalScrollBar()->maximum() > area->horizontalScrollBar()->minimum();
}

// What the widget's ancestors leave on screen, in its own coordinates. Past a viewport that
// scrolls sideways only heights bound it, but no text wider than what shows of that viewport can
// be brought into view whole.
struct Sight {
    QRect rect;
    int widest = std::numeric_limits<int>::max();
};

Sight Visible(const QWidget* w) {
    constexpr int kFar = 1 << 20;
    Sight sight{QRect(-kFar, -kFar, 2 * kFar, 2 * kFar)};
    bool across = true;
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        const QRect r(w->mapFrom(p, QPoint(0, 0)), p->size());
        if (across && ScrollsSideways(p)) {
            across = false;
            sight.widest = VisibleRect(p).width();
        }
        if (across) {
            sight.rect &= r;
        } else {
            sight.rect.setTop(std::max(sight.rect.top(), r.top()));
            sight.rect.setBottom(std::min(sight.rect.bottom(), r.bottom()));
        }
        if (p->isWindow()) break;
    }
    return sight;
}

// Whether the user sizes the widget's room: it lies in a dock or in a splitter's pane.
bool UserSized(const QWidget* w) {
    for (const QWidget* p = w; p && !p->isWindow(); p = p->parentWidget()) {
        if (qobject_cast<const QDockWidget*>(p) || qobject_cast<const QSplitter*>(p->parentWidget())) return true;
    }
    return false;
}

// The plain text of a tool tip.
QString TipText(const QString& tip) {
    return Qt::mightBeRichText(tip) ? QTextDocumentFragment::fromHtml(tip).toPlainText() : tip;
}

bool IsRich(const QLabel* label) {
    return label->textFormat() == Qt::RichText ||
           (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

// The room a label's text takes, margins included, as the label measures it for its size hint.
QSize LabelNeed(const QLabel* label) {
    if (IsRich(label)) return label->sizeHint();
    const QMargins m = label->contentsMargins();
    const int indent = std::max(0, label->indent());
    const int flags = int(label->alignment() & ~(Qt::AlignVCenter | Qt::AlignBottom)) | Qt::TextExpandTabs;
    const QRect text = label->fontMetrics().boundingRect(QRect(0, 0, 2000, 2000), flags, label->text());
    return text.size() + QSize(m.left() + m.right() + 2 * label->margin() + indent, m.top() + m.bottom() + 2 * label->margin());
}

// Where a label draws its text, in its own coordinates: its need placed by its alignment;
// word-wrapped labels fill their width.
QRect LabelTextRect(const QLabel* label) {
    if (label->wordWrap()) return label->rect();
    return QStyle::alignedRect(label->layoutDirection(), label->alignment(), LabelNeed(label), label->rect());
}

// The part of a picture that is not wholly transparent, in its own (device-independent) pixels.
QRect Opaque(const QPixmap& pixmap) {
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    QRect seen;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) > 0) seen |= QRect(x, y, 1, 1);
    }
    const qreal ratio = pixmap.devicePixelRatio();
    return QRect(QPoint(int(seen.left() / ratio), int(seen.top() / ratio)), seen.size() / ratio);
}

// What the user sees of a widget, in its parent's coordinates: a label's text or picture; a
// container that draws nothing itself, what its children show; anything else, the whole widget.
QRect Extent(QWidget* w) {
    auto* label = qobject_cast<QLabel*>(w);
    if (label && label->frameShape() == QFrame::NoFrame && !label->autoFillBackground()) {
        if (!label->text().isEmpty()) return LabelTextRect(label).translated(w->pos()) & w->geometry();
        const QPixmap pixmap = label->pixmap(Qt::ReturnByValue);
        if (!pixmap.isNull() && !label->hasScaledContents()) {
            const QRect drawn = QStyle::alignedRect(label->layoutDirection(), label->alignment(),
                                                    pixmap.size() / pixmap.devicePixelRatio(), label->contentsRect());
            return Opaque(pixmap).translated(drawn.topLeft() + w->pos()) & w->geometry();
        }
        if (pixmap.isNull() && !PaintsItself(w)) return QRect();  // an empty filler
    }
    if (label) return w->geometry();
    QRect shown;
    bool children = false;
    for (QObject* child : w->children()) {
        auto* cw = qobject_cast<QWidget*>(child);
        if (!cw || cw->isWindow() || !cw->isVisible()) continue;
        children = true;
        shown |= Extent(cw).translated(w->pos());
    }
    if (!children || PaintsItself(w)) return w->geometry();
    return shown & w->geometry();
}

// The line a line edit leaves for its text: its contents without text margins and the two pixels
// it keeps free on either side.
QRect LineEditRoom(QLineEdit* edit) {
    QStyleOptionFrame opt;
    opt.initFrom(edit);
    opt.rect = edit->rect();
    opt.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    if (edit->isReadOnly()) opt.state |= QStyle::State_ReadOnly;
    QRect room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, edit);
    room = room.marginsRemoved(edit->textMargins());
    const int horizontalMargin = 2;
    return room.adjusted(horizontalMargin, 0, -horizontalMargin, 0);
}

// What a line edit needs for a text shown unscrolled: the text and a cursor after it.
int LineEditNeed(QLineEdit* edit, const QString& text) {
    QStyleOption opt;
    opt.initFrom(edit);
    const int cursor = edit->style()->pixelMetric(QStyle::PM_TextCursorWidth, &opt, edit);
    return edit->fontMetrics().horizontalAdvance(text) + 1 + cursor;
}

// A spin box's text for a value, as QSpinBox and QDoubleSpinBox write it.
QString SpinText(const QAbstractSpinBox* box, const QString& number, bool atMinimum, const QString& prefix,
                 const QString& suffix) {
    if (atMinimum && !box->specialValueText().isEmpty()) return box->specialValueText();
    return prefix + number + suffix;
}

QStringList SpinTexts(const QAbstractSpinBox* box) {
    const QLocale locale = box->locale();
    auto grouped = [&](QString text, double value) {
        if (!box->isGroupSeparatorShown() && std::abs(value) >= 1000) text.remove(locale.groupSeparator());
        return text;
    };
    QStringList texts;
    if (const auto* spin = qobject_cast<const QSpinBox*>(box)) {
        for (int value : {spin->minimum(), spin->maximum()}) {
            QString number = spin->displayIntegerBase() == 10 ? grouped(locale.toString(value), value)
                                                              : QString::number(value, spin->displayIntegerBase());
            texts << SpinText(box, number, value == spin->minimum(), spin->prefix(), spin->suffix());
        }
    } else if (const auto* spin = qobject_cast<const QDoubleSpinBox*>(box)) {
        for (double value : {spin->minimum(), spin->maximum()}) {
            const QString number = grouped(locale.toString(value, 'f', spin->decimals()), value);
            texts << SpinText(box, number, value == spin->minimum(), spin->prefix(), spin->suffix());
        }
    }
    return texts;
}

class Walker {
public:
    Walker(QWidget* top, const Options& options) : top_(top), options_(options) {}

    void Walk(QWidget* w, bool mayElide = false) {
        if (!w->isVisible()) return;
        for (const QString& name : options_.skipClasses)
            if (w->inherits(name.toLatin1().constData())) return;
        for (const QString& name : options_.mayElide)
            if (w->inherits(name.toLatin1().constData()) || w->objectName() == name) mayElide = true;
        mayElide_ = mayElide;
        w->ensurePolished();
        if (auto* label = qobject_cast<QLabel*>(w)) {
            CheckLabel(label);
            KeepsDialogMargins(label);
        }
        else if (auto* button = qobject_cast<QAbstractButton*>(w)) CheckButton(button);
        else if (auto* box = qobject_cast<QComboBox*>(w)) CheckCombo(box);
        else if (auto* header = qobject_cast<QHeaderView*>(w)) CheckHeader(header);
        else if (auto* tabs = qobject_cast<QTabBar*>(w)) CheckTabs(tabs);
        else if (auto* view = qobject_cast<QAbstractItemView*>(w)) CheckItems(view);
        else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) CheckSpinBox(spin);
        else if (auto* edit = qobject_cast<QLineEdit*>(w)) CheckLineEdit(edit);
        if (auto* group = qobject_cast<QGroupBox*>(w)) CheckGroupTitle(group);
        if (IsField(w)) KeepsApartFromFields(w);
        CheckPaintedApart(w);
        for (QObject* child : w->children())
            if (auto* cw = qobject_cast<QWidget*>(child); cw && !cw->isWindow()) Walk(cw, mayElide);
    }

    std::vector<Finding> findings;

private:
    // A text of width need laid out in room with the alignment; reported when it leaves the
    // room or the part of the widget its ancestors leave visible (true when reported). Rooms
    // wholly out of sight are not looked at.
    bool Across(QWidget* w, const QString& text, int need, QRect room, Qt::Alignment align) {
        const Sight sight = Visible(w);
        const QRect& visible = sight.rect;
        if (visible.isEmpty() || room.bottom() < visible.top() || room.top() > visible.bottom()) return false;
        const QRect drawn = QStyle::alignedRect(w->layoutDirection(), align & Qt::AlignHorizontal_Mask,
                                                QSize(need, room.height()), room);
        const int left = std::max(room.left(), visible.left());
        const int right = std::min(room.right(), visible.right());
        if (drawn.left() >= left && drawn.right() <= right && drawn.width() <= sight.widest) return false;
        Report(w, text, need, std::min(std::max(0, right - left + 1), sight.widest), false);
        return true;
    }

    void Report(const QWidget* w, const QString& text, int need, int room, bool down) {
        Finding f;
        f.path = Path(w, top_);
        f.text = text;
        f.need = need;
        f.room = room;
        f.down = down;
        findings.push_back(f);
    }

    // Whether a text cut short is allowed here: the test allows it and the user sizes the room.
    bool ElideAllowed(const QWidget* w) const { return mayElide_ && UserSized(w); }

    void CheckLabel(QLabel* label) {
        if (label->text().isEmpty()) return;
        const QString text = IsRich(label) ? QTextDocumentFragment::fromHtml(label->text()).toPlainText() : label->text();
        // A line that starts with a blank stands out of its paragraph's edge.
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (int i = 1; i < lines.size(); ++i)
            if (lines[i].startsWith(QLatin1Char(' '))) Report(label, text + " (a line starts with a blank)", 0, 0, false);
        // A text cut on purpose keeps its whole self one hover away, and is cut only where that
        // is allowed.
        if (text.contains(QChar(0x2026))) {
            const QString whole = TipText(ToolTip(label));
            const QString start = text.left(text.indexOf(QChar(0x2026)));
            if (whole.size() <= text.size() || !whole.contains(start))
                Report(label, text + " (cut short, the whole text in no tool tip)", 0, 0, false);
            else if (!ElideAllowed(label))
                Report(label, text + " (cut short, the whole text only in its tool tip: " + whole + ")", 0, 0, false);
        }
        if (label->wordWrap()) {
            // Lines as wide as the label; no word may be wider, and all lines must fit its height.
            const int widestWord = label->minimumSizeHint().width();
            Across(label, text, std::max(widestWord, label->width()), label->rect(), Qt::AlignLeft);
            const int height = label->heightForWidth(label->width());
            if (height > label->height()) Report(label, text, height, label->height(), true);
            return;
        }
        const QSize need = LabelNeed(label);
        Across(label, text, need.width(), label->rect(), label->alignment());
        if (text.contains(QLatin1Char('\n')) && need.height() > label->height())
            Report(label, text, need.height(), label->height(), true);
        ClearOfNeighbours(label, text);
    }

    // A label's text (at where it is drawn, in the label) keeps clear of the widgets on show
    // beside it; one the label lies wholly on is its background.
    void ClearOfNeighbours(QLabel* label, const QString& text) {
        QWidget* parent = label->parentWidget();
        if (!parent) return;
        const QRect mine = LabelTextRect(label).translated(label->pos()) & label->geometry();
        for (QObject* child : parent->children()) {
            auto* other = qobject_cast<QWidget*>(child);
            if (!other || other == label || other->isWindow() || !other->isVisible()) continue;
            if (other->geometry().contains(label->geometry())) continue;
            const QRect g = Extent(other);
            if (g.isEmpty()) continue;
            if (g.bottom() < mine.top() || g.top() > mine.bottom()) continue;
            const int gap = g.left() > mine.right() ? g.left() - mine.right() - 1
                            : g.right() < mine.left() ? mine.left() - g.right() - 1
                                                      : -1;
            if (gap < kNeighbourGap)
                Report(label, text + QStringLiteral(" (%1 px from %2)").arg(gap).arg(Path(other, top_)), kNeighbourGap,
                       gap, false);
        }
    }

    // A box the user types in or chooses from (a line edit of its own, a spin box, a list box);
    // a read-only line edit is a read-out.
    static bool IsField(const QWidget* w) {
        if (qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w)) return true;
        const auto* edit = qobject_cast<const QLineEdit*>(w);
        return edit && !edit->isReadOnly() && !qobject_cast<const QAbstractSpinBox*>(w->parentWidget()) &&
               !qobject_cast<const QComboBox*>(w->parentWidget());
    }

    // Boxes side by side or one under another keep a gap between them: each shows where it
    // ends. Each pair is looked at once, from the one its parent made first.
    void KeepsApartFromFields(QWidget* w) {
        QWidget* parent = w->parentWidget();
        if (!parent) return;
        const QObjectList& siblings = parent->children();
        for (int i = siblings.indexOf(w) + 1; i < siblings.size(); ++i) {
            auto* other = qobject_cast<QWidget*>(siblings[i]);
            if (!other || other->isWindow() || !other->isVisible() || !IsField(other)) continue;
            const QRect a = w->geometry(), b = other->geometry();
            const int across = std::max(b.left() - a.right(), a.left() - b.right()) - 1;
            const int down = std::max(b.top() - a.bottom(), a.top() - b.bottom()) - 1;
            const int gap = std::max(across, down);
            if (gap < kNeighbourGap)
                Report(w, FieldText(w) + QStringLiteral(" (%1 px from %2)").arg(gap).arg(Path(other, top_)),
                       kNeighbourGap, gap, false);
        }
    }

    static QString FieldText(const QWidget* w) {
        if (const auto* edit = qobject_cast<const QLineEdit*>(w)) return edit->displayText();
        if (const auto* box = qobject_cast<const QComboBox*>(w)) return box->currentText();
        if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(w)) return spin->text();
        return QString();
    }

    // The tool tip the user sees over the widget: its own or the nearest ancestor's.
    static QString ToolTip(const QWidget* w) {
        for (; w; w = w->parentWidget())
            if (!w->toolTip().isEmpty()) return w->toolTip();
        return QString();
    }

    void CheckButton(QAbstractButton* button) {
        const QString text = Shown(button->text());
        if (text.isEmpty()) return;
        const QFontMetrics fm = button->fontMetrics();
        int need = Advance(fm, text);
        if (!button->icon().isNull()) need += button->iconSize().width() + 4;
        QStyleOptionButton opt;
        opt.initFrom(button);
        opt.text = button->text();
        opt.icon = button->icon();
        opt.iconSize = button->iconSize();
        QStyle* style = button->style();
        if (qobject_cast<QCheckBox*>(button)) {
            Across(button, text, need, style->subElementRect(QStyle::SE_CheckBoxContents, &opt, button), Qt::AlignLeft);
        } else if (qobject_cast<QRadioButton*>(button)) {
            Across(button, text, need, style->subElementRect(QStyle::SE_RadioButtonContents, &opt, button),
                   Qt::AlignLeft);
        } else if (auto* push = qobject_cast<QPushButton*>(button)) {
            if (push->isFlat()) opt.features |= QStyleOptionButton::Flat;
            if (push->menu()) opt.features |= QStyleOptionButton::HasMenu;
            if (push->isDefault()) opt.features |= QStyleOptionButton::DefaultButton;
            if (push->autoDefault()) opt.features |= QStyleOptionButton::AutoDefaultButton;
            QRect room = style->subElementRect(QStyle::SE_PushButtonContents, &opt, button);
            if (push->menu()) room.setRight(room.right() - style->pixelMetric(QStyle::PM_MenuButtonIndicator, &opt, button));
            Across(button, text, need, room, Qt::AlignHCenter);
        } else if (auto* tool = qobject_cast<QToolButton*>(button)) {
            if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly) return;
            const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, &opt, button);
            Across(button, text, need, button->rect().adjusted(margin, 0, -margin, 0), Qt::AlignHCenter);
        }
    }

    void CheckGroupTitle(QGroupBox* box) {
        const QString text = Shown(box->title());
        if (text.isEmpty()) return;
        QStyleOptionGroupBox opt;
        opt.initFrom(box);
        opt.text = box->title();
        opt.lineWidth = 1;
        opt.midLineWidth = 0;
        opt.textAlignment = box->alignment();
        opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        if (box->isCheckable()) opt.subControls |= QStyle::SC_GroupBoxCheckBox;
        if (box->isFlat()) opt.features |= QStyleOptionFrame::Flat;
        const QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, box);
        Across(box, text, Advance(box->fontMetrics(), text), label, Qt::AlignLeft);
    }

    void CheckCombo(QComboBox* box) {
        if (box->isEditable()) return;  // the user's own text, scrolled by its line edit
        QStyleOptionComboBox opt;
        opt.initFrom(box);
        opt.editable = false;
        opt.frame = box->hasFrame();
        opt.currentText = box->currentText();
        opt.subControls = QStyle::SC_All;
        // The label is drawn one pixel inside the edit field on each side.
        const QRect room =
            box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box).adjusted(1, 0, -1, 0);
        const QFontMetrics fm = box->fontMetrics();
        // Any item the user may pick is shown in the box; measured as the box measures its items
        // for its own size.
        for (int i = 0; i < box->count(); ++i) {
            const QString text = box->itemText(i);
            int need = fm.boundingRect(text).width();
            if (!box->itemIcon(i).isNull()) need += box->iconSize().width() + 4;
            Across(box, text, need, room, Qt::AlignLeft);
        }
    }

    void CheckTabs(QTabBar* bar) {
        for (int i = 0; i < bar->count(); ++i) {
            const QString text = Shown(bar->tabText(i));
            if (text.isEmpty() || !bar->isTabVisible(i)) continue;
            QStyleOptionTab opt;
            opt.initFrom(bar);
            opt.rect = bar->tabRect(i);
            opt.text = bar->tabText(i);
            opt.shape = bar->shape();
            opt.icon = bar->tabIcon(i);
            opt.iconSize = bar->iconSize();
            // A bar that elides keeps its texts to the style's text room; one that does not shows
            // each text centred on its tab, drawn over the tab's padding where it must.
            const QRect room = bar->elideMode() != Qt::ElideNone
                                   ? bar->style()->subElementRect(QStyle::SE_TabBarTabText, &opt, bar)
                                   : opt.rect;
            int need = Advance(bar->fontMetrics(), text);
            if (!opt.icon.isNull()) need += opt.iconSize.width() + 4;
            Across(bar, text, need, room, Qt::AlignHCenter);
        }
    }

    void CheckHeader(QHeaderView* header) {
        QAbstractItemModel* model = header->model();
        if (!model) return;
        const Qt::Orientation o = header->orientation();
        const int count = o == Qt::Horizontal ? model->columnCount(header->rootIndex()) : model->rowCount(header->rootIndex());
        QStyle* style = header->style();
        const int margin = style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        const QFont drawnFont = PaintedFont(header->viewport(), header->font());
        for (int logical = 0; logical < count; ++logical) {
            if (header->isSectionHidden(logical) || header->sectionSize(logical) <= 0) continue;
            const QString text = model->headerData(logical, o, Qt::DisplayRole).toString();
            if (text.isEmpty()) continue;
            const int pos = header->sectionViewportPosition(logical);
            const int size = header->sectionSize(logical);
            QStyleOptionHeader opt;
            opt.initFrom(header);
            opt.orientation = o;
            if (o == Qt::Horizontal) opt.state |= QStyle::State_Horizontal;
            opt.section = logical;
            opt.text = text;
            opt.rect = o == Qt::Horizontal ? QRect(pos, 0, size, header->height()) : QRect(0, pos, header->width(), size);
            const QVariant icon = model->headerData(logical, o, Qt::DecorationRole);
            int extra = 0;
            if (icon.isValid() && !icon.isNull())
                extra += style->pixelMetric(QStyle::PM_SmallIconSize, nullptr, header) + margin;
            if (header->isSortIndicatorShown() && header->sortIndicatorSection() == logical) {
                opt.sortIndicator = header->sortIndicatorOrder() == Qt::AscendingOrder ? QStyleOptionHeader::SortDown
                                                                                       : QStyleOptionHeader::SortUp;
            }
            const QVariant fontRole = model->headerData(logical, o, Qt::FontRole);
            const QFont font = fontRole.canConvert<QFont>() ? fontRole.value<QFont>() : drawnFont;
            // The text with the style's insets of the label in the section, and at least the
            // header's margin on either side, so that neighbouring sections never run together.
            const QRect label = style->subElementRect(QStyle::SE_HeaderLabel, &opt, header);
            const int insets = std::max(2 * margin, opt.rect.width() - label.width());
            const int need = Advance(QFontMetrics(font), text) + extra + insets;
            if (o == Qt::Horizontal)
                Across(header, text, need, opt.rect, Qt::AlignLeft);
            else if (need > header->width())
                Report(header, text, need, header->width(), false);
        }
    }

    // A line edit the user cannot type in shows the program's text (a status field): all of it,
    // unscrolled. The text is placed by its alignment only while it is narrower than the line
    // the edit leaves for it, a cursor's width included; otherwise the edit scrolls it. What the
    // user types is theirs to scroll, but the values the program may show there (its largest)
    // fit as well.
    void CheckLineEdit(QLineEdit* edit) {
        QStringList texts = AlsoShows(edit);
        if (edit->isReadOnly()) texts.prepend(edit->displayText());
        const QRect room = LineEditRoom(edit);
        for (const QString& text : texts)
            if (!text.isEmpty()) Across(edit, text, LineEditNeed(edit, text), room, edit->alignment());
    }

    QStringList AlsoShows(const QWidget* w) const {
        return options_.alsoShows ? options_.alsoShows(w) : QStringList();
    }

    // A spin box shows the value it holds and its smallest and largest whole, in its editor, and
    // its text starts a little in from its border.
    void CheckSpinBox(QAbstractSpinBox* box) {
        auto* edit = box->findChild<QLineEdit*>();
        if (!edit || !edit->isVisible()) return;
        QRect room = LineEditRoom(edit);
        // A style sheet may lay the buttons over the editor: what they cover is no room.
        if (box->buttonSymbols() != QAbstractSpinBox::NoButtons) {
            QStyleOptionSpinBox opt;
            opt.initFrom(box);
            opt.frame = box->hasFrame();
            opt.buttonSymbols = box->buttonSymbols();
            opt.subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField | QStyle::SC_SpinBoxUp |
                              QStyle::SC_SpinBoxDown;
            for (QStyle::SubControl button : {QStyle::SC_SpinBoxUp, QStyle::SC_SpinBoxDown}) {
                const QRect r = box->style()->subControlRect(QStyle::CC_SpinBox, &opt, button, box);
                if (r.isValid() && r.left() > 0) room.setRight(std::min(room.right(), edit->mapFrom(box, r.topLeft()).x() - 1));
            }
        }
        QStringList texts = QStringList{edit->displayText()} + SpinTexts(box) + AlsoShows(box);
        texts.removeDuplicates();
        for (const QString& text : texts) {
            if (!text.isEmpty() && Across(edit, text, LineEditNeed(edit, text), room, edit->alignment())) return;
        }
        if (edit->alignment() & (Qt::AlignRight | Qt::AlignHCenter)) return;
        const int inset = edit->mapTo(box, room.topLeft()).x();
        if (inset < kTextInset)
            Report(box, edit->displayText() + QStringLiteral(" (starts %1 px from the box's border)").arg(inset), kTextInset,
                   inset, false);
    }

    // The texts a widget paints by hand lie apart (an axis title from its tick labels). Qt's own
    // text widgets lay their texts out themselves and are measured above.
    void CheckPaintedApart(QWidget* w) {
        for (const char* laidOut : {"QLabel", "QOpenGLWidget", "QAbstractScrollArea", "QAbstractButton", "QLineEdit",
                                    "QAbstractSpinBox", "QComboBox", "QTabBar", "QGroupBox", "QMenuBar", "QMenu",
                                    "QAbstractSlider"})
            if (w->inherits(laidOut)) return;
        if (w->objectName() == QLatin1String("qt_scrollarea_viewport")) return;
        const Drawing drawing = Drawn(w);
        std::vector<PaintedText> texts;
        for (const PaintedText& t : drawing.texts)
            if (!t.text.trimmed().isEmpty()) texts.push_back(t);
        for (const PaintedText& t : texts) {
            // A text's ink lies on a rectangle (its background) or off it, never across its edge.
            const QRectF r = InkRect(t).adjusted(0.5, 0.5, -0.5, -0.5);
            for (const QRectF& frame : drawing.frames)
                if (r.intersects(frame) && !frame.contains(r))
                    Report(w, t.text + " (drawn across a frame's edge)", 0, 0, false);
        }
        for (size_t i = 0; i < texts.size(); ++i) {
            for (size_t j = i + 1; j < texts.size(); ++j) {
                // Half a pixel each side is rounding: texts set side by side, or one line under
                // another, touch and no more.
                const QRectF a = PaintedRect(texts[i]).adjusted(0.5, 0.5, -0.5, -0.5);
                const QRectF b = PaintedRect(texts[j]).adjusted(0.5, 0.5, -0.5, -0.5);
                if (a.intersects(b))
                    Report(w, texts[i].text + " / " + texts[j].text + " (drawn over each other)", 0, 0, false);
            }
        }
    }

    // A modal dialog's label (its message) keeps its texts, as drawn, a margin in from the
    // dialog's edges.
    void KeepsDialogMargins(QLabel* label) {
        QWidget* window = label->window();
        if (!qobject_cast<QDialog*>(window) || !window->isModal()) return;
        for (const PaintedText& t : Painted(label)) {
            const QString shown = t.text.trimmed();
            if (shown.isEmpty()) continue;
            QRectF r = PaintedRect(t).translated(label->mapTo(window, QPoint(0, 0)));
            const int blanks = t.text.indexOf(shown);  // leading blanks show nothing
            r.setLeft(r.left() + QFontMetricsF(t.font).horizontalAdvance(t.text.left(blanks)));
            const int left = int(std::floor(r.left())), right = window->width() - int(std::ceil(r.right()));
            const int margin = std::min(left, right);
            if (margin < kDialogMargin)
                Report(label, shown + QStringLiteral(" (%1 px from the dialog's edge)").arg(margin), kDialogMargin, margin,
                       false);
        }
    }

    // The options a view gives its delegate for an item, as the view makes them.
    static QStyleOptionViewItem ItemOption(QAbstractItemView* view) {
        QStyleOptionViewItem opt;
        opt.initFrom(view);
        opt.state &= ~(QStyle::State_MouseOver | QStyle::State_HasFocus);
        opt.font = view->font();
        const int icon = view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view);
        opt.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(icon, icon);
        opt.decorationPosition = QStyleOptionViewItem::Left;
        opt.decorationAlignment = Qt::AlignCenter;
        opt.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        if (auto* list = qobject_cast<QListView*>(view); list && list->viewMode() == QListView::IconMode) {
            opt.decorationPosition = QStyleOptionViewItem::Top;
            opt.displayAlignment = Qt::AlignCenter;
        }
        opt.textElideMode = view->textElideMode();
        opt.showDecorationSelected = view->style()->styleHint(QStyle::SH_ItemView_ShowDecorationSelected, nullptr, view);
        if (view->property("wordWrap").toBool()) opt.features = QStyleOptionViewItem::WrapText;
        opt.locale = view->locale();
        opt.widget = view;
        return opt;
    }

    // Every item of the view on show (in a tree, under expanded items only), measured by the
    // view's delegate in the item's room; a text laid out on more lines than one must fit down as
    // well. What the view draws is looked at too: an item its style drew cut short (an ellipsis
    // its text does not have) does not fit, whatever the measures say. Items with a widget of
    // their own are that widget's. An item whose whole text is in its tool tip is one hover away,
    // which excuses it only where cutting is allowed.
    void CheckItems(QAbstractItemView* view) {
        QAbstractItemModel* model = view->model();
        if (!model) return;
        QSet<QModelIndex> drawnCut;
        for (const PaintedText& painted : Painted(view->viewport())) {
            if (!painted.text.contains(QChar(0x2026))) continue;
            const QModelIndex index = view->indexAt(painted.at.toPoint() + QPoint(1, -1));
            if (index.isValid() && !index.data(Qt::DisplayRole).toString().contains(QChar(0x2026))) drawnCut.insert(index);
        }
        auto* tree = qobject_cast<QTreeView*>(view);
        const QStyleOptionViewItem base = ItemOption(view);
        std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
            for (int row = 0; row < model->rowCount(parent); ++row) {
                for (int column = 0; column < model->columnCount(parent); ++column) {
                    const QModelIndex index = model->index(row, column, parent);
                    CheckItem(view, base, index, drawnCut.contains(index));
                }
                const QModelIndex first = model->index(row, 0, parent);
                if (tree && tree->isExpanded(first) && !tree->isRowHidden(row, parent)) walk(first);
            }
        };
        walk(view->rootIndex());
    }

    void CheckItem(QAbstractItemView* view, const QStyleOptionViewItem& base, const QModelIndex& index, bool drawnCut) {
        const QString text = index.data(Qt::DisplayRole).toString();
        if (text.isEmpty() || view->indexWidget(index)) return;
        const QRect room = view->visualRect(index);
        if (room.isEmpty()) return;  // hidden
        if (ElideAllowed(view) && TipText(index.data(Qt::ToolTipRole).toString()).contains(text)) return;
        QAbstractItemDelegate* delegate = view->itemDelegate(index);
        QStyleOptionViewItem opt = base;
        opt.rect = room;
        const QSize need = delegate->sizeHint(opt, index);
        opt.rect = QRect(room.topLeft(), QSize(QWIDGETSIZE_MAX, room.height()));
        const QSize oneLine = delegate->sizeHint(opt, index);
        if (Across(view->viewport(), text, need.width(), room, Qt::AlignLeft)) return;
        const bool lines = text.contains(QLatin1Char('\n')) || need.height() > oneLine.height();
        if (lines && need.height() > room.height())
            Report(view->viewport(), text, need.height(), room.height(), true);
        else if (drawnCut)
            Report(view->viewport(), text + " (drawn cut short)", need.height(), room.height(), true);
    }

    QWidget* top_;
    Options options_;
    bool mayElide_ = false;  // of the widget being looked at
};

}  // namespace

QString Finding::Describe() const {
    return QStringLiteral("%1 \"%2\": needs %3 px %4, has %5")
        .arg(path, text)
        .arg(need)
        .arg(down ? QStringLiteral("down") : QStringLiteral("across"))
        .arg(room);
}

std::vector<Finding> Check(QWidget* top, const Options& options) {
    Walker walker(top, options);
    if (top) walker.Walk(top);
    return walker.findings;
}

QString Describe(const std::vector<Finding>& findings) {
    QStringList lines;
    for (const Finding& f : findings) lines << f.Describe();
    return lines.join(QLatin1Char('\n'));
}

}  // namespace textfit
