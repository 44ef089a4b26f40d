// The texts of a camera's description are shown in the description pane as they stand: markup in
// them never renders, so an `<img src=...>` never makes the client open a local file. (The tree's
// items and tool tips with markup, which need a camera to read, are checked against the
// simulator.) Texts of any length are laid out on a bounded part of them.
#include "DescriptionFixtures.h"
#include "FakeCamera.h"
#include "FeatureValue.h"
#include "QFeaturesWidget.h"
#include "QTreeWidgetEx.h"
#include "QTreeWidgetItemEx.h"
#include "UntouchedFolder.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QTextEdit>
#include <QTreeWidgetItemIterator>

#include <string>

TEST(FeaturesWidget, DescriptionPaneShowsMarkupInTheDescriptionAsItStands)
{
    UntouchedFolder folder;
    ASSERT_TRUE(folder.Ok());
    const QString texts[] = {
        QStringLiteral("<img src=%1>").arg(folder.Image()),
        QStringLiteral("<a href=file:///etc/passwd>read</a> <img src=file://%1>").arg(folder.Image()),
        QStringLiteral("line one\n<b>two</b> & <img src='%1'>").arg(folder.Image()),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const QString xml =
            QStringLiteral("<RegisterDescription><Category Name=\"Root\"><pFeature>Gain</pFeature></Category>"
                           "<Integer Name=\"Gain\"><ToolTip>%1</ToolTip><Description>%1</Description>"
                           "<DisplayName>%1</DisplayName><Unit>%1</Unit><Value>1</Value></Integer>"
                           "</RegisterDescription>")
                .arg(text.toHtmlEscaped());
        FakeCamera camera(ParseXml(xml.toUtf8().constData()), text.toUtf8().constData());
        QFeaturesWidget w;
        w.resize(700, 600);
        w.show();
        w.OnCameraOpen(camera.id());
        ASSERT_TRUE(w.RootItem());
        EXPECT_EQ(w.RootItem()->text(0), text);
        ASSERT_EQ(w.RootItem()->childCount(), 1);
        emit w.FeatureTree()->itemClicked(w.RootItem()->child(0), 0);
        (void)w.grab();
        (void)w.DescriptionPane()->grab();
        const QString pane = w.DescriptionPane()->toPlainText();
        EXPECT_TRUE(pane.contains(text)) << pane.toStdString();
        w.OnCameraClose(camera.id());
    }
    EXPECT_FALSE(folder.Opened());
}

namespace {

// A text of n characters in words that tell where they stand: "w000000 w000008 ...".
QString Words(int n)
{
    QString text;
    text.reserve(n + 8);
    while (text.size() < n)
        text += QStringLiteral("w%1 ").arg(text.size(), 6, 10, QLatin1Char('0'));
    text.truncate(n);
    return text;
}

// The start of text as a user sees it cut short: its first chars characters and an ellipsis.
QString Cut(const QString& text, int chars)
{
    return text.left(chars - 1) + QChar(0x2026);
}

// A text of any length in a failure message: its length and its two ends.
std::string Brief(const QString& text)
{
    return QStringLiteral("%1 characters \"%2 ... %3\"")
        .arg(text.size())
        .arg(text.left(24), text.right(24))
        .toStdString();
}

// Whether shown is text cut to chars characters (or holds it so, with within).
testing::AssertionResult ShowsCut(const QString& shown, const QString& text, int chars, bool within = false)
{
    const QString cut = Cut(text, chars);
    if (within ? shown.contains(cut) : shown == cut)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "shows " << Brief(shown) << ", not " << (within ? "holding " : "")
                                       << Brief(cut);
}

_FEATURE_VALUE_ ReadWrite()
{
    _FEATURE_VALUE_ value;
    value.nAccessMode = GenApi_3_0::RW;
    value.fFloatMax = 10;
    value.nIntMax = 10;
    return value;
}

}  // namespace

// A camera's text costs the window no more than what can be shown of it. A feature's display
// name of 1 MiB (with a 4 KiB tool tip), and a node name, description and enumeration entry of
// 64 KiB each: the tree's items and editors are handed at most a line's worth of each, and the
// tool tips and the description pane at most a pane's worth; each starts as the camera's text
// does and ends in an ellipsis, and the name's tool tip holds more of the name than its line.
// Texts of ordinary length stay whole.
TEST(FeaturesWidget, CameraTextsOfAnyLengthAreLaidOutOnABoundedPartOfThem)
{
    const int kLine = QFeatureDescIndex::kLineChars;
    const int kPane = QFeatureDescIndex::kPaneChars;
    const QString displayName = Words(1 << 20);
    const QString description = Words(1 << 16);
    const QString nodeName = QStringLiteral("N") + QString(1 << 16, QLatin1Char('n'));
    const QString entry = QStringLiteral("E") + QString(1 << 16, QLatin1Char('e'));
    const QString xml =
        QStringLiteral("<RegisterDescription><Category Name=\"Root\"><pFeature>Gain</pFeature>"
                       "<pFeature>Mode</pFeature><pFeature>%1</pFeature></Category>"
                       "<Float Name=\"Gain\"><ToolTip>%2</ToolTip><Description>%3</Description>"
                       "<DisplayName>%4</DisplayName><Value>1</Value></Float>"
                       "<Enumeration Name=\"Mode\"><ToolTip>Mode</ToolTip><DisplayName>Mode</DisplayName>"
                       "<EnumEntry Name=\"%5\"><Value>0</Value></EnumEntry>"
                       "<EnumEntry Name=\"Short\"><Value>1</Value></EnumEntry><Value>0</Value></Enumeration>"
                       "<Integer Name=\"%1\"><ToolTip>x</ToolTip><Value>1</Value></Integer>"
                       "</RegisterDescription>")
            .arg(nodeName, QString(4096, QLatin1Char('t')), description, displayName, entry);
    FakeCamera camera(ParseXml(xml.toUtf8().constData()));
    QFeaturesWidget w;
    w.resize(700, 600);
    w.show();
    w.OnCameraOpen(camera.id());
    QSignalSpy reads(&w, &QFeaturesWidget::SigFeaturesUpdated);
    ASSERT_TRUE(reads.wait(30000));
    // The values as the reader reports them from a camera.
    for (const QString& name : {QStringLiteral("Gain"), QStringLiteral("Mode"), nodeName})
        w.OnUpdateFeatures(name, QVariant::fromValue(ReadWrite()), false);
    QTreeWidgetEx* tree = w.FeatureTree();
    QTreeWidgetItemEx* gain = w.FeatureItems().value("Gain");
    QTreeWidgetItemEx* mode = w.FeatureItems().value("Mode");
    QTreeWidgetItemEx* named = w.FeatureItems().value(nodeName);
    ASSERT_TRUE(gain && mode && named);
    QTest::qWait(50);  // the columns are fitted
    (void)w.grab();

    EXPECT_TRUE(ShowsCut(gain->text(0), displayName, kLine));
    EXPECT_TRUE(ShowsCut(named->text(0), nodeName, kLine));
    EXPECT_EQ(mode->text(0), "Mode");
    auto* combo = qobject_cast<QComboBox*>(tree->itemWidget(mode, 1));
    ASSERT_TRUE(combo);
    ASSERT_EQ(combo->count(), 2);
    EXPECT_TRUE(ShowsCut(combo->itemText(0), entry, kLine));
    EXPECT_EQ(combo->itemText(1), "Short");
    // Nothing any item holds for Qt to lay out is longer than a line, or its tool tips (their
    // markup aside) than a pane's worth.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        for (int column = 0; column < 2; ++column) {
            EXPECT_LE((*it)->text(column).size(), kLine) << Brief((*it)->text(column));
            const QString tip = ShownText((*it)->toolTip(column));
            EXPECT_LE(tip.size(), kPane) << Brief(tip);
        }

    // What the pointer over the name and over the value shows.
    tree->scrollToItem(gain);
    tree->setCurrentItem(gain, 0);
    const QModelIndex name = tree->currentIndex();
    EXPECT_TRUE(ShowsCut(HoverToolTip(tree, name), displayName, kPane));
    const QString valueTip = HoverToolTip(tree, name.sibling(name.row(), 1));
    EXPECT_TRUE(ShowsCut(valueTip, description, kLine, true));
    EXPECT_LE(valueTip.size(), 8 * kLine) << Brief(valueTip);

    // The description pane: the description up to a pane's worth.
    emit tree->itemClicked(gain, 0);
    const QString pane = w.DescriptionPane()->toPlainText();
    EXPECT_TRUE(ShowsCut(pane, description, kPane, true));
    EXPECT_LE(pane.size(), 8 * kPane) << Brief(pane);
    emit tree->itemClicked(named, 0);
    EXPECT_TRUE(ShowsCut(w.DescriptionPane()->toPlainText(), nodeName, kPane, true));
    emit tree->itemClicked(mode, 0);
    const QString entries = w.DescriptionPane()->toPlainText();
    EXPECT_TRUE(ShowsCut(entries, entry, kPane, true));
    EXPECT_TRUE(entries.contains("Short"));
    w.OnCameraClose(camera.id());
}
