// The Lookup Table page against the simulated GigE camera in a namespace bed. The test's
// description places the table in the simulator's scratch block: "LUTValue" is a register indexed
// by "LUTIndex", so every entry has an address of its own and the write log shows each one.
#include "CoreSimBed.h"
#include "DialogWatcher.h"
#include "QClassfiedFeatureManager.h"
#include "QGroupBoxEx.h"
#include "QLUTDrawWidget.h"
#include "QLUTScale.h"
#include "QLUTThread.h"
#include "QLUTWidget.h"
#include "QPropertyComboBox.h"
#include "QPushButtonEx.h"
#include "QPushButtonExColor.h"
#include "gigesim/Description.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

namespace sim = lm::gigesim;

// The addresses the added description gives the lookup-table registers: enable, selector and index
// take the first words of the simulator's scratch block, and the table starts 0x1000 bytes further
// in, so index writes and entry writes never share an address and the write log can tell them
// apart.
constexpr uint32_t kEnableReg = sim::kDevScratchBase;
constexpr uint32_t kSelectorReg = sim::kDevScratchBase + 4;
constexpr uint32_t kIndexReg = sim::kDevScratchBase + 8;
constexpr uint32_t kTableBase = sim::kDevScratchBase + 0x1000;

// Builds one 4-byte, uncached, big-endian read-write register on the Device port. The address goes
// in as unpadded hex after the literal "0x". Extra is placed right after the address, which is
// where the value register carries its pIndex.
QString Reg(const char* name, uint32_t address, const QString& extra = QString()) {
    return QString("<IntReg Name=\"%1\" NameSpace=\"Custom\"><Address>0x%2</Address>%3<Length>4</Length>"
                   "<AccessMode>RW</AccessMode><pPort>Device</pPort><Cachable>NoCache</Cachable>"
                   "<Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></IntReg>\n")
        .arg(name)
        .arg(address, 0, 16)
        .arg(extra);
}

// The simulator's own description with a lookup table of entries 0..indexMax, values 0..valueMax,
// entry i at tableBase + 4 i. The selector's entries are not valued by their places.
std::string WriteDescription(const QString& folder, int indexMax, int valueMax, uint32_t tableBase) {
    // Starts from the simulator's built-in description so every node it already has stays in
    // place, and only the lookup-table nodes are added.
    const std::vector<uint8_t> own = sim::builtinDescription();
    QString xml = QString::fromUtf8(reinterpret_cast<const char*>(own.data()), int(own.size()));
    const QString port = "<Port Name=\"Device\" NameSpace=\"Standard\"/>";
    // The new nodes are inserted just before the Device port element. Without that anchor there is
    // nowhere known to put them, so an empty path is returned and Start reports the bed as not
    // started.
    if (!xml.contains(port)) return {};
    QString lut;
    lut += "<Boolean Name=\"LUTEnable\" NameSpace=\"Standard\"><pValue>LUTEnableReg</pValue>"
           "<OnValue>1</OnValue><OffValue>0</OffValue></Boolean>\n";
    lut += Reg("LUTEnableReg", kEnableReg);
    lut += "<Enumeration Name=\"LUTSelector\" NameSpace=\"Standard\">"
           "<EnumEntry Name=\"Red\" NameSpace=\"Standard\"><Value>3</Value></EnumEntry>"
           "<EnumEntry Name=\"Green\" NameSpace=\"Standard\"><DisplayName>Green Channel</DisplayName>"
           "<Value>5</Value></EnumEntry>"
           "<EnumEntry Name=\"Blue\" NameSpace=\"Standard\"><Value>0x9</Value></EnumEntry>"
           "<pValue>LUTSelectorReg</pValue></Enumeration>\n";
    lut += Reg("LUTSelectorReg", kSelectorReg);
    lut += QString("<Integer Name=\"LUTIndex\" NameSpace=\"Standard\"><pValue>LUTIndexReg</pValue>"
                   "<Min>0</Min><Max>%1</Max></Integer>\n").arg(indexMax);
    lut += Reg("LUTIndexReg", kIndexReg);
    lut += QString("<Integer Name=\"LUTValue\" NameSpace=\"Standard\"><pValue>LUTValueReg</pValue>"
                   "<Min>0</Min><Max>%1</Max></Integer>\n").arg(valueMax);
    // With pIndex Offset 4, the value register's address is tableBase plus 4 times the current
    // LUTIndex. Writing one entry therefore logs two writes: the index register, then that entry's
    // own address.
    lut += Reg("LUTValueReg", tableBase, "<pIndex Offset=\"4\">LUTIndex</pIndex>");
    xml.replace(port, lut + port);
    const QString path = folder + "/LutCamera.xml";
    QFile out(path);
    // An unwritable file also yields an empty path, which Start treats as failure.
    if (!out.open(QIODevice::WriteOnly)) return {};
    out.write(xml.toUtf8());
    return path.toStdString();
}

// The table the simulator starts with: a falling ramp with a wobble.
uint32_t Preset(int i, int indexMax, int valueMax) {
    // A range of zero or less would divide by zero below, so such tables start all zero.
    if (indexMax <= 0 || valueMax <= 0) return 0;
    // Falls from valueMax at entry 0 to 0 at the last entry, plus i mod 3; the modulo by
    // valueMax+1 keeps every value in range. For 4095/4095: entry 0 gives 4095, entry 1 gives
    // 4094+1 = 4095, entry 3 gives 4092, and entry 4095 gives 0.
    return uint32_t((long long)(indexMax - i) * valueMax / indexMax + (i % 3)) % uint32_t(valueMax + 1);
}

class LutOnSim : public coretest::CoreSimBed {
protected:
    // Stores the ranges and base first, because IsTableWrite reads them. It then writes the
    // description, starts one simulated camera with it, presets registers on the simulator, opens
    // the camera in the host, points the feature manager at it, and shows a fresh page. Every
    // failure returns through NotStarted, so each test returns early on false.
    bool Start(int indexMax, int valueMax, uint32_t tableBase = kTableBase) {
        m_indexMax = indexMax;
        m_valueMax = valueMax;
        m_tableBase = tableBase;
        if (!m_dir.isValid()) return NotStarted("no temporary folder for the description");
        const std::string description = WriteDescription(m_dir.path(), indexMax, valueMax, tableBase);
        if (description.empty()) return NotStarted("description not written");
        StartBed(1, [&](unsigned, sim::CameraOptions& o) { o.descriptionFile = description; });
        if (IsSkipped() || HasFatalFailure()) return NotStarted("camera not started");
        sim::Camera& camera = *m_sims[0];
        camera.writeRegister(kEnableReg, 1);
        // 9 is the Blue entry's value (written as 0x9 in the description), so the page has to show
        // the camera's own choice rather than its first item.
        camera.writeRegister(kSelectorReg, 9);
        // Only entries inside the scratch block are preset. With the base used by the refusal
        // test, entries from 1024 on are skipped.
        for (int i = 0; i <= indexMax; ++i)
            if (tableBase + 4u * i < sim::kDevScratchBase + sim::kDevScratchSize)
                camera.writeRegister(tableBase + 4u * i, Preset(i, indexMax, valueMax));
        InHost([&] { m_camera = Open("ACQ00000", "Sim Cam"); });
        if (!m_camera) return NotStarted("camera not opened");
        QClassfiedFeatureManager* gateway = QClassfiedFeatureManager::Instance();
        EXPECT_TRUE(gateway);
        // The page reads through this manager, so it is pointed at the camera before the page is
        // built and shown.
        gateway->OnSetCameraID(m_camera->GetCameraID());
        m_page = std::make_unique<QLUTWidget>();
        m_page->resize(700, 700);
        m_page->show();
        return true;
    }

    void TearDown() override {
        m_page.reset();  // its worker ends before the camera closes
        // Back to -1 so the manager no longer names the camera the bed is about to close.
        if (QClassfiedFeatureManager* gateway = QClassfiedFeatureManager::Instance()) gateway->OnSetCameraID(-1);
        coretest::CoreSimBed::TearDown();
    }

    // Shows the page as the Features dialog does and waits for its silent read.
    bool ShowPage() {
        // Waits up to 120 s for both camera buttons to be switched on and the worker thread to
        // stop. A read that leaves the buttons off makes the wait return false.
        m_page->UpdateFeatures();
        return QTest::qWaitFor([&] { return ButtonsOn() && !m_page->Thread()->isRunning(); }, 120000);
    }

    // The page's own switch of its camera buttons (an unchecked "Enable" group greys them as well).
    bool ButtonsOn() const {
        // WA_ForceDisabled is set only by an explicit setEnabled(false) on the button itself.
        // Unlike isEnabled, this ignores a disabled or unchecked parent group.
        return !m_page->LoadButton()->testAttribute(Qt::WA_ForceDisabled) &&
               !m_page->ApplyButton()->testAttribute(Qt::WA_ForceDisabled);
    }

    bool WaitForMessages(int count) {
        // Messages accumulate over the whole test, so callers pass the running total, for example
        // 2 for the second box.
        return QTest::qWaitFor([&] { return m_watcher.messages.size() >= count; }, 120000);
    }

    bool LastMessageIs(const char* text) {
        // Each message's texts are the box's labels joined by '|', and the given text must equal
        // one label exactly.
        return !m_watcher.messages.isEmpty() && m_watcher.messages.last().texts.split('|').contains(text);
    }

    // Tests call this and drop the result to discard the writes made so far, so the next call
    // shows only what followed.
    std::vector<sim::RegisterWrite> Log() { return m_sims[0]->takeWriteLog(); }

    static std::vector<uint32_t> ValuesAt(const std::vector<sim::RegisterWrite>& log, uint32_t address) {
        std::vector<uint32_t> values;
        for (const sim::RegisterWrite& w : log)
            if (w.address == address) values.push_back(w.value);
        return values;
    }

    bool IsTableWrite(const sim::RegisterWrite& w) const {
        // Matches the index register and any entry address from the base through the last entry,
        // inclusive. Enable and selector writes are left out.
        return w.address == kIndexReg || (w.address >= m_tableBase && w.address <= m_tableBase + 4u * m_indexMax);
    }

    QVector<QPoint> Curve(int style) {
        // Switching the editor's style is a side effect that outlasts the call.
        m_page->DrawWidget()->SetDrawLineChanged(style);
        QVector<QPoint> points;
        m_page->DrawWidget()->GetSettinngPoints(points);
        return points;
    }

    QCamera* m_camera = nullptr;
    std::unique_ptr<QLUTWidget> m_page;
    DialogWatcher m_watcher;
    QTemporaryDir m_dir;
    int m_indexMax = 0;
    int m_valueMax = 0;
    uint32_t m_tableBase = kTableBase;
};

}  // namespace

TEST_F(LutOnSim, ShowingThePageReadsEveryColumnUpToTheLastEntryAndLeavesTheSelectorAlone) {
    // 12-bit index and value ranges are wider than the plot, so only one index per column is read.
    if (!Start(4095, 4095)) return;
    // Drops the writes Start made, so only the page's own read is checked below.
    Log();
    ASSERT_TRUE(ShowPage());
    EXPECT_TRUE(m_page->EnableGroup()->isEnabled());
    EXPECT_TRUE(m_page->EnableGroup()->isChecked());
    QPropertyComboBox* selector = m_page->Selector();
    ASSERT_EQ(selector->count(), 3);
    EXPECT_EQ(selector->itemText(1), "Green Channel");
    // The combo's data holds entry values, not positions: 9 is Blue, the third item.
    EXPECT_EQ(selector->currentData().toInt(), 9) << "the camera's own choice, shown";

    const std::vector<sim::RegisterWrite> log = Log();
    EXPECT_TRUE(ValuesAt(log, kSelectorReg).empty()) << "refilling the selector writes nothing";
    EXPECT_TRUE(ValuesAt(log, kEnableReg).empty()) << "the state just read is not written back";
    std::vector<uint32_t> expected;
    // Each column reads its first index. For column 6, 6·4095/320 = 76.8 is rounded up to 77, and
    // the last column reaches entry 4095.
    for (int n = 0; n < lut::kPoints; ++n) expected.push_back(uint32_t(lut::FirstIndexAtColumn(n, 4095)));
    EXPECT_EQ(ValuesAt(log, kIndexReg), expected);
    EXPECT_EQ(expected[6], 77u);
    EXPECT_EQ(expected.back(), 4095u);
    EXPECT_EQ(m_watcher.messages.size(), 0) << "the silent read shows nothing";

    const QVector<QPoint> curve = Curve(QLUTDrawWidget::kFreeLine);
    ASSERT_EQ(curve.size(), lut::kPoints);
    for (int n = 0; n < lut::kPoints; ++n)
        ASSERT_EQ(curve[n], QPoint(n, lut::ToPlot(Preset(int(expected[n]), 4095, 4095), 4095))) << n;
    EXPECT_EQ(m_page->IndexMax(), 4095);
    EXPECT_EQ(m_page->ValueMax(), 4095);
}

TEST_F(LutOnSim, ApplyWritesEveryEntryInOrderIncludingTheLastAndSaysSoOnlyThen) {
    if (!Start(4095, 4095)) return;
    ASSERT_TRUE(ShowPage());
    QSignalSpy list(m_page.get(), &QLUTWidget::SigEnableList);
    // Clear gives the diagonal, so each entry i expects FromPlot(ToPlot(i)).
    QTest::mouseClick(m_page->ClearButton(), Qt::LeftButton);
    Log();
    QTest::mouseClick(m_page->ApplyButton(), Qt::LeftButton);
    // Apply is switched off at once, while the worker is still writing.
    EXPECT_FALSE(m_page->ApplyButton()->isEnabled());
    ASSERT_TRUE(WaitForMessages(1));
    EXPECT_TRUE(LastMessageIs("Applied to camera successfully.")) << m_watcher.messages.last().texts.toStdString();
    // The list signal comes twice around the apply, first false and then true.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.size() == 2; }, 60000));
    EXPECT_FALSE(list[0][0].toBool());
    EXPECT_TRUE(list[1][0].toBool());
    ASSERT_TRUE(QTest::qWaitFor([&] { return ButtonsOn() && !m_page->Thread()->isRunning(); }, 120000)) << "read back";

    std::vector<sim::RegisterWrite> writes;
    for (const sim::RegisterWrite& w : Log())
        if (IsTableWrite(w)) writes.push_back(w);
    // Entry by entry: the index, then that entry's value; the read-back follows with indices only.
    ASSERT_GE(writes.size(), 2u * 4096);
    // The index write sits at 2i and the value write at 2i+1. For entry 2048: 2048·320/4095 =
    // 160.04 plots at 160, and 160·4095/320 = 2047.5 falls to 2047, as checked below.
    for (int i = 0; i <= 4095; ++i) {
        const uint32_t value = uint32_t(lut::FromPlot(lut::ToPlot(i, 4095), 4095));
        ASSERT_EQ(writes[2 * i].address, kIndexReg) << i;
        ASSERT_EQ(writes[2 * i].value, uint32_t(i));
        ASSERT_EQ(writes[2 * i + 1].address, kTableBase + 4u * i) << i;
        ASSERT_EQ(writes[2 * i + 1].value, value) << i;
        ASSERT_EQ(m_sims[0]->readRegister(kTableBase + 4u * i), value) << i;
    }
    EXPECT_EQ(m_sims[0]->readRegister(kTableBase + 4u * 4095), 4095u);
    EXPECT_EQ(m_sims[0]->readRegister(kTableBase + 4u * 2048), 2047u);
}

TEST_F(LutOnSim, SelectorWritesTheEntrysValueAndEnableItsCheckState) {
    // Selector choices write entry values, not positions: position 1 writes Green's 5, then
    // position 0 writes Red's 3.
    if (!Start(1023, 4095)) return;
    ASSERT_TRUE(ShowPage());
    Log();
    m_page->Selector()->setCurrentIndex(1);
    m_page->Selector()->setCurrentIndex(0);
    m_page->EnableGroup()->setChecked(false);
    std::vector<sim::RegisterWrite> log = Log();
    EXPECT_EQ(ValuesAt(log, kSelectorReg), (std::vector<uint32_t>{5, 3}));
    EXPECT_EQ(ValuesAt(log, kEnableReg), (std::vector<uint32_t>{0}));
    EXPECT_EQ(m_sims[0]->readRegister(kSelectorReg), 3u);

    // Shown again: the camera's "Red" is selected and nothing is written back.
    ASSERT_TRUE(ShowPage());
    // The second show reads Red (3) and the unchecked enable back from the camera.
    EXPECT_EQ(m_page->Selector()->currentText(), "Red");
    EXPECT_FALSE(m_page->EnableGroup()->isChecked());
    EXPECT_TRUE(ValuesAt(Log(), kSelectorReg).empty());
}

TEST_F(LutOnSim, ANarrowTableIsReadAndWrittenWhole) {
    // A 256-entry table is narrower than the plot, so several columns share an entry.
    if (!Start(255, 255)) return;
    Log();
    ASSERT_TRUE(ShowPage());
    std::vector<uint32_t> all;
    for (uint32_t i = 0; i <= 255; ++i) all.push_back(i);
    EXPECT_EQ(ValuesAt(Log(), kIndexReg), all) << "each entry read once, the last among them";
    const QVector<QPoint> curve = Curve(QLUTDrawWidget::kFreeLine);
    ASSERT_EQ(curve.size(), lut::kPoints);
    // The last column holds entry 255, whose preset value is 0.
    EXPECT_EQ(curve.last(), QPoint(320, lut::ToPlot(Preset(255, 255, 255), 255)));

    QTest::mouseClick(m_page->ClearButton(), Qt::LeftButton);
    // After Clear every style has the diagonal, so the fold line writes entry i as
    // FromPlot(ToPlot(i)): for entry 255 that is column 320, giving 255.
    m_page->LineStyleCombo()->setCurrentIndex(QLUTDrawWidget::kFoldLine);
    QTest::mouseClick(m_page->ApplyButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitForMessages(1));
    EXPECT_TRUE(LastMessageIs("Applied to camera successfully."));
    for (int i = 0; i <= 255; ++i)
        EXPECT_EQ(m_sims[0]->readRegister(kTableBase + 4u * i), uint32_t(lut::FromPlot(lut::ToPlot(i, 255), 255))) << i;
    EXPECT_EQ(m_sims[0]->readRegister(kTableBase + 4u * 255), 255u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ButtonsOn() && !m_page->Thread()->isRunning(); }, 120000));
}

TEST_F(LutOnSim, EntriesTheCameraRefusesAreReportedAsFailures) {
    // Entries from 1024 on lie past the scratch block: the camera refuses to read or write them.
    const uint32_t base = sim::kDevScratchBase + sim::kDevScratchSize - 4 * 1024;
    // The base is placed so that exactly 1024 entries fit before the scratch block ends.
    if (!Start(4095, 4095, base)) return;
    ASSERT_TRUE(ShowPage()) << "a partly read table is still shown";
    // The silent read stays quiet even though part of the table was refused.
    EXPECT_EQ(m_watcher.messages.size(), 0);

    // The user's own load reports the same refusal in a box.
    QTest::mouseClick(m_page->LoadButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitForMessages(1));
    EXPECT_TRUE(LastMessageIs("Failed to load from camera.")) << m_watcher.messages.last().texts.toStdString();

    QTest::mouseClick(m_page->ClearButton(), Qt::LeftButton);
    Log();
    QTest::mouseClick(m_page->ApplyButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitForMessages(2));
    EXPECT_TRUE(LastMessageIs("Failed to apply to camera.")) << m_watcher.messages.last().texts.toStdString();
    for (const DialogWatcher::Message& m : m_watcher.messages)
        EXPECT_FALSE(m.texts.contains("successfully")) << m.texts.toStdString();
    // The read-back starts at the last index written, whose value the camera refuses: no curve.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_page->Thread()->isRunning(); }, 120000));
    // A short wait after the thread stops lets the page's queued updates land before the buttons
    // are checked.
    QTest::qWait(100);
    EXPECT_FALSE(ButtonsOn());
    const std::vector<sim::RegisterWrite> log = Log();
    // Every entry was tried, the ones the camera holds were written.
    std::vector<uint32_t> indices = ValuesAt(log, kIndexReg);
    // The Log call above dropped earlier writes, so the first 4096 index writes are the apply's 0
    // to 4095 in order. Index 4095 was therefore tried even though it lies past the block.
    ASSERT_GE(indices.size(), 4096u);
    EXPECT_EQ(indices[4095], 4095u);
    // Entry 1023, the last one the block holds, received its diagonal value.
    EXPECT_EQ(m_sims[0]->readRegister(base + 4 * 1023), uint32_t(lut::FromPlot(lut::ToPlot(1023, 4095), 4095)));
}

TEST_F(LutOnSim, RangesOfZeroGiveNoCurveAndTheLoadSaysItFailed) {
    // One round with index range 0, one with value range 0, each on a fresh bed.
    for (const QPoint& ranges : {QPoint(0, 4095), QPoint(255, 0)}) {
        SCOPED_TRACE(QString("%1/%2").arg(ranges.x()).arg(ranges.y()).toStdString());
        // The previous round's bed is still up, so it is torn down before Start runs again.
        if (m_bed) TearDown();
        // Cleared so that WaitForMessages(1) counts only this round's box.
        m_watcher.messages.clear();
        if (!Start(ranges.x(), ranges.y())) return;
        // ShowPage is not used here, because its wait for the buttons would never succeed.
        m_page->UpdateFeatures();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_page->Thread()->isRunning(); }, 120000));
        QTest::qWait(100);
        EXPECT_FALSE(ButtonsOn());
        EXPECT_TRUE(m_page->EnableGroup()->isChecked()) << "the table itself is still shown as on";
        EXPECT_TRUE(ValuesAt(Log(), kIndexReg).empty()) << "no entry is read";
        // The user's own load runs the same way and says it failed.
        m_page->EnableGroup()->setChecked(true);
        // Switched on by hand to reach the load path, which the page left off.
        m_page->LoadButton()->setEnabled(true);
        QTest::mouseClick(m_page->LoadButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitForMessages(1));
        EXPECT_TRUE(LastMessageIs("Failed to load from camera.")) << m_watcher.messages.last().texts.toStdString();
    }
}
