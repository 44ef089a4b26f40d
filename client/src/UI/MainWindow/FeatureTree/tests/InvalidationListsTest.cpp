/*
 * Tests how the feature invalidation lists are built from a parsed device description and what
 * they answer. The Lists fixture indexes a document, resets the invalidator map and builds every
 * list from one tree of feature names. Each test then queries the result: the invalidator map, the
 * set a write reads again, feature pairs, shared pVariables, TLParamsLocked features and polling
 * features. Small inline descriptions cover each kind of reference, including cyclic ones. The
 * last two tests run over real description files when the fixtures are present.
 */
#include "DescriptionFixtures.h"
#include "QFeatureDescIndex.h"
#include "QFeatureInvalidationLists.h"

#include <QSet>

namespace {

// Builds every invalidation list for one document, so a test only has to query the result.
struct Lists
{
    QFeatureDescIndex index;
    // Declared after index, so index is already constructed when lists receives it.
    QFeatureInvalidationLists lists{index};

    // The tree's features: every name the description lists in a "pFeature".
    explicit Lists(const QDomDocument& doc, QList<QString> tree = {})
    {
        // The document is indexed before the invalidator map is reset and before any list is
        // generated from it.
        index.SetDocument(doc);
        lists.ResetFeaturesInvalidatorMap();
        if (tree.isEmpty()) {
            // A name listed by more than one category is collected once through the set.
            QDomNodeList refs = doc.elementsByTagName("pFeature");
            QSet<QString> names;
            for (int i = 0; i < refs.size(); ++i)
                names.insert(refs.at(i).toElement().text());
            tree = names.values();
            // Sorted because QSet order is unspecified; the order of lists built from the tree,
            // such as TLParamsLockedList, can then be compared exactly.
            std::sort(tree.begin(), tree.end());
        }
        // Each list is built from the same tree.
        lists.GenerateFeaturePValueList(tree);
        lists.GenerateFeaturePairList(tree);
        lists.GenerateFeaturesTLParamsLocked(tree);
        lists.GeneratePSelectedList(tree);
        lists.GenerateFeaturePollingTimeList(tree);
    }
    // The features a write to name makes the client read again, as a set. The check also fails the
    // test when the list holds a name twice: ["A", "A"] gives a set of size 1 against a list of
    // size 2.
    QSet<QString> reread(const QString& name) const
    {
        QList<QString> l = lists.GetFeatureInvalidatorList(name);
        EXPECT_EQ(QSet<QString>(l.begin(), l.end()).size(), l.size()) << "duplicates";
        return QSet<QString>(l.begin(), l.end());
    }
};

// Turns C string literals into a QSet, so expected results can be written inline.
QSet<QString> Set(std::initializer_list<const char*> names)
{
    QSet<QString> s;
    for (const char* n : names)
        s.insert(n);
    return s;
}

// One description covering register invalidators, a selector, two commands on one register, locks
// through TLParamsLocked, a polling register, a converter pair and a swiss knife over two
// variables.
const char* const kCamera = R"(<RegisterDescription>
  <Category Name="Root"><pFeature>Width</pFeature><pFeature>PayloadSize</pFeature><pFeature>Plain</pFeature>
    <pFeature>OnlyInvalidator</pFeature><pFeature>Selector</pFeature><pFeature>Gain</pFeature>
    <pFeature>AcquisitionStart</pFeature><pFeature>AcquisitionStop</pFeature><pFeature>GevSCPSPacketSize</pFeature>
    <pFeature>Locked1</pFeature><pFeature>Free</pFeature><pFeature>Locked2</pFeature><pFeature>Timer</pFeature>
    <pFeature>Mirror</pFeature><pFeature>Ratio</pFeature><pFeature>Area</pFeature></Category>
  <Integer Name="Width"><pValue>WidthReg</pValue><pIsLocked>TLParamsLocked</pIsLocked></Integer>
  <IntReg Name="WidthReg"/>
  <Integer Name="PayloadSize"><pValue>PayloadSizeReg</pValue></Integer>
  <IntReg Name="PayloadSizeReg"><pInvalidator>WidthReg</pInvalidator></IntReg>
  <Integer Name="Plain"><Value>3</Value></Integer>
  <Integer Name="OnlyInvalidator"><pInvalidator>WidthReg</pInvalidator><Value>1</Value></Integer>
  <Enumeration Name="Selector"><pSelected>Gain</pSelected><pSelected>Plain</pSelected><pValue>SelReg</pValue></Enumeration>
  <IntReg Name="SelReg"/>
  <Float Name="Gain"><pValue>GainReg</pValue></Float>
  <IntReg Name="GainReg"/>
  <Command Name="AcquisitionStart"><pValue>AcqReg</pValue></Command>
  <Command Name="AcquisitionStop"><pValue>AcqReg</pValue></Command>
  <IntReg Name="AcqReg"/>
  <Integer Name="GevSCPSPacketSize"><Value>1500</Value></Integer>
  <Integer Name="Locked1"><pIsLocked>NOT_TLParamsLocked</pIsLocked></Integer>
  <Integer Name="Free"><Value>0</Value></Integer>
  <Integer Name="Locked2"><pIsLocked>TLParamsLocked</pIsLocked></Integer>
  <Integer Name="TLParamsLocked"><Value>0</Value></Integer>
  <Integer Name="Timer"><pValue>TimerReg</pValue></Integer>
  <IntReg Name="TimerReg"><PollingTime>1000</PollingTime></IntReg>
  <Integer Name="Mirror"><pValue>MirrorConv</pValue></Integer>
  <Converter Name="MirrorConv"><pValue>Width</pValue></Converter>
  <IntSwissKnife Name="RatioKnife"><pVariable Name="W">Width</pVariable><pVariable Name="A">Area</pVariable></IntSwissKnife>
  <Integer Name="Ratio"><pValue>RatioKnife</pValue></Integer>
  <Integer Name="Area"><pVariable>Width</pVariable></Integer>
</RegisterDescription>)";

}  // namespace

TEST(InvalidationLists, RegisterInvalidatorReachesTheFeaturesOverIt)
{
    Lists l(ParseXml(kCamera));
    // PayloadSize reaches WidthReg through its register, so the map lists WidthReg for
    // PayloadSize.
    EXPECT_TRUE(l.lists.InvalidatorMap().value("PayloadSize").contains("WidthReg"));
    // Width's pValue target is WidthReg, which PayloadSize depends on.
    EXPECT_TRUE(l.reread("Width").contains("PayloadSize"));
    EXPECT_TRUE(l.reread("WidthReg").contains("PayloadSize"));
    // A pInvalidator on a feature with no register below it yields no map entry, and writing Width
    // does not read it again.
    EXPECT_FALSE(l.lists.InvalidatorMap().contains("OnlyInvalidator"));
    EXPECT_FALSE(l.reread("Width").contains("OnlyInvalidator"));
}

TEST(InvalidationLists, WhatEachWriteReadsAgain)
{
    Lists l(ParseXml(kCamera));
    // A feature with nothing depending on it reads back only itself.
    EXPECT_EQ(l.reread("Plain"), Set({"Plain"}));
    EXPECT_EQ(l.reread("Selector"), Set({"Selector", "Gain", "Plain"}));
    EXPECT_EQ(l.reread("AcquisitionStart"), Set({"AcquisitionStart", "AcquisitionStop"}));
    EXPECT_EQ(l.reread("AcquisitionStop"), Set({"AcquisitionStart", "AcquisitionStop"}));
    // DeviceStreamChannelPacketSize appears nowhere in kCamera, so the list adds that name itself.
    EXPECT_EQ(l.reread("GevSCPSPacketSize"), Set({"GevSCPSPacketSize", "DeviceStreamChannelPacketSize"}));
    // Mirror -> MirrorConv -> Width: a pair; Ratio and Area name Width through pValue/pVariable.
    QString partner;
    // The pair is reported in both directions, with the partner returned through the out
    // parameter.
    ASSERT_TRUE(l.lists.GetFeatureInPair("Mirror", partner));
    EXPECT_EQ(partner, "Width");
    ASSERT_TRUE(l.lists.GetFeatureInPair("Width", partner));
    EXPECT_EQ(partner, "Mirror");
    EXPECT_EQ(l.reread("Width"), Set({"Width", "PayloadSize", "Mirror", "Ratio", "Area"}));
    // Area shares the pVariable Width with Ratio (whose walk met it in the swiss knife).
    EXPECT_EQ(l.lists.GetFeaturesHaveSamePVariable("Area"), QList<QString>({"Area", "Ratio"}));
    EXPECT_TRUE(l.reread("Area").contains("Ratio"));
}

TEST(InvalidationLists, TLParamsLockedAndPolling)
{
    Lists l(ParseXml(kCamera));
    // Locked1 is listed even though it is locked through NOT_TLParamsLocked. The order follows the
    // sorted tree.
    EXPECT_EQ(l.lists.TLParamsLockedList(), QList<QString>({"Locked1", "Locked2", "Width"}));
    // Timer counts as a polling feature because its register carries a PollingTime.
    EXPECT_EQ(l.lists.PollingTimeSet(), Set({"Timer"}));
}

TEST(InvalidationLists, StructEntryTakesTheInvalidatorsDeclaredBeforeIt)
{
    Lists l(ParseXml(R"(<R><Category Name="Root"><pFeature>Bit</pFeature></Category>
      <Integer Name="Bit"><pValue>Entry</pValue></Integer>
      <StructReg Comment="s"><pInvalidator>Inv1</pInvalidator><pInvalidator>Inv2</pInvalidator>
        <StructEntry Name="Entry"><LSB>0</LSB></StructEntry></StructReg></R>)"));
    // Bit reaches the entry through pValue and takes both invalidators of the enclosing StructReg,
    // expected in reverse of the order they are declared in.
    EXPECT_EQ(l.lists.InvalidatorMap().value("Bit"), QList<QString>({"Inv2", "Inv1"}));
    EXPECT_TRUE(l.reread("Inv1").contains("Bit"));
}

// An entry gated by another feature: writing the gate reads the enumeration again, so the
// entries it offers follow. Gates by each reference an entry can carry, through a swiss knife
// over the gate, through the gate's own register and a gate that holds its own value.
TEST(InvalidationLists, WritingWhatGatesAnEntryReadsTheEnumerationAgain)
{
    // The same description is run once for each reference an entry can be gated by; %1 is replaced
    // by the reference name.
    for (const char* ref : {"pIsAvailable", "pIsImplemented", "pIsLocked"}) {
        const QString xml = QString(R"(<R><Category Name="Root"><pFeature>TriggerSource</pFeature>
          <pFeature>LineMode</pFeature><pFeature>BitDepth</pFeature><pFeature>Line2Enabled</pFeature>
          <pFeature>Other</pFeature></Category>
          <Enumeration Name="TriggerSource">
            <EnumEntry Name="Software"><Value>0</Value></EnumEntry>
            <EnumEntry Name="Line1"><%1>Line1IsInput</%1><Value>1</Value></EnumEntry>
            <EnumEntry Name="Deep"><%1>BitDepth</%1><Value>2</Value></EnumEntry>
            <EnumEntry Name="Line2"><%1>Line2Enabled</%1><Value>3</Value></EnumEntry>
            <pValue>SourceReg</pValue></Enumeration>
          <IntReg Name="SourceReg"/>
          <IntSwissKnife Name="Line1IsInput"><pVariable Name="M">LineMode</pVariable><Formula>M=0</Formula></IntSwissKnife>
          <Enumeration Name="LineMode"><EnumEntry Name="Input"><Value>0</Value></EnumEntry>
            <pValue>LineModeReg</pValue></Enumeration>
          <IntReg Name="LineModeReg"/>
          <Integer Name="BitDepth"><pValue>BitDepthReg</pValue></Integer>
          <IntReg Name="BitDepthReg"/>
          <Integer Name="Line2Enabled"><Value>1</Value></Integer>
          <Integer Name="Other"><pValue>OtherReg</pValue></Integer>
          <IntReg Name="OtherReg"/></R>)").arg(ref);
        // ParseXml receives the substituted text as UTF-8.
        Lists l(ParseXml(xml.toUtf8().constData()));
        // LineMode gates the Line1 entry only through the swiss knife's pVariable.
        EXPECT_TRUE(l.reread("LineMode").contains("TriggerSource")) << ref;
        // BitDepth is the gate itself and has its own register.
        EXPECT_TRUE(l.reread("BitDepth").contains("TriggerSource")) << ref;
        // Line2Enabled holds its own value and has no register.
        EXPECT_TRUE(l.reread("Line2Enabled").contains("TriggerSource")) << ref;
        // Other has a register but gates no entry, so writing it leaves TriggerSource alone.
        EXPECT_FALSE(l.reread("Other").contains("TriggerSource")) << ref;
    }
}

// Cycles through every reference the walks follow; a shared node is walked once.
TEST(InvalidationLists, CyclicDescriptionsEndAndStillFindDependants)
{
    // A, B and C form a loop through pValue, pMax and pInc. Self points at itself. K1 and K2 point
    // at each other, and P and P2 do the same. The test only gets past this line if every walk
    // ends.
    Lists l(ParseXml(R"(<R><Category Name="Root"><pFeature>A</pFeature><pFeature>B</pFeature>
        <pFeature>C</pFeature><pFeature>Self</pFeature><pFeature>K</pFeature><pFeature>P</pFeature></Category>
      <Integer Name="A"><pValue>B</pValue><pMax>C</pMax></Integer>
      <Integer Name="B"><pValue>C</pValue><pInvalidator>X</pInvalidator></Integer>
      <Integer Name="C"><pValue>A</pValue><pInc>B</pInc></Integer>
      <Integer Name="Self"><pValue>Self</pValue><pIsLocked>Self</pIsLocked></Integer>
      <IntSwissKnife Name="K1"><pVariable Name="Q">K2</pVariable></IntSwissKnife>
      <IntSwissKnife Name="K2"><pVariable Name="Q">K1</pVariable><pIsAvailable>K1</pIsAvailable></IntSwissKnife>
      <Integer Name="K"><pValue>K1</pValue></Integer>
      <Integer Name="P"><pValue>P2</pValue></Integer>
      <Integer Name="P2"><pVariable>P</pVariable><pValue>P</pValue></Integer>
    </R>)"));
    const auto& map = l.lists.InvalidatorMap();
    // X is declared only on B, but A and C reach B around the loop, so they take X too.
    EXPECT_TRUE(map.value("A").contains("X"));
    EXPECT_TRUE(map.value("C").contains("X"));
    // K reaches K2 through K1's pVariable, so K takes K2 as an invalidator.
    EXPECT_TRUE(map.value("K").contains("K2"));
    EXPECT_TRUE(l.reread("X").contains("A"));
    EXPECT_TRUE(l.reread("X").contains("B"));
    EXPECT_TRUE(l.reread("X").contains("C"));
    // A feature referring only to itself reads back just itself.
    EXPECT_EQ(l.reread("Self"), Set({"Self"}));
    // The P and P2 loop carries no PollingTime, so P must not be reported as polling.
    EXPECT_FALSE(l.lists.IsPollingTimeFeature("P"));
    QList<QString> deps, vars;
    // The dependants are returned through the first out parameter and the variables through the
    // second. The expected order puts the node reached through the cycle before K1 itself.
    l.lists.GenerateInvalidatorListByProperty("K1", deps, vars);
    EXPECT_EQ(deps, QList<QString>({"K2", "K1"}));
}

TEST(InvalidationLists, RealDescriptionsBuildAndAnswerForEveryFeature)
{
    SKIP_WITHOUT_FIXTURES();
    for (const QString& file : FixtureFiles()) {
        SCOPED_TRACE(file.toStdString());
        QDomDocument doc;
        ASSERT_TRUE(LoadFixture(file, doc));
        Lists l(doc);
        // Every element the index knows about, not only the tree's features, must at least read
        // itself again.
        for (const QString& name : l.index.ElementMap().keys()) {
            QList<QString> list = l.lists.GetFeatureInvalidatorList(name);
            EXPECT_TRUE(list.contains(name));
        }
    }
}

TEST(InvalidationLists, GenTLSimulatorPayloadFollowsWidth)
{
    SKIP_WITHOUT_FIXTURES();
    QDomDocument doc;
    // This test needs one particular fixture file and is skipped when it is missing, even if other
    // fixtures are present.
    if (!LoadFixture("tlsimu-plain.xml", doc))
        GTEST_SKIP() << "tlsimu-plain.xml absent";
    Lists l(doc);
    EXPECT_TRUE(l.reread("Width").contains("PayloadSize"));
    EXPECT_TRUE(l.reread("Height").contains("PayloadSize"));
}
