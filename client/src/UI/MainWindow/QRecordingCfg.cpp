/*
 * The recording and continuous-capture settings page: it builds its controls, lays them out in one
 * ten-column grid with two nested grids for the capture rules, wires them up, and fills them from
 * QLocalCfg. The constructor runs InitCtrl, InitLayout and InitSignals in that order, then
 * Initialize, so the stored values are loaded while the slots are already connected. The save-mode
 * and capture-mode radio buttons drive a chain of show/hide helpers that decides which rows are
 * visible. ForEachArrangement steps the page through those arrangements so that AlignLabelColumns
 * and LargestSizeNeeded can size it for all of them. Settings are written back only by
 * SaveCfgInfo.
 */
#include "QRecordingCfg.h"
#include "QKitStyle.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegExpValidator>
#include <QVBoxLayout>

#include <algorithm>
#include <new>

#include "QCheckBoxEx.h"
#include "QComboBoxEx.h"
#include "QFolderSelectWidget.h"
#include "QFunction.h"
#include "QIntegerParamSetCtrl.h"
#include "QLineEditEx.h"
#include "QLocalCfg.h"
#include "QRadioButtonEx.h"
#include "QSpinBoxEx.h"

namespace {
// Indices into kLooks. MakeLabel uses the value directly as an array index, so any new look needs
// its style string at the same position in kLooks.
enum Look { kDark = 0, kGrey = 1, kBoldGrey = 2 };
// Label, box, unit and what follows the unit.
constexpr int kRuleColumns = 4;
// The page's columns left of the saving path: its label's, and the indented labels' of the rows.
constexpr int kLabelColumns = 3;
const char* const kLooks[] = {"QLabel{color:#333333;font-size:13px;font-family:Segoe UI;}",
                              "QLabel{color:#666666;font-size:13px;font-family:Segoe UI;}",
                              "QLabel{color:#666666;font-weight:bold;font-size:13px;font-family:Segoe UI;}"};

// A sunken horizontal rule. It expands sideways but has a fixed height, so it fills the grid
// columns it spans without making its row taller.
QFrame* MakeSeparator(QWidget* parent) {
    auto* f = new QFrame(parent);
    f->setFrameShape(QFrame::HLine);
    f->setFrameShadow(QFrame::Sunken);
    f->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return f;
}

// Item data 1, 2 and 3 are what SaveCfgInfo stores as a time unit and what Initialize selects by.
// The texts are translated in the QRecordingCfg context, the same one tr() uses inside the class.
void AddUnits(QComboBoxEx* combo) {
    combo->addItem(QCoreApplication::translate("QRecordingCfg", "Second(s)"), 1);
    combo->addItem(QCoreApplication::translate("QRecordingCfg", "Minute(s)"), 2);
    combo->addItem(QCoreApplication::translate("QRecordingCfg", "Hour(s)"), 3);
}

// Item data 0, 1 and 2 are the keys that PresetValue turns into quality 40, 70 and 100.
void AddPresets(QComboBoxEx* combo) {
    combo->addItem(QCoreApplication::translate("QRecordingCfg", "Normal"), 0);
    combo->addItem(QCoreApplication::translate("QRecordingCfg", "Better"), 1);
    combo->addItem(QCoreApplication::translate("QRecordingCfg", "Best"), 2);
}

// A label as a name in a log line: without the colon it ends with (a full-width one in Chinese).
QString Bare(const QString& text) {
    // Example: "Prefix:  " trims to "Prefix:", the loop chops it to "Prefix", and the final trim
    // removes any space that stood before the colon. Repeated colons are all removed.
    QString name = text.trimmed();
    while (name.endsWith(QLatin1Char(':')) || name.endsWith(QChar(0xFF1A))) name.chop(1);
    return name.trimmed();
}

// A box as its row reads: the text before it, an ellipsis for the box, the text after it.
QString InRow(const QString& before, const QString& after) {
    // Example: "Capture Every" and "Frame(s)" give "Capture Every … Frame(s)". Padded labels such
    // as " Frame(s)" lose their spaces in Bare.
    return QStringLiteral("%1 \u2026 %2").arg(Bare(before), Bare(after));
}

void ShowAll(std::initializer_list<QWidget*> widgets, bool bVisible) {
    for (QWidget* w : widgets) w->setVisible(bVisible);
}
void EnableAll(std::initializer_list<QWidget*> widgets, bool bEnable) {
    for (QWidget* w : widgets) w->setEnabled(bEnable);
}
}  // namespace

QRecordingCfg::QRecordingCfg(QWidget* parent, int nLanguage) : QWidget(parent), m_nLanguage(nLanguage) {
    // A failed build is reported by throwing, so a caller never gets a half-built page.
    if (!InitWidget()) throw std::bad_alloc();
}

QRecordingCfg::~QRecordingCfg() { Release(); }

bool QRecordingCfg::InitWidget() {
    // The short-circuit order matters: the layout places the controls, and the signals need both.
    // In the shown code only InitSignals can fail, when a connect fails.
    if (!InitCtrl() || !InitLayout() || !InitSignals()) {
        Release();
        return false;
    }
    Initialize();
    return true;
}

// nLook must be 0, 1 or 2 (a Look value), because it indexes kLooks without a check.
QLabel* QRecordingCfg::MakeLabel(const QString& text, int nLook) {
    auto* l = new QLabel(text, this);
    l->setStyleSheet(kLooks[nLook]);
    return l;
}

// Height 26 matches the folder field and every spin box, so mixed rows line up.
QComboBoxEx* QRecordingCfg::MakeCombo() {
    auto* c = new QComboBoxEx(this, COMBOBOX_STYLE_GREY);
    c->setFixedHeight(26);
    return c;
}

bool QRecordingCfg::InitCtrl() {
    m_pPathLabel = MakeLabel(tr("Saving Path:"), kDark);
    m_pFolder = new QFolderSelectWidget(this);
    m_pFolder->setFixedHeight(26);
    m_pSeparator1 = MakeSeparator(this);
    m_pRadioRecord = new QRadioButtonEx(this, QRADIO_STYLE_GREY_BOLD);
    m_pRadioRecord->setText(tr("Recording"));
    m_pRadioCapture = new QRadioButtonEx(this, QRADIO_STYLE_GREY_BOLD);
    m_pRadioCapture->setText(tr("Continuous Capturing"));
    m_pVideoFormatLabel = MakeLabel(tr("Video Format:"), kDark);
    m_pVideoFormat = MakeCombo();
    // The only video format. Data 2 is what is stored and what Initialize selects by.
    m_pVideoFormat->addItem("RAW", 2);
    m_pVideoQualityLabel = MakeLabel(tr("Video Quality:"), kDark);
    m_pVideoQualityCombo = MakeCombo();
    AddPresets(m_pVideoQualityCombo);
    m_pVideoQuality = new QIntegerParamSetCtrl(this);
    m_pPlaybackLabel = MakeLabel(tr("Playback Speed:"), kDark);
    m_pRadioOriginal = new QRadioButtonEx(this, QRADIO_STYLE_GREY);
    m_pRadioOriginal->setText(tr("Original Frame Rate"));
    m_pRadioCustom = new QRadioButtonEx(this, QRADIO_STYLE_GREY);
    m_pRadioCustom->setText(tr("Custom"));
    m_pFpsSpin = new QSpinBoxEx(this);
    m_pFpsSpin->setMinimum(1);
    m_pFpsLabel = MakeLabel(tr("fps"), kGrey);
    m_pImgFormatLabel = MakeLabel(tr("Picture Format:"), kDark);
    m_pImgFormat = MakeCombo();
    // The item data does not follow list order (BMP 0, RAW 2, JPG 1). The page shows the image
    // quality row only for data 1, so only JPG shows it.
    m_pImgFormat->addItem("BMP", 0);
    m_pImgFormat->addItem("RAW", 2);
    m_pImgFormat->addItem("JPG", 1);
    m_pImgQualityLabel = MakeLabel(tr("Image Quality:"), kDark);
    m_pImgQualityCombo = MakeCombo();
    AddPresets(m_pImgQualityCombo);
    m_pImgQuality = new QIntegerParamSetCtrl(this);
    // Both quality controls share the node name, step 1 and range 1..100, which is also the range
    // Couple accepts.
    for (QIntegerParamSetCtrl* q : {m_pVideoQuality, m_pImgQuality}) {
        q->SetNodeName("Quality");
        q->SetInc(1);
        q->SetRange(1, 100);
    }
    m_pNamingLabel = MakeLabel(tr("File Naming Rule:"), kDark);
    m_pPrefixLabel = MakeLabel(tr("Prefix:"), kGrey);
    m_pPrefix = new QLineEdit("Image_", this);
    QKitStyle::SetKitFont(m_pPrefix, 13);  // the page's other controls' size
    m_pPrefix->setValidator(new QRegExpValidator(
        QRegExp(QString::fromUtf8("^[\u4e00-\u9fa5\\wa-zA-Z0-9_s]*$ "), Qt::CaseSensitive, QRegExp::RegExp), m_pPrefix));
    m_pNamingFormatLabel = MakeLabel(tr("Format:"), kGrey);
    m_pNaming = MakeCombo();
    m_pNaming->addItem(tr("Date and Time"), 0);
    m_pNaming->addItem(tr("Increasing No."), 1);
    m_pCaptureModeLabel = MakeLabel(tr("Capturing Mode"), kBoldGrey);
    m_pSeparator2 = MakeSeparator(this);
    m_pRadioByFrame = new QRadioButtonEx(this, QRADIO_STYLE_DARK);
    m_pRadioByFrame->setText(tr("Capture by Frame"));
    m_pFrameEveryLabel = MakeLabel(tr("Capture Every"), kGrey);
    // The ranges bound what SaveCfgInfo can store: 1..10000 frames between captures, a stop after
    // 1..100000 frames, and 1..60 of a unit for both time boxes.
    m_pFrameSpan = new QSpinBoxEx(this);
    m_pFrameSpan->setRange(1, 10000);
    m_pFrameUnit = MakeLabel(tr("Frame(s)"), kGrey);
    m_pFrameStop = new QCheckBoxEx(this);
    m_pFrameStop->setText(tr("Stop Capturing after"));
    m_pFrameStopSpin = new QSpinBoxEx(this);
    m_pFrameStopSpin->setRange(1, 100000);
    m_pFrameStopUnit = MakeLabel(tr(" Frame(s)"), kGrey);
    m_pRadioByTime = new QRadioButtonEx(this, QRADIO_STYLE_DARK);
    m_pRadioByTime->setText(tr("Capture by Time"));
    m_pTimeEveryLabel = MakeLabel(tr("Capture Every"), kGrey);
    m_pTimeSpan = new QSpinBoxEx(this);
    m_pTimeSpan->setRange(1, 60);
    m_pTimeSpanUnit = MakeCombo();
    AddUnits(m_pTimeSpanUnit);
    m_pTimeSpanTail = MakeLabel(" ", kGrey);
    m_pTimeStop = new QCheckBoxEx(this);
    m_pTimeStop->setText(tr("Stop Capturing after"));
    m_pTimeStopSpin = new QSpinBoxEx(this);
    m_pTimeStopSpin->setRange(1, 60);
    m_pTimeStopUnit = MakeCombo();
    AddUnits(m_pTimeStopUnit);
    m_pTimeStopTail = MakeLabel("  ", kGrey);
    for (QSpinBoxEx* s : {m_pFpsSpin, m_pFrameSpan, m_pFrameStopSpin, m_pTimeSpan, m_pTimeStopSpin}) s->setFixedHeight(26);
    // This must run after every label and unit combo exists, since it reads their texts.
    NameValueBoxes();

    // The button ids are what the buttonClicked(int) slots receive and what SaveCfgInfo stores
    // through checkedId(). checkedId() is -1 while no button of a group is checked.
    m_pSaveModeGroup = new QButtonGroup(this);
    m_pSaveModeGroup->addButton(m_pRadioRecord, 0);
    m_pSaveModeGroup->addButton(m_pRadioCapture, 1);
    m_pPlaybackGroup = new QButtonGroup(this);
    m_pPlaybackGroup->addButton(m_pRadioOriginal, 0);
    m_pPlaybackGroup->addButton(m_pRadioCustom, 1);
    m_pCaptureModeGroup = new QButtonGroup(this);
    m_pCaptureModeGroup->addButton(m_pRadioByFrame, 0);
    m_pCaptureModeGroup->addButton(m_pRadioByTime, 1);
    return true;
}

bool QRecordingCfg::InitLayout() {
    // Column 0 holds the radio buttons, columns 1-2 the indented labels, and columns 3-9 the
    // controls. The path label spans 0-2, which is why kLabelColumns is 3.
    m_pGrid = new QGridLayout();
    m_pGrid->setSpacing(15);
    QGridLayout* g = m_pGrid;
    g->addWidget(m_pPathLabel, 0, 0, 1, 3);
    g->addWidget(m_pFolder, 0, 3, 1, 7);
    g->addWidget(m_pSeparator1, 1, 0, 1, 10);
    g->addWidget(m_pRadioRecord, 2, 0, 1, 3);
    g->addWidget(m_pVideoFormatLabel, 3, 1, 1, 2);
    g->addWidget(m_pVideoFormat, 3, 3, 1, 1);
    g->addWidget(m_pVideoQualityLabel, 4, 1, 1, 2);
    g->addWidget(m_pVideoQualityCombo, 4, 3, 1, 1);
    g->addWidget(m_pVideoQuality, 4, 4, 1, 4);
    g->addWidget(m_pPlaybackLabel, 5, 1, 1, 2);
    g->addWidget(m_pRadioOriginal, 5, 3, 1, 1);
    g->addWidget(m_pRadioCustom, 6, 3, 1, 1);
    g->addWidget(m_pFpsSpin, 6, 4, 1, 1);
    g->addWidget(m_pFpsLabel, 6, 5, 1, 1);
    g->addWidget(m_pRadioCapture, 7, 0, 1, 3);
    g->addWidget(m_pImgFormatLabel, 8, 1, 1, 2);
    g->addWidget(m_pImgFormat, 8, 3, 1, 2);
    g->addWidget(m_pImgQualityLabel, 9, 1, 1, 2);
    g->addWidget(m_pImgQualityCombo, 9, 3, 1, 2);
    g->addWidget(m_pImgQuality, 9, 5, 1, 4);
    g->addWidget(m_pNamingLabel, 10, 1, 1, 2);
    g->addWidget(m_pPrefixLabel, 10, 3, 1, 1);
    g->addWidget(m_pPrefix, 10, 4, 1, 2);
    g->addWidget(m_pNamingFormatLabel, 10, 6, 1, 1);
    g->addWidget(m_pNaming, 10, 7, 1, 2);
    g->addWidget(m_pCaptureModeLabel, 11, 1, 1, 2);
    g->addWidget(m_pSeparator2, 11, 3, 1, 6);
    g->addWidget(m_pRadioByFrame, 12, 1, 1, 3);
    // Each capture radio has its rule grid in the row below it (rows 13 and 16).
    g->addWidget(m_pRadioByTime, 15, 1, 1, 3);
    // Each rule's rows lie in a grid of their own under its radio button, so that what they hold
    // sizes no column of the rows above; the two grids share their column widths.
    m_pFrameRules = new QGridLayout;
    m_pTimeRules = new QGridLayout;
    for (QGridLayout* rules : {m_pFrameRules, m_pTimeRules}) {
        rules->setSpacing(15);
        rules->setColumnStretch(kRuleColumns, 1);  // what is left over lies after the rows
    }
    m_pFrameRules->addWidget(m_pFrameEveryLabel, 0, 0);
    m_pFrameRules->addWidget(m_pFrameSpan, 0, 1);
    m_pFrameRules->addWidget(m_pFrameUnit, 0, 2);
    m_pFrameRules->addWidget(m_pFrameStop, 1, 0);
    m_pFrameRules->addWidget(m_pFrameStopSpin, 1, 1);
    m_pFrameRules->addWidget(m_pFrameStopUnit, 1, 2);
    m_pTimeRules->addWidget(m_pTimeEveryLabel, 0, 0);
    m_pTimeRules->addWidget(m_pTimeSpan, 0, 1);
    m_pTimeRules->addWidget(m_pTimeSpanUnit, 0, 2);
    m_pTimeRules->addWidget(m_pTimeSpanTail, 0, 3);
    m_pTimeRules->addWidget(m_pTimeStop, 1, 0);
    m_pTimeRules->addWidget(m_pTimeStopSpin, 1, 1);
    m_pTimeRules->addWidget(m_pTimeStopUnit, 1, 2);
    m_pTimeRules->addWidget(m_pTimeStopTail, 1, 3);
    // The nested grids start at column 2 and span to column 9, so the rule rows sit indented under
    // their radio buttons.
    g->addLayout(m_pFrameRules, 13, 2, 1, 8);
    g->addLayout(m_pTimeRules, 16, 2, 1, 8);
    // This must come after every rule widget has been added, because it measures the items that
    // sit in the grid cells.
    AlignRuleColumns();
    // Constructing with this makes the box the page's layout. The stretch below the grid keeps the
    // rows packed at the top.
    m_pLayout = new QVBoxLayout(this);
    m_pLayout->addLayout(m_pGrid);
    m_pLayout->addStretch();
    return true;
}

bool QRecordingCfg::InitSignals() {
    // The SIGNAL/SLOT string connects return false when a name does not match. The && chain then
    // stops at the first failure, leaves the later connections unmade, and InitWidget fails.
    return connect(m_pSaveModeGroup, SIGNAL(buttonClicked(int)), this, SLOT(OnRadioSaveMode(int))) &&
           connect(m_pVideoFormat, SIGNAL(currentIndexChanged(int)), this, SLOT(OnVideoFormatChanged(int))) &&
           connect(m_pPlaybackGroup, SIGNAL(buttonClicked(int)), this, SLOT(OnRadioRecordMode(int))) &&
           connect(m_pVideoQualityCombo, SIGNAL(currentIndexChanged(int)), this, SLOT(OnVideoQualityChanged(int))) &&
           connect(m_pVideoQuality, SIGNAL(SigValueChanged(QString, qlonglong)), this,
                   SLOT(OnVideoQualityCtrlChanged(QString, qlonglong))) &&
           connect(m_pImgFormat, SIGNAL(currentIndexChanged(int)), this, SLOT(OnImgFormatChanged(int))) &&
           connect(m_pImgQualityCombo, SIGNAL(currentIndexChanged(int)), this, SLOT(OnImgQualityChanged(int))) &&
           connect(m_pImgQuality, SIGNAL(SigValueChanged(QString, qlonglong)), this,
                   SLOT(OnImgQualityCtrlChanged(QString, qlonglong))) &&
           connect(m_pCaptureModeGroup, SIGNAL(buttonClicked(int)), this, SLOT(OnRadioSavePicMode(int))) &&
           connect(m_pFrameStop, SIGNAL(stateChanged(int)), this, SLOT(OnCheckFixedFrames(int))) &&
           connect(m_pTimeStop, SIGNAL(stateChanged(int)), this, SLOT(OnCheckFixedTime(int))) &&
           connect(m_pTimeSpanUnit, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                   [this] { NameValueBoxes(); }) &&
           connect(m_pTimeStopUnit, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                   [this] { NameValueBoxes(); });
}

// Each of columns 0..3 gets the widest widget found in that column of either rule grid, and both
// grids receive that width as the column's minimum, so the frame and time rows line up. Empty
// cells are skipped, such as column 3 of the frame grid. Hidden widgets are measured too.
void QRecordingCfg::AlignRuleColumns() {
    for (int column = 0; column < kRuleColumns; ++column) {
        int widest = 0;
        for (QGridLayout* rules : {m_pFrameRules, m_pTimeRules}) {
            for (int row = 0; row < rules->rowCount(); ++row) {
                QLayoutItem* item = rules->itemAtPosition(row, column);
                QWidget* w = item ? item->widget() : nullptr;
                if (!w) continue;
                w->ensurePolished();  // its style sheet's font counts
                // Taking the larger of sizeHint and minimumSizeHint keeps a widget whose minimum
                // exceeds its hint from being squeezed.
                widest = std::max(widest, w->sizeHint().expandedTo(w->minimumSizeHint()).width());
            }
        }
        for (QGridLayout* rules : {m_pFrameRules, m_pTimeRules}) rules->setColumnMinimumWidth(column, widest);
    }
}

// This runs at construction and on every unit-combo change.
void QRecordingCfg::NameValueBoxes() {
    // Nothing is written before OK: the log says what a box now holds.
    const QValueText::Outcome held = QValueText::Held;
    m_pFpsSpin->SetValueName(InRow(m_pRadioCustom->text(), m_pFpsLabel->text()), held);
    m_pFrameSpan->SetValueName(InRow(m_pFrameEveryLabel->text(), m_pFrameUnit->text()), held);
    m_pFrameStopSpin->SetValueName(InRow(m_pFrameStop->text(), m_pFrameStopUnit->text()), held);
    m_pTimeSpan->SetValueName(InRow(m_pTimeEveryLabel->text(), m_pTimeSpanUnit->currentText()), held);
    m_pTimeStopSpin->SetValueName(InRow(m_pTimeStop->text(), m_pTimeStopUnit->currentText()), held);
    m_pVideoQuality->SetValueName(Bare(m_pVideoQualityLabel->text()), held);
    m_pImgQuality->SetValueName(Bare(m_pImgQualityLabel->text()), held);
}

// The hidden and enabled flags of every direct child are recorded first. The page then shows, in
// turn, its current state, record mode, capture mode with the image quality row shown, capture by
// frame, and capture by time, calling look on each before the flags are restored. Only visibility
// and enabled state change, so radio checks, combo indices and values are left alone.
void QRecordingCfg::ForEachArrangement(const std::function<void()>& look) {
    // Each arrangement is looked at with what it shows; then the page is put back as it was.
    const QList<QWidget*> controls = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    QVector<QPair<bool, bool>> was;  // hidden, enabled
    // isEnabledTo(this) records each widget's own flag relative to the page, so a disabled
    // ancestor does not make children come back disabled.
    for (QWidget* w : controls) was.append({w->isHidden(), w->isEnabledTo(this)});
    const QList<QLayout*> layouts = {m_pFrameRules, m_pTimeRules, m_pGrid, m_pLayout};
    auto arranged = [&] {
        // The grids keep their sizes until asked again.
        for (QLayout* layout : layouts) layout->invalidate();
        look();
    };
    arranged();
    OnRadioSaveMode(0);
    arranged();
    OnRadioSaveMode(1);  // with the capture rule checked, or both when neither is
    SetVisiableImgSaveQuality(true);
    arranged();
    for (int nMode : {0, 1}) {
        OnRadioSavePicMode(nMode);
        arranged();
    }
    // The indices match because controls and was were built from the same list in the same order.
    for (int i = 0; i < controls.size(); ++i) {
        controls[i]->setHidden(was[i].first);
        controls[i]->setEnabled(was[i].second);
    }
    // This invalidates once more so that the next layout pass uses the restored visibility, not
    // the last arrangement's cached sizes.
    for (QLayout* layout : layouts) layout->invalidate();
}

// The label columns are made as wide as the widest arrangement needs, so they do not shift when
// the save or capture mode switches. The grid shares column widths across rows, so cellRect in row
// 0 gives each column's width.
void QRecordingCfg::AlignLabelColumns() {
    int widest[kLabelColumns] = {};
    ForEachArrangement([&] {
        // The columns as wide as the arrangement asks, at the width it would like.
        m_pGrid->setGeometry(QRect(QPoint(0, 0), m_pGrid->sizeHint()));
        for (int column = 0; column < kLabelColumns; ++column)
            widest[column] = std::max(widest[column], m_pGrid->cellRect(0, column).width());
    });
    for (int column = 0; column < kLabelColumns; ++column) m_pGrid->setColumnMinimumWidth(column, widest[column]);
}

// Width and height are each the largest over all arrangements, so the result may be wider than one
// arrangement and taller than another.
QSize QRecordingCfg::LargestSizeNeeded() {
    QSize needed(0, 0);
    ForEachArrangement([&] { needed = needed.expandedTo(minimumSizeHint()); });
    return needed;
}

// spare is the page width left over beyond the larger of its minimum width and minimum size hint,
// never below 0. Example: a page width of 700 with a hint of 560 and no minimum width gives 140,
// so an edit with minimum width 200 may grow to 340.
void QRecordingCfg::KeepFolderWithin(int nPageWidth) {
    const int spare = std::max(0, nPageWidth - std::max(minimumWidth(), minimumSizeHint().width()));
    m_pFolder->SetWidestField(m_pFolder->Edit()->minimumWidth() + spare);
}

void QRecordingCfg::Release() {
    // Every control is a child of the page; nothing else is owned.
}

// ---- visibility ----

void QRecordingCfg::SetVisibleRecordSaveCtrls(bool bVisible) {
    ShowAll({m_pVideoFormatLabel, m_pVideoFormat}, bVisible);
    SetVisibleVideoFormatCtrls(false);
}

void QRecordingCfg::SetVisibleVideoFormatCtrls(bool bVisible) {
    ShowAll({m_pVideoQuality, m_pVideoQualityLabel, m_pVideoQualityCombo, m_pPlaybackLabel, m_pRadioOriginal,
             m_pRadioCustom, m_pFpsSpin, m_pFpsLabel},
            bVisible);
}

void QRecordingCfg::EnabledSetFPSCtrls(bool bEnable) { EnableAll({m_pFpsSpin, m_pFpsLabel}, bEnable); }

void QRecordingCfg::SetVisiableImgSaveQuality(bool bVisible) {
    ShowAll({m_pImgQualityLabel, m_pImgQualityCombo, m_pImgQuality}, bVisible);
}

void QRecordingCfg::SetVisibleImgSaveCtrls(bool bVisible) {
    ShowAll({m_pImgFormatLabel, m_pImgFormat}, bVisible);
    // The quality row is shown only while the page section is shown and the chosen format's data
    // is 1.
    SetVisiableImgSaveQuality(bVisible && m_pImgFormat->currentData().toInt() == 1);
    ShowAll({m_pRadioByFrame, m_pRadioByTime}, bVisible);
    SetVisibleImgSaveNumCtrls(bVisible);
    SetVisibleImgSaveByTimeCtrls(bVisible);
    SetVisibleImgSaveFileRules(bVisible);
    // When hiding, the visibility set above stands. When showing, the checked capture radio hides
    // the other rule's rows. With neither checked, both sets stay visible.
    if (!bVisible) return;
    if (m_pRadioByFrame->isChecked())
        OnRadioSavePicMode(0);
    else if (m_pRadioByTime->isChecked())
        OnRadioSavePicMode(1);
}

void QRecordingCfg::SetVisibleImgSaveNumCtrls(bool bVisible) {
    ShowAll({m_pFrameEveryLabel, m_pFrameSpan, m_pFrameUnit}, bVisible);
    SetVisibleImgSaveFixedFramesCtrls(bVisible);
    // The stop spin box and its unit are enabled only while the stop box is checked. This is
    // reapplied because showing does not touch the enabled state.
    if (bVisible) EnabledImgSaveFixedFramesCtrls(m_pFrameStop->isChecked());
}

void QRecordingCfg::SetVisibleImgSaveFixedFramesCtrls(bool bVisible) {
    ShowAll({m_pFrameStop, m_pFrameStopSpin, m_pFrameStopUnit}, bVisible);
}

void QRecordingCfg::EnabledImgSaveFixedFramesCtrls(bool bEnable) {
    EnableAll({m_pFrameStopSpin, m_pFrameStopUnit}, bEnable);
}

void QRecordingCfg::SetVisibleImgSaveByTimeCtrls(bool bVisible) {
    ShowAll({m_pTimeEveryLabel, m_pTimeSpan, m_pTimeSpanUnit, m_pTimeSpanTail}, bVisible);
    SetVisibleImgSaveFixedTimeCtrls(bVisible);
    if (bVisible) EnabledImgSaveFixedTimeCtrls(m_pTimeStop->isChecked());
}

void QRecordingCfg::SetVisibleImgSaveFixedTimeCtrls(bool bVisible) {
    ShowAll({m_pTimeStop, m_pTimeStopSpin, m_pTimeStopUnit, m_pTimeStopTail}, bVisible);
}

void QRecordingCfg::EnabledImgSaveFixedTimeCtrls(bool bEnable) {
    EnableAll({m_pTimeStopSpin, m_pTimeStopUnit, m_pTimeStopTail}, bEnable);
}

void QRecordingCfg::SetVisibleImgSaveFileRules(bool bVisible) {
    ShowAll({m_pNamingLabel, m_pPrefixLabel, m_pPrefix, m_pNamingFormatLabel, m_pNaming, m_pCaptureModeLabel,
             m_pSeparator2},
            bVisible);
}

// ---- slots ----

void QRecordingCfg::OnRadioSaveMode(int nSaveMode) {
    if (nSaveMode == 0) {
        SetVisibleRecordSaveCtrls(true);
        SetVisibleImgSaveCtrls(false);
    } else if (nSaveMode == 1) {
        SetVisibleRecordSaveCtrls(false);
        SetVisibleImgSaveCtrls(true);
    }
}

void QRecordingCfg::OnVideoFormatChanged(int nFormat) {
    const int value = m_pVideoFormat->itemData(nFormat).toInt();
    if (value >= 0 && value <= 2) SetVisibleVideoFormatCtrls(false);
}

void QRecordingCfg::OnRadioRecordMode(int nPlayMode) {
    if (nPlayMode == 0) EnabledSetFPSCtrls(false);
    if (nPlayMode == 1) EnabledSetFPSCtrls(true);
}

namespace {
// Data 0, 1 and 2 map to 40, 70 and 100. Anything else gives -1, which the callers skip by testing
// v > 0.
int PresetValue(int nData) { return nData == 0 ? 40 : nData == 1 ? 70 : nData == 2 ? 100 : -1; }
}  // namespace

void QRecordingCfg::OnVideoQualityChanged(int nQuality) {
    const int v = PresetValue(m_pVideoQualityCombo->itemData(nQuality).toInt());
    if (v > 0) m_pVideoQuality->SetValue(v);
}

void QRecordingCfg::OnImgQualityChanged(int nQuality) {
    const int v = PresetValue(m_pImgQualityCombo->itemData(nQuality).toInt());
    if (v > 0) m_pImgQuality->SetValue(v);
}

// Values 1..40 select Normal (data 0), 41..70 Better (1) and 71..100 Best (2); values outside
// 1..100 change nothing. Example: 55 selects data 1. ctrl->SetValue runs after the combo, so the
// exact value wins over any preset the combo's index change may apply through its quality slot.
void QRecordingCfg::Couple(QComboBoxEx* combo, QIntegerParamSetCtrl* ctrl, qlonglong v) {
    if (v < 1 || v > 100) return;
    combo->SetCurrentIndexByData(v <= 40 ? 0 : v <= 70 ? 1 : 2);
    ctrl->SetValue(int(v));
}

void QRecordingCfg::OnVideoQualityCtrlChanged(QString, qlonglong nValue) {
    Couple(m_pVideoQualityCombo, m_pVideoQuality, nValue);
}

void QRecordingCfg::OnImgQualityCtrlChanged(QString, qlonglong nValue) {
    Couple(m_pImgQualityCombo, m_pImgQuality, nValue);
}

void QRecordingCfg::OnImgFormatChanged(int nFormat) {
    SetVisiableImgSaveQuality(m_pImgFormat->itemData(nFormat).toInt() == 1);
}

// Id 0 shows the frame rules and 1 the time rules. Any other id changes nothing.
void QRecordingCfg::OnRadioSavePicMode(int nSavePicMode) {
    if (nSavePicMode == 0) {
        SetVisibleImgSaveNumCtrls(true);
        SetVisibleImgSaveByTimeCtrls(false);
    } else if (nSavePicMode == 1) {
        SetVisibleImgSaveNumCtrls(false);
        SetVisibleImgSaveByTimeCtrls(true);
    }
}

// Only a fully checked state enables the stop controls.
void QRecordingCfg::OnCheckFixedFrames(int nState) { EnabledImgSaveFixedFramesCtrls(nState == Qt::Checked); }
void QRecordingCfg::OnCheckFixedTime(int nState) { EnabledImgSaveFixedTimeCtrls(nState == Qt::Checked); }

// ---- settings ----

void QRecordingCfg::Initialize() {
    // Without a config instance every control keeps the defaults set in InitCtrl.
    QLocalCfg* cfg = QLocalCfg::Instance();
    if (!cfg) return;
    const int mode = cfg->GetSaveMode();
    // A stored mode other than 0 or 1 leaves both save radios unchecked.
    if (mode == 0) m_pRadioRecord->setChecked(true);
    if (mode == 1) m_pRadioCapture->setChecked(true);
    m_pFolder->setText(cfg->GetDataOutputFolder());
    m_pVideoFormat->SetCurrentIndexByData(cfg->GetRecdingVideoFormat());
    m_pVideoQualityCombo->SetCurrentIndexByData(cfg->GetVideoQualityType());
    // The value is set after the preset combo, so the exact stored value stands over whatever
    // preset the combo's index change applied.
    m_pVideoQuality->SetValue(cfg->GetVideoQuality());
    const bool custom = cfg->GetIsEnableFixedPlaybackSpeed();
    m_pRadioOriginal->setChecked(!custom);
    m_pRadioCustom->setChecked(custom);
    m_pFpsSpin->setValue(cfg->GetFixedPlaybackSpeed());
    EnabledSetFPSCtrls(custom);
    m_pImgFormat->SetCurrentIndexByData(cfg->GetImgSaveFormat());
    m_pImgQualityCombo->SetCurrentIndexByData(cfg->GetImgQualityType());
    m_pImgQuality->SetValue(cfg->GetImgQuality());
    const int pic = cfg->GetImgSaveMode();
    if (pic == 0) m_pRadioByFrame->setChecked(true);
    if (pic == 1) m_pRadioByTime->setChecked(true);
    m_pFrameSpan->setValue(cfg->GetImgSaveSpanFrames());
    m_pFrameStop->setChecked(cfg->GetCheckImgSaveFixedFrames());
    m_pFrameStopSpin->setValue(cfg->GetImgSaveFixedFramesNum());
    m_pTimeSpan->setValue(cfg->GetImgSaveSpanTime());
    m_pTimeSpanUnit->SetCurrentIndexByData(cfg->GetImgSaveSpanTimeUnit());
    m_pTimeStop->setChecked(cfg->GetCheckImgSaveFixedTimes());
    m_pTimeStopSpin->setValue(cfg->GetImgSaveFixedTimeNum());
    m_pTimeStopUnit->SetCurrentIndexByData(cfg->GetImgSaveFixedTimeUnit());
    m_pPrefix->setText(cfg->GetImgSavePreFileName());
    m_pNaming->SetCurrentIndexByData(cfg->GetImgSaveFileNameIndexType());
    EnabledImgSaveFixedFramesCtrls(m_pFrameStop->isChecked());
    EnabledImgSaveFixedTimeCtrls(m_pTimeStop->isChecked());
    // Visibility is applied only after every value is loaded, so the helpers read the final format
    // and checked states. For capture mode the quality row and rule rows are set again from the
    // stored values.
    OnRadioSaveMode(mode);
    if (mode == 1) {
        SetVisiableImgSaveQuality(cfg->GetImgSaveFormat() == 1);
        OnRadioSavePicMode(pic);
    } else {
        SetVisibleVideoFormatCtrls(false);
    }
}

void QRecordingCfg::SaveCfgInfo() {
    QLocalCfg* cfg = QLocalCfg::Instance();
    if (!cfg) return;
    QString folder = m_pFolder->text();
    // An empty folder is replaced by the application directory and written back into the field, so
    // the field shows what is saved.
    if (folder.isEmpty()) {
        folder = QCoreApplication::applicationDirPath();
        m_pFolder->setText(folder);
    }
    // A group with no checked radio stores -1 here.
    cfg->SetSaveMode(m_pSaveModeGroup->checkedId());
    cfg->SetDataOutputFolder(folder);
    cfg->SetRecdingVideoFormat(m_pVideoFormat->currentData().toInt());
    cfg->SetVideoQualityType(m_pVideoQualityCombo->currentData().toInt());
    cfg->SetVideoQuality(m_pVideoQuality->GetValue());
    cfg->SetEnableFixedPlaybackSpeeed(m_pRadioCustom->isChecked());
    cfg->SetFixedPlaybackSpeed(m_pFpsSpin->value());
    cfg->SetImgSaveFormat(m_pImgFormat->currentData().toInt());
    cfg->SetImgQualityType(m_pImgQualityCombo->currentData().toInt());
    cfg->SetImgQuality(m_pImgQuality->GetValue());
    cfg->SetImgSaveMode(m_pCaptureModeGroup->checkedId());
    cfg->SetImgSaveSpanFrames(m_pFrameSpan->value());
    cfg->SetCheckImgSaveFixedFrames(m_pFrameStop->isChecked());
    cfg->SetImgSaveFixedFramesNum(m_pFrameStopSpin->value());
    cfg->SetImgSaveSpanTime(m_pTimeSpan->value());
    cfg->SetImgSaveSpanTimeUnit(m_pTimeSpanUnit->currentData().toInt());
    cfg->SetCheckImgSaveFixedTimes(m_pTimeStop->isChecked());
    cfg->SetImgSaveFixedTimeNum(m_pTimeStopSpin->value());
    cfg->SetImgSaveFixedTimeUnit(m_pTimeStopUnit->currentData().toInt());
    cfg->SetImgSavePreFileName(m_pPrefix->text());
    cfg->SetImgSaveFileNameIndexType(m_pNaming->currentData().toInt());
}

// The folder text is tested as it stands. On failure a message is shown and false is returned.
bool QRecordingCfg::CheckPath() {
    if (QDir(m_pFolder->text()).exists()) return true;
    QFunction::ShowMessage(this, "The saving path doesn't exist.", "", "Lumo", 0);
    return false;
}

// Change events are only passed on to QWidget. No translated text is refreshed here.
void QRecordingCfg::changeEvent(QEvent* event) { QWidget::changeEvent(event); }
