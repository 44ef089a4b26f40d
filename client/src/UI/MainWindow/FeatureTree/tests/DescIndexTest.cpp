/*
 * Checks QFeatureDescIndex: indexing of a description's named elements, the static property
 * readers and their defaults, the reference and increment lookups through a TableNodeReader, the
 * name checks and number parsing, the HTML helpers and the texts built from them, and the cutting
 * of long texts. TableNodeReader answers from its ints, intRanges and floatRanges tables, so any
 * node not in them reads as unreadable. Documents are built with ParseXml or loaded from fixture
 * files, which the first test needs and skips without.
 */
#include "DescriptionFixtures.h"
#include "QFeatureDescIndex.h"
#include "TableNodeReader.h"

#include <functional>

namespace {

// Every named element outside enumeration entries, found by a walk of our own.
void CollectNamed(const QDomElement& e, bool inEntry, QMap<QString, QDomElement>& out)
{
    // The entry flag passes down the recursion, so an element anywhere inside an EnumEntry is left
    // out, while a later duplicate name overwrites the earlier one as in the index.
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
        bool entry = inEntry || c.tagName() == "EnumEntry";
        // An unnamed element is not recorded but its children are still walked, as Inner inside
        // the unnamed Group below shows.
        if (!entry && !c.attribute("Name").isEmpty())
            out.insert(c.attribute("Name"), c);
        CollectNamed(c, entry, out);
    }
}

}  // namespace

TEST(DescIndex, IndexesEveryNamedElementOfTheRealDescriptions)
{
    SKIP_WITHOUT_FIXTURES();
    for (const QString& file : FixtureFiles()) {
        SCOPED_TRACE(file.toStdString());
        QDomDocument doc;
        ASSERT_TRUE(LoadFixture(file, doc));
        QFeatureDescIndex index;
        index.SetDocument(doc);
        QMap<QString, QDomElement> expected;
        CollectNamed(doc.documentElement(), false, expected);
        // QMap keys come sorted, so this compares the two name sets exactly.
        EXPECT_EQ(index.ElementMap().keys(), expected.keys());
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            QDomElement e;
            ASSERT_TRUE(index.GetDomElementNode(it.key(), e));
            // QDomElement equality tests whether both refer to the same node, so the index must
            // return the document's own element, not one that merely looks alike.
            EXPECT_TRUE(e == it.value()) << it.key().toStdString();
        }
    }
}

TEST(DescIndex, LaterNameWinsEnumEntriesAndUnnamedElementsAreSkipped)
{
    QDomDocument doc = ParseXml(R"(<RegisterDescription>
      <Integer Name="Dup"><Value>1</Value></Integer>
      <Group Comment="no name"><Float Name="Inner"/></Group>
      <Enumeration Name="E"><EnumEntry Name="E_A"><Integer Name="Hidden"/></EnumEntry></Enumeration>
      <Integer Name="Dup"><Value>2</Value></Integer>
    </RegisterDescription>)");
    QFeatureDescIndex index;
    index.SetDocument(doc);
    QDomElement e;
    ASSERT_TRUE(index.GetDomElementNode("Dup", e));
    // Two elements named Dup: the later one, whose Value is 2, is kept.
    EXPECT_EQ(e.firstChildElement("Value").text(), "2");
    EXPECT_TRUE(index.GetDomElementNode("Inner", e));
    EXPECT_TRUE(index.GetDomElementNode("E", e));
    EXPECT_FALSE(index.GetDomElementNode("E_A", e));
    EXPECT_FALSE(index.GetDomElementNode("Hidden", e));
    // The root has no Name attribute, so it is never indexed.
    EXPECT_FALSE(index.GetDomElementNode("RegisterDescription", e));
}

TEST(DescIndex, PropertyReadersAndDefaults)
{
    QDomDocument doc = ParseXml(R"(<R>
      <Integer Name="Full" NameSpace="Custom"><DisplayName>Full one</DisplayName>
        <Visibility>Guru</Visibility><Streamable>No</Streamable>
        <Description>say "hi"</Description><pValue>Reg</pValue><pValue>Second</pValue>
        <pIsLocked>Lock</pIsLocked><pIsImplemented>Impl</pIsImplemented></Integer>
      <Float Name="Bare" NameSpace=""><x><Visibility>Guru</Visibility></x></Float>
      <Integer Name="Hidden"><Visibility>Invisible</Visibility></Integer>
    </R>)");
    QFeatureDescIndex index;
    index.SetDocument(doc);
    QDomElement full, bare;
    ASSERT_TRUE(index.GetDomElementNode("Full", full));
    ASSERT_TRUE(index.GetDomElementNode("Bare", bare));
    EXPECT_EQ(QFeatureDescIndex::GetFeatureName(&full), "Full");
    EXPECT_EQ(QFeatureDescIndex::GetFeatureType(&bare), "Float");
    EXPECT_EQ(QFeatureDescIndex::GetFeatureNameSpace(&full), "Custom");
    // An empty NameSpace attribute falls back to Standard, as Streamable falls back to Yes and
    // DisplayName to empty.
    EXPECT_EQ(QFeatureDescIndex::GetFeatureNameSpace(&bare), "Standard");
    EXPECT_EQ(QFeatureDescIndex::GetFeatureVisibility(&full), "Guru");
    EXPECT_EQ(QFeatureDescIndex::GetFeatureVisibility(&bare), "Beginner");  // only direct children count
    EXPECT_EQ(QFeatureDescIndex::GetFeatureStreamable(&full), "No");
    EXPECT_EQ(QFeatureDescIndex::GetFeatureStreamable(&bare), "Yes");
    EXPECT_EQ(QFeatureDescIndex::GetFeatureDisplayName(&full), "Full one");
    EXPECT_EQ(QFeatureDescIndex::GetFeatureDisplayName(&bare), "");
    // Double quotes in the description come back as single quotes.
    EXPECT_EQ(QFeatureDescIndex::GetFeatureDescription(&full), "say 'hi'");
    QString text = "untouched";
    // With two pValue children the first, Reg, is returned.
    EXPECT_TRUE(QFeatureDescIndex::GetPValueText(&full, text));
    EXPECT_EQ(text, "Reg");
    text = "untouched";
    EXPECT_FALSE(QFeatureDescIndex::GetPValueText(&bare, text));
    // A failed lookup leaves the out text as it was.
    EXPECT_EQ(text, "untouched");
    EXPECT_TRUE(QFeatureDescIndex::GetPIsLockedText(&full, text));
    EXPECT_EQ(text, "Lock");
    EXPECT_TRUE(index.GetCategoryImplementedText("Full", text));
    EXPECT_EQ(text, "Impl");
    // An empty name, an unknown name and an element without pIsImplemented all return false.
    EXPECT_FALSE(index.GetCategoryImplementedText("", text));
    EXPECT_FALSE(index.GetCategoryImplementedText("Nowhere", text));
    EXPECT_FALSE(index.GetCategoryImplementedText("Bare", text));
    EXPECT_TRUE(index.IsFeatureVisibility("Full"));
    // Invisible visibility, an unknown name and an empty name all count as not visible; Guru does.
    EXPECT_FALSE(index.IsFeatureVisibility("Hidden"));
    EXPECT_FALSE(index.IsFeatureVisibility("Nowhere"));
    EXPECT_FALSE(index.IsFeatureVisibility(""));
}

TEST(DescIndex, ReferenceTests)
{
    TableNodeReader reader;
    reader.ints = {{"One", 1}, {"Zero", 0}};
    struct Case { const char* ref; bool implemented, available, locked; };
    // An empty reference means implemented and available but not locked; a reference reading 1
    // makes all three true; one reading 0, or one that cannot be read, makes all three false.
    const Case cases[] = {{"", true, true, false}, {"One", true, true, true},
                          {"Zero", false, false, false}, {"Unreadable", false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ref);
        EXPECT_EQ(QFeatureDescIndex::IsFeatureImplemented(&reader, c.ref), c.implemented);
        EXPECT_EQ(QFeatureDescIndex::IsFeatureAvailable(&reader, c.ref), c.available);
        EXPECT_EQ(QFeatureDescIndex::IsFeatureLocked(&reader, c.ref), c.locked);
    }
    // No camera: only the empty reference keeps its meaning.
    EXPECT_TRUE(QFeatureDescIndex::IsFeatureImplemented(nullptr, ""));
    // Without a reader a non-empty reference cannot be read, so it counts as neither implemented
    // nor locked.
    EXPECT_FALSE(QFeatureDescIndex::IsFeatureImplemented(nullptr, "One"));
    EXPECT_FALSE(QFeatureDescIndex::IsFeatureLocked(nullptr, "One"));
}

TEST(DescIndex, IncrementThroughTheValueChainEndsOnCycles)
{
    QDomDocument doc = ParseXml(R"(<R>
      <Integer Name="A"><pValue>B</pValue></Integer>
      <Integer Name="B"><pValue>C</pValue></Integer>
      <IntReg Name="C"><pInc>Unreadable</pInc></IntReg>
      <Integer Name="D"><pValue>E</pValue></Integer>
      <Integer Name="E"><Inc>16</Inc><pValue>A</pValue></Integer>
      <Integer Name="F"><Inc>x</Inc></Integer>
      <Integer Name="G"><pValue>H</pValue></Integer>
      <IntReg Name="H"/>
      <Integer Name="P"><pInc>IncNode</pInc></Integer>
      <Integer Name="Loop1"><pValue>Loop2</pValue></Integer>
      <Integer Name="Loop2"><pValue>Loop3</pValue></Integer>
      <Integer Name="Loop3"><pValue>Loop1</pValue></Integer>
      <Integer Name="Self"><pValue>Self</pValue></Integer>
    </R>)");
    QFeatureDescIndex index;
    index.SetDocument(doc);
    TableNodeReader reader;
    reader.ints = {{"IncNode", 8}};
    struct Case { const char* name; bool ok; long long inc; };
    // A walks to B and C, whose pInc cannot be read, giving 1; D stops at E's literal 16 before
    // E's pValue to A; F's non-numeric Inc gives 0; G ends at H with no increment and nothing to
    // follow, failing; P reads IncNode as 8; the loops, Self and an unknown name fail.
    const Case cases[] = {{"A", true, 1},  {"D", true, 16}, {"F", true, 0},     {"G", false, -5},
                          {"P", true, 8},  {"Loop1", false, -5}, {"Self", false, -5}, {"Nowhere", false, -5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The -5 start value shows that a failed lookup leaves inc unwritten.
        long long inc = -5;
        EXPECT_EQ(index.GetInterIncByPValue(&reader, c.name, inc), c.ok);
        EXPECT_EQ(inc, c.inc);
    }
}

TEST(DescIndex, NameTestsAndNumbers)
{
    EXPECT_TRUE(QFeatureDescIndex::IsIPAddrFeature("GevSCDA"));
    EXPECT_TRUE(QFeatureDescIndex::IsIPAddrFeature("GevPersistentDefaultGateway"));
    // The name checks are case-sensitive.
    EXPECT_FALSE(QFeatureDescIndex::IsIPAddrFeature("gevscda"));
    EXPECT_TRUE(QFeatureDescIndex::IsMacAddrFeature("GevMACAddress"));
    EXPECT_TRUE(QFeatureDescIndex::IsSubNetMaskFeature("GevPersistentSubnetMask"));
    EXPECT_FALSE(QFeatureDescIndex::IsSubNetMaskFeature("GevCurrentIPAddress"));
    struct Case { const char* text; int value; };
    // Only a lowercase 0x prefix parses as hex; an uppercase prefix, empty or non-numeric text and
    // a value beyond the int range all give 0, while a signed decimal parses.
    const Case cases[] = {{"0x1A", 26}, {"26", 26}, {"0X1A", 0}, {"", 0}, {"abc", 0}, {"-3", -3}, {"0xFFFFFFFF", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(QFeatureDescIndex::QString2Int(c.text), c.value) << c.text;
}

TEST(DescIndex, HtmlText)
{
    QString s = "a<b & c";
    QFeatureDescIndex::stringToHtmlFilter(s);
    // The less-than sign, each space and the ampersand are escaped, and the ampersand inside the
    // produced entity is not escaped again.
    EXPECT_EQ(s, "a&lt;b&nbsp;&amp;&nbsp;c");
    s = "\"x'\r\n";
    QFeatureDescIndex::stringToHtmlFilter(s);
    // Double and single quotes become entities, and the carriage return and line feed each become
    // a line break.
    EXPECT_EQ(s, "&quot;x&#39;<br><br>");
    s = "T";
    QFeatureDescIndex::stringToHtmlB(s, QFeatureDescIndex::HighlightColor());
    // The text is wrapped in a bold span in the given color, here the highlight color.
    EXPECT_EQ(s, "<span style=\" color:#3e86e3; font-family:Microsoft yahei ;font-weight:bold\">T</span>");
}

namespace {
// Escapes and then highlights a value, the form each value takes in the expected texts below.
QString B(QString s)
{
    QFeatureDescIndex::stringToHtmlFilter(s);
    QFeatureDescIndex::stringToHtmlB(s, QFeatureDescIndex::HighlightColor());
    return s;
}
}  // namespace

TEST(DescIndex, ValueInformationByType)
{
    QDomDocument doc = ParseXml(R"(<R>
      <Integer Name="Gain"><pInc>GainInc</pInc></Integer>
      <Integer Name="Inverted"><pInc>GainInc</pInc></Integer>
      <Integer Name="GevSCSP"><pInc>GainInc</pInc></Integer>
      <Integer Name="Literal"><Inc>4</Inc></Integer>
      <Float Name="Exposure"/>
      <Enumeration Name="Mode">
        <EnumEntry Name="Off" NameSpace="Standard"><Value>0</Value></EnumEntry>
        <EnumEntry Name="Gone"><Value>1</Value><pIsAvailable>Zero</pIsAvailable></EnumEntry>
        <EnumEntry Name="Guru"><Value>2</Value><Visibility>Guru</Visibility><pIsLocked>One</pIsLocked></EnumEntry>
      </Enumeration>
      <Boolean Name="Flag"/>
    </R>)");
    QFeatureDescIndex index;
    index.SetDocument(doc);
    TableNodeReader reader;
    reader.ints = {{"GainInc", 2}, {"Zero", 0}, {"One", 1}};
    reader.intRanges = {{"Gain", {5, 100, 0}}, {"Inverted", {5, 0, 100}}, {"GevSCSP", {5, 10, 1}},
                        {"Literal", {1, 9, 1}}};
    reader.floatRanges = {{"Exposure", {1.f, 1000000.f, 0.5f}}};
    auto info = [&](const char* name) {
        QDomElement e;
        EXPECT_TRUE(index.GetDomElementNode(name, e));
        return QFeatureDescIndex::GetFeatureValueInfo(&reader, &e);
    };
    // Ranges are given as value, max, min, so Gain shows min 0, max 100 and the increment 2 read
    // through GainInc.
    EXPECT_EQ(info("Gain"), "<br>Min:" + B("0\n") + "Max:" + B("100\n") + "Inc:" + B("2\n"));
    // A max below the min shows no range and no increment.
    EXPECT_EQ(info("Inverted"), "<br>");
    // For this node name only the increment is shown.
    EXPECT_EQ(info("GevSCSP"), "<br>Inc:" + B("2\n"));
    // A literal Inc is not listed; only the range is.
    EXPECT_EQ(info("Literal"), "<br>Min:" + B("1\n") + "Max:" + B("9\n"));
    // Floats show no increment, and a max of one million prints as 1e+06.
    EXPECT_EQ(info("Exposure"), "<br>Min:" + B("0.5\n") + "Max:" + B("1e+06\n"));
    EXPECT_EQ(info("Flag"), "<br>");
    // Gone is left out because its pIsAvailable reads 0; Guru stays although locked, and its
    // missing NameSpace shows empty while Off's missing Visibility shows Beginner.
    EXPECT_EQ(info("Mode"), "<br>" + B("\nOff\n") + "Enum Entry Name:" + B("Off\n") + "Enum Entry Value:" + B("0\n") +
                                "Name Space:" + B("Standard\n") + "Visibility:" + B("Beginner\n") + B("\nGuru\n") +
                                "Enum Entry Name:" + B("Guru\n") + "Enum Entry Value:" + B("2\n") + "Name Space:" +
                                B("\n") + "Visibility:" + B("Guru\n"));
    QDomElement e;
    index.GetDomElementNode("Gain", e);
    // Without a reader no range can be read, so only the break remains.
    EXPECT_EQ(QFeatureDescIndex::GetFeatureValueInfo(nullptr, &e), "<br>");
}

TEST(DescIndex, DocumentationTextKeepsPercentSignsOfTheDescription)
{
    QDomDocument doc = ParseXml(R"(<R><Command Name="Go" NameSpace="Custom">
      <Description>Runs %1 &amp; "%2"</Description><Visibility>Expert</Visibility></Command></R>)");
    QFeatureDescIndex index;
    index.SetDocument(doc);
    QDomElement e;
    ASSERT_TRUE(index.GetDomElementNode("Go", e));
    // The %1 and %2 stay literal rather than being substituted, the quotes turn single, and two
    // line breaks follow the description before it is escaped.
    QString desc = "Runs %1 & '%2'\n\n";
    QFeatureDescIndex::stringToHtmlFilter(desc);
    EXPECT_EQ(QFeatureDescIndex::GetFeatureDocText(nullptr, &e),
              B("Go\n") + desc + "Node Name:" + B("Go\n") + "Type:" + B("Command\n") + "Name Space:" + B("Custom\n") +
                  "Visibility:" + B("Expert\n") + "Streamable:" + B("Yes\n") + "<br>");
}

// A text is shown whole up to the bound, else cut to the bound with an ellipsis, never between
// the two halves of a character outside the 16-bit range.
TEST(DescIndex, ShownTextIsCutToTheBoundWithAnEllipsis)
{
    const QString ellipsis(QChar(0x2026));
    const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E");  // U+1D11E, two UTF-16 units
    // The bound counts UTF-16 units and the ellipsis takes one of them: abcde keeps three letters;
    // with a two-unit character at positions 3 and 4 only ab fits before the ellipsis; a, the
    // character and the ellipsis make exactly four; and a four-unit text is shown whole.
    const struct {
        QString text;
        int chars;
        QString shown;
    } cases[] = {
        {QString(), 4, QString()},
        {"abcd", 4, "abcd"},
        {"abcde", 4, "abc" + ellipsis},
        {"ab" + clef + "de", 4, "ab" + ellipsis},  // the character would be split: it goes whole
        {"a" + clef + "de", 4, "a" + clef + ellipsis},
        {"a" + clef + "d", 4, "a" + clef + "d"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(QFeatureDescIndex::Shown(c.text, c.chars), c.shown);
    }
}
