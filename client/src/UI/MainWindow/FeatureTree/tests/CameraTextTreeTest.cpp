// The texts of a camera's description are shown in the description pane as they stand: markup in
// them never renders, so an `<img src=...>` never makes the client open a local file. (The tree's
// items and tool tips, which need a camera to read, are checked against the simulator.)
#include "DescriptionFixtures.h"
#include "FakeCamera.h"
#include "QFeaturesWidget.h"
#include "QTreeWidgetEx.h"
#include "QTreeWidgetItemEx.h"
#include "UntouchedFolder.h"

#include <QTextEdit>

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
