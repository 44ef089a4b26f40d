// The node tree of the handle's node map over a register space in memory: the walk from "Root",
// the feature records per type, writes and the report of the nodes they invalidate.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CLmXmlParse.h"
#include "LmDeviceApi.h"
#include "MemoryPort.h"

namespace {

// Builds a 4-byte unsigned big-endian IntReg on the Device port at the given address, written in
// hex; extra goes right after the opening tag, which is how invalidators are attached.
std::string Reg(const char* name, int address, const char* access = "RW", const std::string& extra = "") {
    char at[16];
    std::snprintf(at, sizeof at, "0x%x", address);
    return std::string("<IntReg Name=\"") + name + "\">" + extra + "<Address>" + at +
           "</Address><Length>4</Length><AccessMode>" + access +
           "</AccessMode><pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></IntReg>\n";
}

// Every register names Device as its pPort, so the port node is appended after the body.
std::string Wrap(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<RegisterDescription ModelName=\"T\" VendorName=\"Lumo\" "
           "SchemaMajorVersion=\"1\" SchemaMinorVersion=\"1\" xmlns=\"http://www.genicam.org/GenApi/Version_1_1\">\n" +
           body + "\n<Port Name=\"Device\"/>\n</RegisterDescription>\n";
}

// Root has three children, and Wide is a register directly under Root. Gain and Many hold constant
// values, while the other features read their registers; Crowd is not reachable from Root.
std::string Description() {
    std::string body = R"(
<Category Name="Root"><ToolTip>top</ToolTip><pFeature>ImageFormat</pFeature><pFeature>Control</pFeature><pFeature>Wide</pFeature></Category>
<Category Name="ImageFormat"><DisplayName>Image Format</DisplayName><pFeature>Width</pFeature><pFeature>PixelFormat</pFeature><pFeature>Gain</pFeature><pFeature>Flag</pFeature><pFeature>DeviceUserID</pFeature></Category>
<Category Name="Control"><pFeature>TriggerSoftware</pFeature><pFeature>Secret</pFeature><pFeature>Linked</pFeature><pFeature>Many</pFeature><pFeature>Block</pFeature></Category>
<Integer Name="Width"><ToolTip>frame width</ToolTip><pInvalidator>WidthReg</pInvalidator><pValue>WidthReg</pValue><Min>16</Min><Max>4096</Max><Inc>8</Inc></Integer>
<Float Name="Gain"><Value>1.5</Value><Min>0.0</Min><Max>10.0</Max></Float>
<Boolean Name="Flag"><pValue>FlagReg</pValue><OnValue>1</OnValue><OffValue>0</OffValue></Boolean>
<StringReg Name="DeviceUserID"><Address>0x200</Address><Length>16</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></StringReg>
<Command Name="TriggerSoftware"><pValue>CmdReg</pValue><CommandValue>1</CommandValue></Command>
<Enumeration Name="PixelFormat">
  <EnumEntry Name="Mono8"><Value>17301505</Value></EnumEntry>
  <EnumEntry Name="BayerRG8"><Value>17301513</Value></EnumEntry>
  <pValue>PixelReg</pValue></Enumeration>
<Register Name="Block"><Address>0x300</Address><Length>8</Length><AccessMode>RO</AccessMode><pPort>Device</pPort></Register>
<Integer Name="Linked"><pValue>LinkedReg</pValue></Integer>
)";
    // This is the register SetUp fills with 640.
    body += Reg("WidthReg", 0x100);
    // A write to Wide invalidates Gain and PixelFormat, which is the report checked in
    // WritesAndTheirReports.
    body += Reg("Wide", 0x104, "RW", "<pInvalidator>Gain</pInvalidator><pInvalidator>PixelFormat</pInvalidator>");
    // Flag has no pInvalidator of its own, so this one on its register is what a write to Flag
    // reports.
    body += Reg("FlagReg", 0x110, "RW", "<pInvalidator>Width</pInvalidator>");
    body += Reg("CmdReg", 0x114);
    body += Reg("PixelReg", 0x118);
    // A write-only register, so a feature read returns no value for Secret.
    body += Reg("Secret", 0x11C, "WO");
    // Twelve invalidators: the list holds ten.
    std::string twelve;
    // Alternates Width and Gain, six of each.
    for (int i = 0; i < 12; ++i) twelve += "<pInvalidator>" + std::string(i % 2 ? "Gain" : "Width") + "</pInvalidator>";
    body += Reg("LinkedReg", 0x120, "RW", twelve);
    body += "<Enumeration Name=\"Many\">";
    // Seventy entries, more than the 64 symbolic names an enumeration record holds; the constant
    // value 3 selects E3.
    for (int i = 0; i < 70; ++i)
        body += "<EnumEntry Name=\"E" + std::to_string(i) + "\"><Value>" + std::to_string(i) + "</Value></EnumEntry>";
    body += "<Value>3</Value></Enumeration>";
    // A category with more children than a node list holds.
    body += "<Category Name=\"Crowd\">";
    // 130 children, two more than a node list holds; each is given an integer constant below.
    for (int i = 0; i < 130; ++i) body += "<pFeature>C" + std::to_string(i) + "</pFeature>";
    body += "</Category>";
    for (int i = 0; i < 130; ++i) body += "<Integer Name=\"C" + std::to_string(i) + "\"><Value>" + std::to_string(i) + "</Value></Integer>";
    return Wrap(body);
}

// Holds what the update callback saw last: how many times it ran, the interface type, and each
// reported node with its type; nodes is replaced on every call.
struct Report {
    int calls = 0;
    uint32_t type = 0;
    std::vector<std::pair<std::string, uint32_t>> nodes;
};

// Registered with a Report as the user pointer; the second argument is not used.
void OnUpdate(LM_XML_InterfaceType type, void*, _LM_XML_NODES_LIST_* list, void* user) {
    auto* report = static_cast<Report*>(user);
    ++report->calls;
    report->type = type;
    report->nodes.clear();
    for (uint32_t i = 0; i < list->nNodeNum; ++i)
        report->nodes.emplace_back(list->stNodes[i].strName, list->stNodes[i].enType);
}

// A node record with only the type and name set, which is enough for lookups by name; the name
// must fit in strName.
_LM_XML_NODE_FEATURE_ NodeNamed(const char* name, uint32_t type) {
    _LM_XML_NODE_FEATURE_ node;
    std::memset(&node, 0, sizeof node);
    node.enType = type;
    std::strcpy(node.strName, name);
    return node;
}

class NodeTree : public ::testing::Test {
protected:
    void SetUp() override {
        // The big-endian bytes give 0x280 = 640.
        port.put(0x100, {0, 0, 0x02, 0x80});        // Width 640
        // 0x01080001 is 17301505, the value of PixelFormat's Mono8 entry.
        port.put(0x118, {0x01, 0x08, 0x00, 0x01});  // Mono8
        // The registers are filled before loading, so every read after the load sees these values.
        ASSERT_EQ(Load(Description()), LM_OK);
        // The callback is registered after the load, so report starts at zero calls.
        parse.XML_RegisterUpdateCallBack(OnUpdate, &report);
    }
    // Returns the parser's code for the given description, which the parser reads through the
    // fixture's port.
    uint32_t Load(const std::string& xml) {
        return parse.XML_LoadFromData(&port, reinterpret_cast<const unsigned char*>(xml.data()),
                                      static_cast<uint32_t>(xml.size()));
    }
    // Members are destroyed in reverse order, so the parser goes before the port it was given.
    MemoryPort port;
    CLmXmlParse parse;
    Report report;
};

TEST_F(NodeTree, WalkFromRootReachesEveryFeatureWithItsRecord) {
    _LM_XML_NODE_FEATURE_ root;
    std::memset(&root, 0, sizeof root);
    // Preset so the test can check that GetRootNode leaves strDescription alone.
    std::strcpy(root.strDescription, "mine");
    ASSERT_EQ(parse.XML_GetRootNode(&root), LM_OK);
    EXPECT_STREQ(root.strName, "Root");
    EXPECT_STREQ(root.strToolTip, "top");
    EXPECT_EQ(root.enType, static_cast<uint32_t>(LM_XML_ICategory));
    EXPECT_STREQ(root.strDescription, "mine") << "left as the caller had it";

    // Node lists are allocated on the heap because each one holds 128 node records.
    auto list = std::make_unique<_LM_XML_NODES_LIST_>();
    std::vector<std::string> features;
    // Descends into categories without recording them; every other child has its feature read into
    // an oversized 16 KiB buffer filled with 0xCD, and its name is recorded.
    std::function<void(_LM_XML_NODE_FEATURE_&)> walk = [&](_LM_XML_NODE_FEATURE_& node) {
        auto children = std::make_unique<_LM_XML_NODES_LIST_>();
        ASSERT_EQ(parse.XML_GetChildren(&node, children.get()), LM_OK) << node.strName;
        for (uint32_t i = 0; i < children->nNodeNum; ++i) {
            _LM_XML_NODE_FEATURE_& child = children->stNodes[i];
            if (child.enType == LM_XML_ICategory) {
                walk(child);
                continue;
            }
            std::vector<unsigned char> feature(16 * 1024, 0xCD);
            EXPECT_EQ(parse.XML_GetNodeFeature(&child, feature.data()), LM_OK) << child.strName;
            features.push_back(child.strName);
        }
    };
    walk(root);
    // The walk is depth first in pFeature order: the five features of ImageFormat, then the five
    // of Control, then Wide.
    EXPECT_EQ(features, (std::vector<std::string>{"Width", "PixelFormat", "Gain", "Flag", "DeviceUserID",
                                                  "TriggerSoftware", "Secret", "Linked", "Many", "Block", "Wide"}));

    _LM_XML_NODE_FEATURE_ format = NodeNamed("ImageFormat", LM_XML_ICategory);
    ASSERT_EQ(parse.XML_GetChildren(&format, list.get()), LM_OK);
    ASSERT_EQ(list->nNodeNum, 5u);
    EXPECT_STREQ(list->stNodes[0].strToolTip, "frame width");
    // Index 1 is PixelFormat, the second pFeature of ImageFormat.
    EXPECT_EQ(list->stNodes[1].enType, static_cast<uint32_t>(LM_XML_IEnumeration));
}

TEST_F(NodeTree, ChildrenBeyondTheListAreLeftOut) {
    // The 16 words that follow the list show whether GetChildren writes past its end.
    struct Guarded {
        _LM_XML_NODES_LIST_ list;
        uint32_t after[16];
    };
    auto g = std::make_unique<Guarded>();
    // With 0xAB in every byte, any write past the list changes after[0].
    std::memset(g.get(), 0xAB, sizeof *g);
    _LM_XML_NODE_FEATURE_ crowd = NodeNamed("Crowd", LM_XML_ICategory);
    ASSERT_EQ(parse.XML_GetChildren(&crowd, &g->list), LM_OK);
    // Of the 130 children only C0 to C127 fit; the rest are dropped and the call still returns
    // LM_OK.
    EXPECT_EQ(g->list.nNodeNum, 128u);
    EXPECT_STREQ(g->list.stNodes[127].strName, "C127");
    EXPECT_EQ(g->after[0], 0xABABABABu);
}

TEST_F(NodeTree, FeatureRecordsByType) {
    _LM_XML_NODE_FEATURE_ width = NodeNamed("Width", LM_XML_IInteger);
    std::strcpy(width.strDisplayName, "from the caller");
    _LM_XML_INTEGER_FEATURE_ i;
    // The value comes from WidthReg, and the range and increment come from the Integer's Min, Max
    // and Inc.
    ASSERT_EQ(parse.XML_GetNodeFeature(&width, &i), LM_OK);
    EXPECT_EQ(i.nValue, 640);
    EXPECT_EQ(i.nMinValue, 16);
    EXPECT_EQ(i.nMaxValue, 4096);
    EXPECT_EQ(i.nIncrement, 8);
    EXPECT_EQ(i.enAccessMode, 4u);
    // The fields the integer record shares with the node record are copied from the caller's node,
    // so a display name the caller set comes back.
    EXPECT_STREQ(i.strDisplayName, "from the caller") << "head copied from the node record";

    _LM_XML_NODE_FEATURE_ secret = NodeNamed("Secret", LM_XML_IInteger);
    // The 0x55 fill shows that value and max are written as zero for a write-only register, not
    // left as they were.
    std::memset(&i, 0x55, sizeof i);
    ASSERT_EQ(parse.XML_GetNodeFeature(&secret, &i), LM_OK);
    EXPECT_EQ(i.enAccessMode, 2u);
    EXPECT_EQ(i.nValue, 0);
    EXPECT_EQ(i.nMaxValue, 0);

    _LM_XML_NODE_FEATURE_ format = NodeNamed("PixelFormat", LM_XML_IEnumeration);
    _LM_XML_ENUMERATION_FEATURE_ e;
    ASSERT_EQ(parse.XML_GetNodeFeature(&format, &e), LM_OK);
    EXPECT_EQ(e.nSymbolicNum, 2u);
    EXPECT_STREQ(e.strSymbolic[1], "BayerRG8");
    EXPECT_STREQ(e.strCurrentSymbolic, "Mono8");
    // The value is read from PixelReg as SetUp set it, and its symbolic name is found from it.
    EXPECT_EQ(e.nValue, 0x01080001);
    EXPECT_STREQ(e.strName, "PixelFormat");

    _LM_XML_NODE_FEATURE_ many = NodeNamed("Many", LM_XML_IEnumeration);
    ASSERT_EQ(parse.XML_GetNodeFeature(&many, &e), LM_OK);
    // Seventy entries are capped at 64, but the current symbolic is still found from the constant
    // value 3.
    EXPECT_EQ(e.nSymbolicNum, 64u) << "bounded by the record";
    EXPECT_STREQ(e.strCurrentSymbolic, "E3");

    _LM_XML_NODE_FEATURE_ asEntry = NodeNamed("PixelFormat", LM_XML_IEnumEntry);
    auto entry = std::make_unique<_LM_XML_ENUMENTRY_FEATURE_>();
    // Asking for PixelFormat as an enum entry gives the entry for its current value, Mono8.
    ASSERT_EQ(parse.XML_GetNodeFeature(&asEntry, entry.get()), LM_OK);
    EXPECT_EQ(entry->nValue, 0x01080001);
    _LM_XML_NODE_FEATURE_ entryNode = NodeNamed("EnumEntry_PixelFormat_Mono8", LM_XML_IEnumEntry);
    // Entry names, whether prefixed or bare, are not looked up as nodes of their own.
    EXPECT_EQ(parse.XML_GetNodeFeature(&entryNode, entry.get()), LM_E_PARAMETER);
    _LM_XML_NODE_FEATURE_ mono8 = NodeNamed("Mono8", LM_XML_IEnumEntry);
    EXPECT_EQ(parse.XML_GetNodeFeature(&mono8, entry.get()), LM_E_PARAMETER);

    _LM_XML_NODE_FEATURE_ block = NodeNamed("Block", LM_XML_IRegister);
    _LM_XML_REGISTER_FEATURE_ r;
    ASSERT_EQ(parse.XML_GetNodeFeature(&block, &r), LM_OK);
    EXPECT_EQ(r.nAddrValue, 0x300);

    _LM_XML_NODE_FEATURE_ category = NodeNamed("Control", LM_XML_ICategory);
    // A category has no feature record.
    EXPECT_EQ(parse.XML_GetNodeFeature(&category, &r), LM_E_SUPPORT);
    _LM_XML_NODE_FEATURE_ wrongType = NodeNamed("Gain", LM_XML_IInteger);
    // Gain is a Float, so asking for it as an Integer is refused: the type must match the node.
    EXPECT_EQ(parse.XML_GetNodeFeature(&wrongType, &i), LM_E_PARAMETER);
    _LM_XML_NODE_FEATURE_ missing = NodeNamed("Nothing", LM_XML_ICategory);
    EXPECT_EQ(parse.XML_GetChildren(&missing, std::make_unique<_LM_XML_NODES_LIST_>().get()), LM_E_PARAMETER);
}

TEST_F(NodeTree, WritesAndTheirReports) {
    // float: written, no report
    _LM_XML_FLOAT_FEATURE_ f;
    std::memset(&f, 0, sizeof f);
    std::strcpy(f.strName, "Gain");
    f.dfValue = 2.5;
    // Gain has no invalidators, so the write triggers no callback.
    ASSERT_EQ(parse.XML_UpdateNodeFeature(LM_XML_IFloat, &f), LM_OK);
    EXPECT_EQ(report.calls, 0);
    _LMCC_FLOATVALUE_T gain{};
    parse.GetFloatValue("Gain", &gain);
    EXPECT_FLOAT_EQ(gain.fCurValue, 2.5f);

    // integer with two invalidators
    _LM_XML_INTEGER_FEATURE_ i;
    std::memset(&i, 0, sizeof i);
    std::strcpy(i.strName, "Wide");
    i.nValue = 7;
    ASSERT_EQ(parse.XML_UpdateNodeFeature(LM_XML_IInteger, &i), LM_OK);
    // 7 is written big-endian at Wide's address.
    EXPECT_EQ(port.get(0x104, 4), (std::vector<uint8_t>{0, 0, 0, 7}));
    ASSERT_EQ(report.calls, 1);
    EXPECT_EQ(report.type, static_cast<uint32_t>(LM_XML_IInteger));
    // The nodes come in the order of Wide's pInvalidator list, each with its own interface type.
    EXPECT_EQ(report.nodes, (std::vector<std::pair<std::string, uint32_t>>{{"Gain", LM_XML_IFloat},
                                                                           {"PixelFormat", LM_XML_IEnumeration}}));

    // boolean without invalidators of its own: those of its pValue register
    _LM_XML_BOOLEAN_FEATURE_ b;
    std::memset(&b, 0, sizeof b);
    std::strcpy(b.strName, "Flag");
    b.bValue = 1;
    ASSERT_EQ(parse.XML_UpdateNodeFeature(LM_XML_IBoolean, &b), LM_OK);
    ASSERT_EQ(report.calls, 2);
    EXPECT_EQ(report.nodes, (std::vector<std::pair<std::string, uint32_t>>{{"Width", LM_XML_IInteger}}));

    // twelve invalidators: ten reported
    std::strcpy(i.strName, "Linked");
    // Linked has no invalidators, so the twelve come from LinkedReg and only ten are reported.
    ASSERT_EQ(parse.XML_UpdateNodeFeature(LM_XML_IInteger, &i), LM_OK);
    EXPECT_EQ(report.nodes.size(), 10u);

    // enumeration by symbolic name; an unknown one writes nothing
    _LM_XML_ENUMERATION_FEATURE_ e;
    std::memset(&e, 0, sizeof e);
    std::strcpy(e.strName, "PixelFormat");
    std::strcpy(e.strCurrentSymbolic, "BayerRG8");
    ASSERT_EQ(parse.XML_UpdateNodeFeature(LM_XML_IEnumeration, &e), LM_OK);
    // The write fills nValue from the symbolic name, BayerRG8's 17301513 = 0x01080009, and writes
    // it big-endian to PixelReg.
    EXPECT_EQ(e.nValue, 0x01080009);
    EXPECT_EQ(port.get(0x118, 4), (std::vector<uint8_t>{0x01, 0x08, 0x00, 0x09}));
    std::strcpy(e.strCurrentSymbolic, "Mono16");
    const int writes = port.writes;
    // Mono16 is not an entry, so the call fails before any port write.
    EXPECT_EQ(parse.XML_UpdateNodeFeature(LM_XML_IEnumeration, &e), LM_E_UNKNOW);
    EXPECT_EQ(port.writes, writes);

    // Writes through the register interface are not supported.
    EXPECT_EQ(parse.XML_UpdateNodeFeature(LM_XML_IRegister, &i), LM_E_SUPPORT);
    EXPECT_EQ(parse.XML_UpdateNodeFeature(LM_XML_IInteger, nullptr), LM_E_PARAMETER);
    std::strcpy(i.strName, "Nothing");
    // An unknown name is refused with the parameter code.
    EXPECT_EQ(parse.XML_UpdateNodeFeature(LM_XML_IInteger, &i), LM_E_PARAMETER);

    // a null callback switches the report off
    parse.XML_RegisterUpdateCallBack(nullptr, nullptr);
    std::strcpy(i.strName, "Wide");
    ASSERT_EQ(parse.XML_UpdateNodeFeature(LM_XML_IInteger, &i), LM_OK);
    // The write succeeds but no callback runs, so calls stays at the 3 that the Linked write
    // reached.
    EXPECT_EQ(report.calls, 3);
}

// GetInvalidators follows pValue links to find the invalidators; a cycle from A to B and back must
// end with an empty list instead of looping.
TEST(NodeTreeMaps, ACycleOfValueLinksEndsTheInvalidatorWalk) {
    // A and B name each other as their value; only the walk is asked, never a value.
    std::string xml = Wrap(R"(<Category Name="Root"><pFeature>A</pFeature></Category>
<Integer Name="A"><pValue>B</pValue></Integer><Integer Name="B"><pValue>A</pValue></Integer>)");
    MemoryPort port;
    CLmXmlParse parse;
    if (parse.XML_LoadFromData(&port, reinterpret_cast<const unsigned char*>(xml.data()),
                               static_cast<uint32_t>(xml.size())) != LM_OK)
        GTEST_SKIP() << "the node map refuses the cycle itself";
    _INVALIDATOR_LIST_T list;
    EXPECT_EQ(parse.GetInvalidators("A", &list), LM_OK);
    EXPECT_EQ(list.nNum, 0u);
}

TEST(NodeTreeMaps, WithoutRootOrWithoutNodeMap) {
    MemoryPort port;
    CLmXmlParse parse;
    _LM_XML_NODE_FEATURE_ node = NodeNamed("Width", LM_XML_IInteger);
    auto list = std::make_unique<_LM_XML_NODES_LIST_>();
    _LM_XML_INTEGER_FEATURE_ i;
    // With nothing loaded, the tree calls give the generic code and the feature calls give the
    // access code.
    EXPECT_EQ(parse.XML_GetRootNode(&node), LM_E_GC_GENERIC);
    EXPECT_EQ(parse.XML_GetChildren(&node, list.get()), LM_E_GC_GENERIC);
    EXPECT_EQ(parse.XML_GetNodeFeature(&node, &i), LM_E_GC_ACCESS);
    EXPECT_EQ(parse.XML_UpdateNodeFeature(LM_XML_IInteger, &i), LM_E_GC_ACCESS);

    // The description has a single register and no Root category, so it loads but GetRootNode
    // still fails.
    std::string xml = Wrap(Reg("Width", 0x100));
    ASSERT_EQ(parse.XML_LoadFromData(&port, reinterpret_cast<const unsigned char*>(xml.data()),
                                     static_cast<uint32_t>(xml.size())), LM_OK);
    EXPECT_EQ(parse.XML_GetRootNode(&node), LM_E_GC_GENERIC);
    // A null record is refused with the parameter code, which is kept apart from a missing root.
    EXPECT_EQ(parse.XML_GetRootNode(nullptr), LM_E_PARAMETER);
}

TEST(NodeTreeExports, AHandleWithoutNodeMapRefusesAfterTheRecordChecks) {
    _LM_CC_DEVICE_INFO_ device;
    std::memset(&device, 0, sizeof device);
    device.nTLayerType = LM_CC_GIGE_DEVICE;
    void* h = nullptr;
    ASSERT_EQ(LM_CC_CreateHandleWithoutLog(&h, &device), 0);
    _LM_XML_NODE_FEATURE_ node = NodeNamed("Root", LM_XML_ICategory);
    auto list = std::make_unique<_LM_XML_NODES_LIST_>();
    EXPECT_EQ(static_cast<uint32_t>(LM_XML_GetRootNode(h, nullptr)), LM_E_PARAMETER);
    // Each call checks its records before the handle's state, so a null record gives the parameter
    // code and a valid one gives the call-order code on a handle that was never opened.
    EXPECT_EQ(static_cast<uint32_t>(LM_XML_GetRootNode(h, &node)), LM_E_CALLORDER);
    EXPECT_EQ(static_cast<uint32_t>(LM_XML_GetChildren(h, &node, nullptr)), LM_E_PARAMETER);
    EXPECT_EQ(static_cast<uint32_t>(LM_XML_GetChildren(h, &node, list.get())), LM_E_CALLORDER);
    EXPECT_EQ(static_cast<uint32_t>(LM_XML_GetNodeFeature(h, &node, nullptr)), LM_E_PARAMETER);
    EXPECT_EQ(static_cast<uint32_t>(LM_XML_UpdateNodeFeature(h, LM_XML_IInteger, nullptr)), LM_E_PARAMETER);
    // Types outside the enumeration, as a C caller can pass them.
    auto update = reinterpret_cast<int (*)(void*, uint32_t, void*)>(&LM_XML_UpdateNodeFeature);
    _LM_XML_INTEGER_FEATURE_ integer{};
    for (uint32_t type : {0u, 1u, 12u, 99u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(static_cast<uint32_t>(update(h, type, &integer)), LM_E_PARAMETER);
    }
    // A valid type with a valid record reaches the state check.
    EXPECT_EQ(static_cast<uint32_t>(update(h, LM_XML_IInteger, &integer)), LM_E_CALLORDER);
    // Registering a callback also needs a loaded node map.
    EXPECT_EQ(static_cast<uint32_t>(LM_XML_RegisterUpdateCallBack(h, nullptr, nullptr)), LM_E_CALLORDER);
    ASSERT_EQ(LM_CC_DestroyHandle(h), 0);
    // Once the handle is destroyed, the handle code comes before any other check.
    EXPECT_EQ(static_cast<uint32_t>(LM_XML_GetRootNode(h, &node)), LM_E_HANDLE);
}

}  // namespace
