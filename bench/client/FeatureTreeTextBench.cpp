// How long the Feature dock takes to show a feature whose description texts are long: from the
// reader's value report to the row painted, the pointer's tool tip over the name, and a click to
// the description pane painted. Offscreen, over a camera object that holds only the description
// (the value reports are made here, as the reader makes them from a camera).
//
// Run: build/main/bin/feature_tree_text_bench [--repeats N]
#include "FakeCamera.h"
#include "FeatureValue.h"
#include "QFeaturesWidget.h"
#include "QTreeWidgetEx.h"
#include "QTreeWidgetItemEx.h"
#include "UntouchedFolder.h"

#include <QApplication>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTextEdit>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <vector>

namespace {

struct Times {
    double row = 0, nameTip = 0, pane = 0;
};

QString Words(int n)
{
    QString text;
    while (text.size() < n)
        text += QStringLiteral("w%1 ").arg(text.size(), 6, 10, QLatin1Char('0'));
    text.truncate(n);
    return text;
}

double Ms(QElapsedTimer& t)
{
    return t.nsecsElapsed() / 1e6;
}

// One feature, Gain, with a display name and a description of n characters and a 4 KiB tool tip.
bool Measure(int n, Times& times)
{
    const QString xml =
        QStringLiteral("<RegisterDescription><Category Name=\"Root\"><pFeature>Gain</pFeature></Category>"
                       "<Float Name=\"Gain\"><ToolTip>%1</ToolTip><Description>%2</Description>"
                       "<DisplayName>%2</DisplayName><Value>1</Value></Float></RegisterDescription>")
            .arg(QString(4096, QLatin1Char('t')), Words(n));
    QDomDocument doc;
    if (!doc.setContent(xml))
        return false;
    FakeCamera camera(doc);
    QFeaturesWidget w;
    w.resize(500, 800);
    w.show();
    QSignalSpy reads(&w, &QFeaturesWidget::SigFeaturesUpdated);
    w.OnCameraOpen(camera.id());
    if (!reads.wait(60000))
        return false;
    QTreeWidgetEx* tree = w.FeatureTree();
    QTreeWidgetItemEx* gain = w.FeatureItems().value(QStringLiteral("Gain"));
    if (!gain)
        return false;
    _FEATURE_VALUE_ value;
    value.nAccessMode = 4;  // RW
    value.fFloatMax = 10;

    QElapsedTimer t;
    t.start();
    w.OnUpdateFeatures(QStringLiteral("Gain"), QVariant::fromValue(value), false);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();  // the columns are fitted
    (void)w.grab();
    times.row = Ms(t);

    tree->setCurrentItem(gain, 0);
    t.restart();
    const QString tip = HoverToolTip(tree, tree->currentIndex());
    times.nameTip = Ms(t);

    t.restart();
    emit tree->itemClicked(gain, 0);
    w.DescriptionPane()->viewport()->repaint();
    times.pane = Ms(t);
    return !tip.isEmpty();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int repeats = 3;
    for (int i = 1; i + 1 < argc; ++i)
        if (!std::strcmp(argv[i], "--repeats"))
            repeats = std::max(1, std::atoi(argv[i + 1]));
    std::printf("| display name and description | row shown ms | name tool tip ms | description pane ms |\n");
    std::printf("|---|---|---|---|\n");
    for (int n : {64, 4096, 65536, 1 << 20}) {
        std::vector<double> row, tip, pane;
        for (int r = 0; r < repeats; ++r) {
            Times t;
            if (!Measure(n, t)) {
                std::fprintf(stderr, "%d characters: the feature was not shown\n", n);
                return 1;
            }
            row.push_back(t.row);
            tip.push_back(t.nameTip);
            pane.push_back(t.pane);
        }
        std::printf("| %d characters | %.1f | %.1f | %.1f |\n", n, Median(row), Median(tip), Median(pane));
    }
    return 0;
}
