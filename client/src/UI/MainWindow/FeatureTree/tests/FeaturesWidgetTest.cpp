#include "DescriptionFixtures.h"
#include "DialogWatcher.h"
#include "FakeCamera.h"
#include "QFeaturesWidget.h"
#include "QGetFeaturesThread.h"
#include "TreeExpectations.h"

#include "QPropertyComboBox.h"
#include "QTreeWidgetEx.h"
#include "QTreeWidgetItemEx.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

#include <functional>
#include <memory>

namespace {

// Waits until every read the tree asked for has been applied.
bool WaitReads(QFeaturesWidget& w)
{
    QSignalSpy spy(&w, &QFeaturesWidget::SigFeaturesUpdated);
    return spy.wait(30000);
}

// The widget on show at 300 x 600 with the camera open; whether its reads were done.
bool OpenShown(QFeaturesWidget& w, const FakeCamera& camera)
{
    w.resize(300, 600);
    w.show();
    w.OnCameraOpen(camera.id());
    return WaitReads(w);
}

}  // namespace

TEST(FeaturesWidget, BuildsWithHeadersAndLevelsAndFollowsLanguageChange)
{
    QFeaturesWidget w;
    ASSERT_TRUE(w.FeatureTree());
    EXPECT_EQ(w.FeatureTree()->headerItem()->text(0), "Feature");
    EXPECT_EQ(w.FeatureTree()->headerItem()->text(1), "Value");
    ASSERT_EQ(w.UserLevelCombo()->count(), 3);
    EXPECT_EQ(w.UserLevelCombo()->itemData(0).toInt(), 0);
    EXPECT_EQ(w.UserLevelCombo()->itemData(2).toInt(), 2);
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(&w, &change);
    EXPECT_EQ(w.FeatureTree()->headerItem()->text(0), "Attribute");
    EXPECT_EQ(w.FeatureTree()->topLevelItemCount(), 0);
}

// The feature described before a language change is described again after it, in the new
// language, instead of the pane going blank.
TEST(FeaturesWidget, LanguageChangeKeepsTheFeatureDescribed)
{
    QDomDocument doc = ParseXml(R"(<R><Category Name="Root"><pFeature>Width</pFeature></Category>
      <Integer Name="Width"><Description>Width of the image</Description></Integer></R>)");
    FakeCamera camera(doc);
    QFeaturesWidget w;
    w.OnCameraOpen(camera.id());
    ASSERT_TRUE(WaitReads(w));
    w.OnItemClicked(w.FeatureItems().value("Width"), 0);
    ASSERT_TRUE(w.DescriptionPane()->toPlainText().contains("Width of the image"));
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(&w, &change);
    EXPECT_TRUE(w.DescriptionPane()->toPlainText().contains("Width of the image"))
        << w.DescriptionPane()->toPlainText().toStdString();
}

TEST(FeaturesWidget, EveryCategoryAndFeatureOfTheRealDescriptionsIsInTheTree)
{
    SKIP_WITHOUT_FIXTURES();
    for (const QString& file : FixtureFiles()) {
        SCOPED_TRACE(file.toStdString());
        QDomDocument doc;
        ASSERT_TRUE(LoadFixture(file, doc));
        FakeCamera camera(doc, "Fixture Cam");
        QFeaturesWidget w;
        w.OnCameraOpen(camera.id());
        ASSERT_TRUE(w.RootItem());
        EXPECT_EQ(w.RootItem()->text(0), "Fixture Cam");
        EXPECT_EQ(w.FeatureTree()->topLevelItem(0), w.FavoritesRootItem());
        int count = 0;
        ExpectCategoryItems(doc, w.RootItem(), RootCategory(doc).attribute("Name"), {}, &count);
        EXPECT_EQ(count > 0, doc.elementsByTagName("pFeature").size() > 0);
        ASSERT_TRUE(WaitReads(w));
        w.OnCameraClose(camera.id());
        EXPECT_EQ(w.FeatureTree()->topLevelItemCount(), 0);
    }
}

TEST(FeaturesWidget, CyclicDescriptionLoadsAndEveryWalkEnds)
{
    QDomDocument doc = ParseXml(R"(<RegisterDescription>
      <Category Name="Root"><pFeature>A</pFeature><pFeature>Gain</pFeature></Category>
      <Category Name="A"><pFeature>B</pFeature><pFeature>Width</pFeature></Category>
      <Category Name="B"><pFeature>A</pFeature><pFeature>Root</pFeature><pFeature>B</pFeature></Category>
      <Integer Name="Width"><pValue>W2</pValue><pMin>W2</pMin></Integer>
      <Integer Name="W2"><pValue>Width</pValue><pInc>W2</pInc></Integer>
      <Float Name="Gain"><pValue>G2</pValue></Float>
      <Converter Name="G2"><pVariable Name="X">Gain</pVariable><pValue>Gain</pValue></Converter>
    </RegisterDescription>)");
    FakeCamera camera(doc);
    QFeaturesWidget w;
    w.OnCameraOpen(camera.id());
    ASSERT_TRUE(w.RootItem());
    int count = 0;
    ExpectCategoryItems(doc, w.RootItem(), "Root", {}, &count);
    EXPECT_EQ(count, 7);  // A, B, A(again), Root, B(again), Width, Gain
    QList<QString> list = w.GetFeatureInvalidatorList("Width");
    EXPECT_TRUE(list.contains("Width"));
    long long inc = 0;
    EXPECT_TRUE(w.GetInterIncByPValue("Width", inc));  // W2's unreadable pInc counts as 1
    EXPECT_EQ(inc, 1);
    ASSERT_TRUE(WaitReads(w));
}

// Forty levels of categories, each listing the next one twice: 2^40 items if every listing
// were opened. Shared categories are opened in each place until the tree grows out of all
// proportion to the description, then only once.
TEST(FeaturesWidget, SharedCategoriesNestedDeepDoNotMultiplyWithoutBound)
{
    QString xml = "<R><Category Name=\"Root\"><pFeature>C0</pFeature></Category>";
    for (int i = 0; i < 40; ++i)
        xml += QString("<Category Name=\"C%1\"><pFeature>C%2</pFeature><pFeature>C%2</pFeature>"
                       "<pFeature>F%1</pFeature></Category><Integer Name=\"F%1\"/>").arg(i).arg(i + 1);
    xml += "<Category Name=\"C40\"><pFeature>F40</pFeature></Category><Integer Name=\"F40\"/></R>";
    FakeCamera camera(ParseXml(xml.toUtf8().constData()));
    QFeaturesWidget w;
    w.OnCameraOpen(camera.id());
    ASSERT_TRUE(w.RootItem());
    int items = 0;
    std::function<void(QTreeWidgetItem*)> count = [&](QTreeWidgetItem* item) {
        items += item->childCount();
        for (int i = 0; i < item->childCount(); ++i)
            count(item->child(i));
    };
    count(w.RootItem());
    EXPECT_GT(items, 1000);       // shared categories are shown in several places
    EXPECT_LT(items, 20000);      // but not 2^40 times
    EXPECT_EQ(w.FeatureItems().size(), 82);  // every category and feature has its item
    ASSERT_TRUE(WaitReads(w));
}

TEST(FeaturesWidget, ReadRequestsDuringARunAreQueuedNotDropped)
{
    QDomDocument doc = ParseXml(R"(<R><Category Name="Root"><pFeature>X</pFeature><pFeature>Y</pFeature></Category>
      <Integer Name="X"><Value>1</Value></Integer><Integer Name="Y"><Value>2</Value></Integer></R>)");
    FakeCamera camera(doc);
    QFeaturesWidget w;
    QSignalSpy reports(w.FeaturesReader(), &QGetFeaturesThread::SigUpdataFeature);
    QSignalSpy runs(w.FeaturesReader(), &QThread::finished);
    w.OnCameraOpen(camera.id());  // a full read starts
    w.UpdateFeatures(FEATURES_UPDATE_INVALIDATED, "Y");
    w.UpdateFeatures(FEATURES_UPDATE_INVALIDATED, "X");
    ASSERT_TRUE(WaitReads(w));
    // The full read, then one run for both queued requests.
    EXPECT_EQ(runs.size(), 2);
    QStringList names;
    for (const QList<QVariant>& r : reports)
        names << r.at(0).toString();
    EXPECT_EQ(names, QStringList({"X", "Y", "Y", "X"}));
}

// Names longer than the name column's planned width show whole: the column takes the widest name
// on show, again when a category opens on a longer one, and the widget asks for the width of both
// columns (its dock follows). A width the user gives the column stays through the reads that
// follow; closing a category does not narrow it, closing the camera does.
TEST(FeaturesWidget, NameColumnHoldsItsWidestNameAndTheUsersWidthUntilALongerOneShows)
{
    const QString outer = "CategoryWithANameFarWiderThanTheNameColumnIsPlanned";
    const QString inner = "InnerCategoryWithAnEvenWiderNameThanTheOneItIsListedIn";
    QDomDocument doc = ParseXml(QString(R"(<R><Category Name="Root"><pFeature>%1</pFeature></Category>
      <Category Name="%1"><pFeature>%2</pFeature></Category>
      <Category Name="%2"><pFeature>X</pFeature></Category><Integer Name="X"/></R>)")
                                    .arg(outer, inner)
                                    .toUtf8()
                                    .constData());
    FakeCamera camera(doc);
    QFeaturesWidget w;
    ASSERT_TRUE(OpenShown(w, camera));
    QTreeWidgetEx* tree = w.FeatureTree();
    // The name's cell (indentation left out) holds the name.
    const auto shownWhole = [&](const QString& name) {
        const QRect cell = tree->visualItemRect(w.FeatureItems().value(name));
        return cell.isValid() && tree->columnViewportPosition(0) + tree->columnWidth(0) - cell.left() >
                                     tree->fontMetrics().horizontalAdvance(name);
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownWhole(outer); }, 5000)) << tree->columnWidth(0);
    EXPECT_GT(tree->columnWidth(0), 180);

    tree->setColumnWidth(0, 150);  // as the user drags the column narrower
    w.OnBtnRefresh();
    ASSERT_TRUE(WaitReads(w));
    QTest::qWait(50);
    EXPECT_EQ(tree->columnWidth(0), 150);

    w.FeatureItems().value(outer)->setExpanded(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownWhole(inner); }, 5000)) << tree->columnWidth(0);
    const int widest = tree->columnWidth(0);
    EXPECT_GT(w.sizeHint().width(), widest);

    w.FeatureItems().value(outer)->setExpanded(false);
    QTest::qWait(50);
    EXPECT_EQ(tree->columnWidth(0), widest);

    w.OnCameraClose(camera.id());
    EXPECT_TRUE(QTest::qWaitFor([&] { return tree->columnWidth(0) == 180; }, 5000)) << tree->columnWidth(0);
    EXPECT_LT(w.sizeHint().width(), widest);
}

// With no editor yet (no category open, no value read) the value column still holds its title:
// given the width it asks for, the widget shows a long camera name and "Value" whole side by side,
// without scrolling sideways.
TEST(FeaturesWidget, AsksForRoomForTheValueTitleBeforeAnyEditorShows)
{
    QDomDocument doc = ParseXml(R"(<R><Category Name="Root"><pFeature>DeviceControl</pFeature></Category>
      <Category Name="DeviceControl"><pFeature>Width</pFeature></Category><Integer Name="Width"/></R>)");
    FakeCamera camera(doc, "OrvanexGigE Simulator(DEMO0001)");
    QFeaturesWidget w;
    ASSERT_TRUE(OpenShown(w, camera));
    QTreeWidgetEx* tree = w.FeatureTree();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree->columnWidth(0) > 180; }, 5000)) << tree->columnWidth(0);
    w.resize(w.sizeHint().width(), 600);
    QHeaderView* header = tree->header();
    const auto bothShown = [&] {
        return tree->horizontalScrollBar()->maximum() == 0 && header->sectionSize(1) >= header->sectionSizeHint(1);
    };
    EXPECT_TRUE(QTest::qWaitFor(bothShown, 2000))
        << "columns " << tree->columnWidth(0) << " + " << tree->columnWidth(1) << " in " << tree->viewport()->width()
        << ", the title asks " << header->sectionSizeHint(1);
}

namespace {
// A language whose only text is a title for the value column far wider than the tree.
class LongValueTitle : public QTranslator
{
public:
    static QString Title()
    {
        return QStringLiteral("The value column's title in a language that needs far more room than the tree has");
    }
    QString translate(const char*, const char* source, const char*, int) const override
    {
        return QLatin1String(source) == QLatin1String("Value") ? Title() : QString();
    }
    bool isEmpty() const override { return false; }
};
}  // namespace

// A language change that retitles the value column refits it to the new title, though no row,
// value or editor changed: the column holds its whole title, and the widget asks for that room.
TEST(FeaturesWidget, ValueColumnIsRefittedWhenItsTitleChanges)
{
    QDomDocument doc = ParseXml(R"(<R><Category Name="Root"><pFeature>DeviceControl</pFeature></Category>
      <Category Name="DeviceControl"><pFeature>Width</pFeature></Category><Integer Name="Width"/></R>)");
    FakeCamera camera(doc);
    QFeaturesWidget w;
    ASSERT_TRUE(OpenShown(w, camera));
    QTreeWidgetEx* tree = w.FeatureTree();
    QHeaderView* header = tree->header();
    // The first fit done and the tree at rest: whatever follows is the title's doing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree->columnWidth(0) >= 180; }, 5000));
    QTest::qWait(100);
    const int before = header->sectionSize(1);
    LongValueTitle language;
    QApplication::installTranslator(&language);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree->headerItem()->text(1) == LongValueTitle::Title(); }, 5000));
    const int needed = header->sectionSizeHint(1);
    ASSERT_GT(needed, before) << "the title fits the column as it was: it shows nothing";
    EXPECT_TRUE(QTest::qWaitFor([&] { return header->sectionSize(1) >= needed; }, 5000))
        << "the column keeps " << header->sectionSize(1) << " px, its title asks " << needed;
    EXPECT_GT(w.sizeHint().width(), tree->columnWidth(0) + needed);
    QApplication::removeTranslator(&language);
}
