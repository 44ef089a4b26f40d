// Loading descriptions: the forms cameras deliver, and bad input that must fail cleanly.
#include "TestMap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

using namespace GenApi;

namespace {

// Width is bounded 1 to 4096 and reads a four-byte unsigned big-endian register at 0x100 through
// the port named Device. Every loader case below must end up decoding that register.
const char* kBody = R"(<Integer Name="Width"><pValue>WidthReg</pValue><Min>1</Min><Max>4096</Max></Integer>
<IntReg Name="WidthReg"><Address>0x100</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
<Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></IntReg>)";

// Loads the given bytes, connects a port holding 00 00 02 80 at 0x100 and reads Width. Read big
// endian, that is 2 * 256 + 0x80 = 640, the value each accepted form must yield.
int64_t widthAfterLoad(const std::string& bytes)
{
    CNodeMapRef ref;
    // A byte count is passed rather than relying on a terminator, so trailing zero bytes in the
    // input reach the loader.
    ref._LoadXMLFromData(bytes.data(), bytes.size());
    MemoryPort port;
    port.put(0x100, {0, 0, 2, 0x80});
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void.
    EXPECT_TRUE(ref._Connect(&port, "Device"));
    CIntegerPtr w = ref._GetNode("Width");
    return w->GetValue();
}

// Each form differs from the plain wrapped description in only one respect: trailing zeros, a
// byte-order mark, the older schema namespace, no namespace, or a prefixed one.
TEST(GenApiLoader, AcceptsTheFormsCamerasDeliver)
{
    std::string plain = wrapDescription(kBody);
    // The padded case needs the two-argument string constructor, since one built from a char
    // pointer would stop at the first NUL and append nothing.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"plain", plain},
        {"zero bytes after the root (length rounded up)", plain + std::string("\0\0\0", 3)},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBF" + plain},
        {"schema 1.0 namespace", wrapDescription(kBody, "http://www.genicam.org/GenApi/Version_1_0")},
        {"no namespace", "<RegisterDescription>" + std::string(kBody) + "<Port Name=\"Device\"/></RegisterDescription>"},
        {"prefixed namespace",
         "<g:RegisterDescription xmlns:g=\"http://www.genicam.org/GenApi/Version_1_1\"><g:Integer Name=\"Width\">"
         "<g:pValue>WidthReg</g:pValue></g:Integer><g:IntReg Name=\"WidthReg\"><g:Address>0x100</g:Address>"
         "<g:Length>4</g:Length><g:AccessMode>RW</g:AccessMode><g:pPort>Device</g:pPort>"
         "<g:Endianess>BigEndian</g:Endianess></g:IntReg><g:Port Name=\"Device\"/></g:RegisterDescription>"},
    };
    // All cases expect the same value, so c.what is what tells a failing form apart in the
    // message.
    for (const auto& c : cases)
        EXPECT_EQ(widthAfterLoad(c.bytes), 640) << c.what;
}

TEST(GenApiLoader, LoadsFromAFileAndThroughTheFactory)
{
    std::string path = testing::TempDir() + "/lm_genapi_loader.xml";
    {
        // Binary mode keeps the bytes as written. The inner block closes and flushes the stream
        // before the loader opens the file.
        std::ofstream out(path, std::ios::binary);
        out << wrapDescription(kBody);
    }
    CNodeMapRef ref;
    ref._LoadXMLFromFile(path.c_str());
    EXPECT_NE(ref._GetNode("WidthReg"), nullptr);
    EXPECT_EQ(ref._GetDeviceName(), "Device");

    std::string xml = wrapDescription(kBody);
    // The factory parses the same text as XML. The reference, built with a device name, is then
    // filled from the node map the factory creates for Device.
    CNodeMapFactory factory(ContentType_Xml, xml.data(), xml.size());
    CNodeMapRef viaFactory("Device");
    viaFactory._Initialize(factory.CreateNodeMap("Device"));
    EXPECT_NE(viaFactory._GetNode("Width"), nullptr);
    std::remove(path.c_str());

    CNodeMapRef missing;
    // A missing file raises RuntimeException and leaves the reference without a node map.
    EXPECT_THROW(missing._LoadXMLFromFile("/nonexistent/lm.xml"), GenICam::RuntimeException);
    EXPECT_EQ(missing._Ptr, nullptr);
}

// Every case must throw with a non-empty description, leave _Ptr null, and make later lookups
// throw the fixed 'reference not valid' AccessException.
TEST(GenApiLoader, BadInputRaisesAndLeavesNoNodeMap)
{
    struct Case {
        const char* what;
        std::string xml;
    } cases[] = {
        {"malformed XML", wrapDescription(kBody).substr(0, 200)},
        {"not a description", "<html><body/></html>"},
        {"empty", ""},
        {"bad formula", wrapDescription("<IntSwissKnife Name=\"S\"><Formula>1 +</Formula></IntSwissKnife>")},
        {"formula naming an unknown variable", wrapDescription("<IntSwissKnife Name=\"S\"><Formula>X * 2</Formula></IntSwissKnife>")},
        {"node without a name", wrapDescription("<Integer><Value>1</Value></Integer>")},
        {"bad number", wrapDescription("<Integer Name=\"A\"><Value>twelve</Value></Integer>")},
        {"pPort naming a non-port", wrapDescription(
             "<Integer Name=\"A\"><Value>1</Value></Integer><IntReg Name=\"R\"><Address>0</Address><Length>4</Length>"
             "<pPort>A</pPort></IntReg>")},
        {"register length out of range", wrapDescription(
             "<Register Name=\"R\"><Address>0</Address><Length>0</Length><pPort>Device</pPort></Register>")},
    };
    // A fresh reference per case, so a partial map from one case cannot mask the next.
    for (const auto& c : cases) {
        CNodeMapRef ref;
        try {
            ref._LoadXMLFromString(c.xml.c_str());
            // ADD_FAILURE rather than FAIL keeps the loop going, so every case is still checked
            // when one of them loads.
            ADD_FAILURE() << c.what << " loaded";
        } catch (const GenICam::GenericException& e) {
            EXPECT_STRNE(e.GetDescription(), "") << c.what;
        }
        EXPECT_EQ(ref._Ptr, nullptr) << c.what;
        try {
            // On a reference without a map, _GetNode throws instead of returning null, unlike the
            // unknown-name lookup on a loaded map in the next test.
            ref._GetNode("Width");
            ADD_FAILURE() << c.what;
        } catch (const GenICam::AccessException& e) {
            EXPECT_STREQ(e.GetDescription(), "Feature not present (reference not valid)");
        }
    }
}

// Only nodes that depend on a missing name lose out. A and C become NI and S fails through A,
// while B keeps its value despite an unknown invalidator. Root drops just the missing feature and
// keeps A and B.
TEST(GenApiLoader, DanglingReferencesCostOnlyTheFeaturesThatUseThem)
{
    TestMap m(R"(<Category Name="Root"><pFeature>A</pFeature><pFeature>Gone</pFeature><pFeature>B</pFeature></Category>
<Integer Name="A"><pValue>Nowhere</pValue></Integer>
<Integer Name="B"><Value>2</Value><pInvalidator>Gone</pInvalidator></Integer>
<IntSwissKnife Name="S"><pVariable Name="X">A</pVariable><Formula>X + 1</Formula></IntSwissKnife>
<Converter Name="C"><FormulaTo>FROM</FormulaTo><FormulaFrom>TO</FormulaFrom><pValue>Nowhere</pValue></Converter>)");
    EXPECT_EQ(m.node<INode>("A")->GetAccessMode(), NI);
    EXPECT_EQ(m.node<INode>("C")->GetAccessMode(), NI);
    try {
        m.i("A").GetValue();
        FAIL();
    } catch (const GenICam::AccessException& e) {
        // The message must name the node that could not be found.
        EXPECT_NE(std::string(e.GetDescription()).find("unknown node 'Nowhere'"), std::string::npos);
    }
    EXPECT_THROW(m.i("S").GetValue(), GenICam::GenericException);
    EXPECT_EQ(m.i("B").GetValue(), 2);
    NodeList_t children;
    m.node<INode>("Root")->GetChildren(children);
    EXPECT_EQ(children.size(), 2u);
    EXPECT_EQ(m.ref._GetNode("Nowhere"), nullptr);
}

// A second load is refused with a RuntimeException whose description, what() text and source file
// name are all filled in, and the first map stays usable.
TEST(GenApiLoader, SecondLoadIntoOneReferenceRaisesRuntimeException)
{
    CNodeMapRef ref;
    ref._LoadXMLFromString(wrapDescription(kBody).c_str());
    try {
        ref._LoadXMLFromString(wrapDescription(kBody).c_str());
        FAIL();
    } catch (const GenICam::RuntimeException& e) {
        EXPECT_STREQ(e.GetDescription(), "Node map already created");
        EXPECT_NE(std::string(e.what()).find("Node map already created"), std::string::npos);
        EXPECT_STRNE(e.GetSourceFileName(), "");
    }
    EXPECT_NE(ref._GetNode("Width"), nullptr);  // the first map is kept
}

// Reads a zipped description fixture, and the test is skipped when the fixture is not there.
TEST(GenApiLoader, ZippedDescriptionFromMemory)
{
    std::ifstream in(LM_FIXTURES_DIR "/tlsimu-zipped.zip", std::ios::binary);
    if (!in)
        GTEST_SKIP() << "fixtures absent";
    // Stream iterators copy every byte, zeros included. The extra parentheses around the first
    // argument stop the line from being parsed as a function declaration.
    std::string zip((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CNodeMapRef ref;
    ref._LoadXMLFromZIPData(zip.data(), zip.size());
    EXPECT_NE(ref._GetNode("Width"), nullptr);

    // A damaged archive, a truncated one and plain text given as a zip all fail cleanly.
    std::string damaged = zip;
    // XOR with 0x5A flips bits in bytes 60 to 399, capped at the archive's size, corrupting the
    // archive without changing its length.
    for (size_t i = 60; i < 400 && i < damaged.size(); ++i)
        damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
    // Each bad input gets its own reference, so a map left over from one input cannot hide a
    // failure of the next.
    for (const std::string& bad : {damaged, zip.substr(0, zip.size() / 2), std::string("not a zip at all")}) {
        CNodeMapRef r;
        EXPECT_THROW(r._LoadXMLFromZIPData(bad.data(), bad.size()), GenICam::GenericException);
        EXPECT_EQ(r._Ptr, nullptr);
    }
}

// Kinds this loader does not model still let the file load. ConfRom yields a node and an unknown
// element kind yields none. An unknown child element inside Integer is skipped, and IntKey does
// not become an IInteger.
TEST(GenApiLoader, UnsupportedKindsInsideAValidFileAreTolerated)
{
    TestMap m(R"(<ConfRom Name="Rom"><Unit>4</Unit></ConfRom><SmartFeature Name="Smart"/>
<AdvFeatureLock Name="Lock"/><IntKey Name="Key"/><TextDesc Name="Text"/><Node Name="Plain"/>
<SomethingNew Name="Future"><Value>1</Value></SomethingNew>
<Integer Name="A"><Value>3</Value><FutureElement>x</FutureElement></Integer>)");
    EXPECT_EQ(m.i("A").GetValue(), 3);
    EXPECT_NE(m.ref._GetNode("Rom"), nullptr);
    EXPECT_EQ(m.ref._GetNode("Future"), nullptr);
    EXPECT_EQ(dynamic_cast<IInteger*>(m.ref._GetNode("Key")), nullptr);
}

// Cycles through pValue, through formula variables and through a node's own pIsAvailable must
// raise errors rather than recurse without end. A and B are given the cycle-detect access mode.
TEST(GenApiLoader, ReferenceCyclesAreReportedNotFollowedForever)
{
    TestMap m(R"(<Integer Name="A"><pValue>B</pValue></Integer>
<Integer Name="B"><pValue>A</pValue></Integer>
<IntSwissKnife Name="S"><pVariable Name="X">T</pVariable><Formula>X + 1</Formula></IntSwissKnife>
<IntSwissKnife Name="T"><pVariable Name="Y">S</pVariable><Formula>Y + 1</Formula></IntSwissKnife>
<Integer Name="L"><pIsAvailable>L</pIsAvailable><Value>1</Value></Integer>)");
    EXPECT_EQ(m.node<INode>("A")->GetAccessMode(), _CycleDetectAccesMode);
    EXPECT_THROW(m.i("A").GetValue(), GenICam::GenericException);
    EXPECT_THROW(m.i("S").GetValue(), GenICam::LogicalErrorException);
    EXPECT_THROW(m.i("L").GetValue(), GenICam::GenericException);
    // A long but acyclic chain is fine up to the limit and refused beyond it.
    std::string chain;
    // Builds N0 to N1000, each pointing at the next. From N900 the chain is 100 levels and reads
    // 5; from N0 it is 1000 levels, past the 256 limit named in the message.
    for (int i = 0; i < 1000; ++i)
        chain += "<Integer Name=\"N" + std::to_string(i) + "\"><pValue>N" + std::to_string(i + 1) + "</pValue></Integer>";
    chain += "<Integer Name=\"N1000\"><Value>5</Value></Integer>";
    TestMap deep(chain);
    EXPECT_EQ(deep.i("N900").GetValue(), 5);
    try {
        deep.i("N0").GetValue();
        ADD_FAILURE() << "a chain past the limit was read";
    } catch (const GenICam::GenericException& e) {
        EXPECT_NE(std::string(e.what()).find("not readable: its references nest deeper than 256 levels"),
                  std::string::npos) << e.what();
    }
    EXPECT_THROW(deep.i("N0").SetValue(1), GenICam::AccessException);
    // The same for formula expressions that build on each other.
    std::string exprs = "<IntSwissKnife Name=\"K\"><Constant Name=\"E0\">1</Constant>";
    // E1 to E1999 each add one to the previous expression inside one knife, so evaluating the
    // formula nests about 2000 deep and must throw instead.
    for (int i = 1; i < 2000; ++i)
        exprs += "<Expression Name=\"E" + std::to_string(i) + "\">E" + std::to_string(i - 1) + " + 1</Expression>";
    exprs += "<Formula>E1999</Formula></IntSwissKnife>";
    TestMap deepExprs(exprs);
    EXPECT_THROW(deepExprs.i("K").GetValue(), GenICam::LogicalErrorException);
}

// An int thrown by the port must pass unchanged through the register, the Integer over it, and a
// formula over a converter, without being turned into a GenICam exception.
TEST(GenApiLoader, IntegerThrownByThePortReachesTheCallerUnchanged)
{
    TestMap m(std::string(kBody) + R"(<Converter Name="C"><FormulaTo>FROM</FormulaTo><FormulaFrom>TO * 2</FormulaFrom>
<pValue>Width</pValue></Converter>
<IntSwissKnife Name="S"><pVariable Name="W">C</pVariable><Formula>W + 1</Formula></IntSwissKnife>)");
    // Every port access now throws this code. Each catch compares it as unsigned against the
    // literal as written.
    m.port.failWith = static_cast<int>(0x80000206);
    for (const char* name : {"WidthReg", "Width", "S"}) {
        try {
            m.i(name).GetValue();
            ADD_FAILURE() << name;
        } catch (int code) {
            EXPECT_EQ(static_cast<unsigned>(code), 0x80000206u) << name;
        }
    }
    try {
        m.i("Width").SetValue(8);
        ADD_FAILURE();
    } catch (int code) {
        EXPECT_EQ(static_cast<unsigned>(code), 0x80000206u);
    }
    m.port.failWith = 0;
    // The expected 1 assumes the register, with nothing put at 0x100, reads 0: Width 0, C = 0 * 2,
    // S = 0 + 1.
    EXPECT_EQ(m.i("S").GetValue(), 1);  // nothing was left marked busy by the unwinding
}

// Smart pointers built from a missing node, or from a node of the wrong interface, are invalid and
// throw on use. Valid ones convert to wider interfaces and work with IsReadable and IsWritable.
TEST(GenApiLoader, SmartPointersRefuseNullAndWrongTypes)
{
    TestMap m(kBody);
    CIntegerPtr missing(m.ref._GetNode("Nope"));
    EXPECT_FALSE(missing.IsValid());
    try {
        missing->GetValue();
        FAIL();
    } catch (const GenICam::LogicalErrorException& e) {
        EXPECT_STREQ(e.GetDescription(), "NULL pointer dereferenced");
    }
    CFloatPtr wrongType(m.ref._GetNode("Width"));
    EXPECT_FALSE(wrongType.IsValid());
    CIntegerPtr ok(m.ref._GetNode("Width"));
    ASSERT_TRUE(ok.IsValid());
    // Converting to the broader value interface keeps the pointer valid.
    CValuePtr asValue(ok);
    EXPECT_TRUE(asValue.IsValid());
    EXPECT_FALSE(IsReadable(missing));
    EXPECT_TRUE(IsWritable(ok));
    EXPECT_TRUE(IsReadable(m.ref._GetNode("Width")));
    CRegisterPtr reg(m.ref._GetNode("WidthReg"));
    EXPECT_EQ(reg->GetAddress(), 0x100);
    EXPECT_EQ(reg->GetLength(), 4);
}

} // namespace
