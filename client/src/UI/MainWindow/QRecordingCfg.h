// Options page "Recording": saving folder, recording or continuous capture, picture format and
// quality, the capture rule and the file-naming rule.
#ifndef QRECORDINGCFG_H
#define QRECORDINGCFG_H

#include <QWidget>

#include <functional>

class QButtonGroup;
class QCheckBoxEx;
class QComboBoxEx;
class QFolderSelectWidget;
class QFrame;
class QGridLayout;
class QIntegerParamSetCtrl;
class QLabel;
class QLineEdit;
class QRadioButtonEx;
class QSpinBoxEx;
class QVBoxLayout;

class QRecordingCfg : public QWidget {
    Q_OBJECT
public:
    QRecordingCfg(QWidget* parent, int nLanguage);
    ~QRecordingCfg() override;

    void Initialize();
    void SaveCfgInfo();
    bool CheckPath();
    // The columns of the labels (left of the saving path and of every control) take the width
    // the widest arrangement a user can reach gives them, in all arrangements: nothing right of
    // them moves when the user switches between recording and capturing or between the rules.
    void AlignLabelColumns();
    // The room the page needs in the fullest arrangement a user can reach from the one loaded
    // (the video or the image branch, with the image quality and either capture rule shown).
    QSize LargestSizeNeeded();
    // A saving folder chosen later asks for no more room than the page has beyond its fullest
    // arrangement, given the width the page is shown at.
    void KeepFolderWithin(int nPageWidth);

    void SetVisibleRecordSaveCtrls(bool bVisible);
    void SetVisibleVideoFormatCtrls(bool bVisible);
    void EnabledSetFPSCtrls(bool bEnable);
    void SetVisibleImgSaveCtrls(bool bVisible);
    void SetVisiableImgSaveQuality(bool bVisible);
    void SetVisibleImgSaveNumCtrls(bool bVisible);
    void SetVisibleImgSaveFixedFramesCtrls(bool bVisible);
    void EnabledImgSaveFixedFramesCtrls(bool bEnable);
    void SetVisibleImgSaveByTimeCtrls(bool bVisible);
    void SetVisibleImgSaveFixedTimeCtrls(bool bVisible);
    void EnabledImgSaveFixedTimeCtrls(bool bEnable);
    void SetVisibleImgSaveFileRules(bool bVisible);

    QFolderSelectWidget* Folder() const { return m_pFolder; }
    QRadioButtonEx* RecordingRadio() const { return m_pRadioRecord; }
    QRadioButtonEx* CapturingRadio() const { return m_pRadioCapture; }
    QRadioButtonEx* CustomSpeedRadio() const { return m_pRadioCustom; }
    QSpinBoxEx* FpsSpin() const { return m_pFpsSpin; }
    QIntegerParamSetCtrl* VideoQuality() const { return m_pVideoQuality; }
    QComboBoxEx* PictureFormat() const { return m_pImgFormat; }
    QComboBoxEx* ImageQualityPreset() const { return m_pImgQualityCombo; }
    QIntegerParamSetCtrl* ImageQuality() const { return m_pImgQuality; }
    QLineEdit* Prefix() const { return m_pPrefix; }
    QRadioButtonEx* ByFrameRadio() const { return m_pRadioByFrame; }
    QRadioButtonEx* ByTimeRadio() const { return m_pRadioByTime; }
    QSpinBoxEx* FrameSpanSpin() const { return m_pFrameSpan; }
    QSpinBoxEx* FrameStopSpin() const { return m_pFrameStopSpin; }
    QSpinBoxEx* TimeSpanSpin() const { return m_pTimeSpan; }
    QSpinBoxEx* TimeStopSpin() const { return m_pTimeStopSpin; }
    QComboBoxEx* TimeSpanUnit() const { return m_pTimeSpanUnit; }
    QComboBoxEx* TimeStopUnit() const { return m_pTimeStopUnit; }

public slots:
    void OnRadioSaveMode(int nSaveMode);
    void OnVideoFormatChanged(int nFormat);
    void OnRadioRecordMode(int nPlayMode);
    void OnVideoQualityChanged(int nQuality);
    void OnVideoQualityCtrlChanged(QString str, qlonglong nValue);
    void OnImgFormatChanged(int nFormat);
    void OnImgQualityChanged(int nQuality);
    void OnImgQualityCtrlChanged(QString str, qlonglong nValue);
    void OnRadioSavePicMode(int nSavePicMode);
    void OnCheckFixedFrames(int nState);
    void OnCheckFixedTime(int nState);

protected:
    void changeEvent(QEvent* event) override;

private:
    bool InitWidget();
    bool InitCtrl();
    bool InitLayout();
    bool InitSignals();
    void Release();
    QLabel* MakeLabel(const QString& text, int nLook);
    QComboBoxEx* MakeCombo();
    static void Couple(QComboBoxEx* combo, QIntegerParamSetCtrl* ctrl, qlonglong nValue);
    // Gives each value box the name its row shows, for the log line of a number it holds otherwise
    // than typed.
    void NameValueBoxes();

    // Both rules' rows take the columns the widest control of either needs.
    void AlignRuleColumns();
    // Runs look() in each arrangement a user can reach from the one loaded (the video or the
    // image branch, with the image quality and either capture rule shown), then puts the page
    // back as it was.
    void ForEachArrangement(const std::function<void()>& look);

    int m_nLanguage = 0;
    QLabel* m_pPathLabel = nullptr;
    QFolderSelectWidget* m_pFolder = nullptr;
    QFrame* m_pSeparator1 = nullptr;
    QRadioButtonEx* m_pRadioRecord = nullptr;
    QRadioButtonEx* m_pRadioCapture = nullptr;
    QLabel* m_pVideoFormatLabel = nullptr;
    QComboBoxEx* m_pVideoFormat = nullptr;
    QLabel* m_pVideoQualityLabel = nullptr;
    QComboBoxEx* m_pVideoQualityCombo = nullptr;
    QIntegerParamSetCtrl* m_pVideoQuality = nullptr;
    QLabel* m_pPlaybackLabel = nullptr;
    QRadioButtonEx* m_pRadioOriginal = nullptr;
    QRadioButtonEx* m_pRadioCustom = nullptr;
    QSpinBoxEx* m_pFpsSpin = nullptr;
    QLabel* m_pFpsLabel = nullptr;
    QLabel* m_pImgFormatLabel = nullptr;
    QComboBoxEx* m_pImgFormat = nullptr;
    QLabel* m_pImgQualityLabel = nullptr;
    QComboBoxEx* m_pImgQualityCombo = nullptr;
    QIntegerParamSetCtrl* m_pImgQuality = nullptr;
    QLabel* m_pNamingLabel = nullptr;
    QLabel* m_pPrefixLabel = nullptr;
    QLineEdit* m_pPrefix = nullptr;
    QLabel* m_pNamingFormatLabel = nullptr;
    QComboBoxEx* m_pNaming = nullptr;
    QLabel* m_pCaptureModeLabel = nullptr;
    QFrame* m_pSeparator2 = nullptr;
    QRadioButtonEx* m_pRadioByFrame = nullptr;
    QLabel* m_pFrameEveryLabel = nullptr;
    QSpinBoxEx* m_pFrameSpan = nullptr;
    QLabel* m_pFrameUnit = nullptr;
    QCheckBoxEx* m_pFrameStop = nullptr;
    QSpinBoxEx* m_pFrameStopSpin = nullptr;
    QLabel* m_pFrameStopUnit = nullptr;
    QRadioButtonEx* m_pRadioByTime = nullptr;
    QLabel* m_pTimeEveryLabel = nullptr;
    QSpinBoxEx* m_pTimeSpan = nullptr;
    QComboBoxEx* m_pTimeSpanUnit = nullptr;
    QLabel* m_pTimeSpanTail = nullptr;
    QCheckBoxEx* m_pTimeStop = nullptr;
    QSpinBoxEx* m_pTimeStopSpin = nullptr;
    QComboBoxEx* m_pTimeStopUnit = nullptr;
    QLabel* m_pTimeStopTail = nullptr;
    QButtonGroup* m_pSaveModeGroup = nullptr;
    QButtonGroup* m_pPlaybackGroup = nullptr;
    QButtonGroup* m_pCaptureModeGroup = nullptr;
    QGridLayout* m_pGrid = nullptr;
    QGridLayout* m_pFrameRules = nullptr;  // the rows of capture by frame
    QGridLayout* m_pTimeRules = nullptr;   // the rows of capture by time
    QVBoxLayout* m_pLayout = nullptr;
};

#endif
