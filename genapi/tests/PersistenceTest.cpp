// Feature bags and the device-file streams over the standard file-access features.
#include "FileDevicePort.h"
#include "TestMap.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

using namespace GenApi;
using Bytes = std::vector<uint8_t>;

namespace {

const char* kFeatures = R"(<Category Name="Root"><pFeature>Width</pFeature><pFeature>GainSelector</pFeature>
<pFeature>Gain</pFeature><pFeature>Exposure</pFeature><pFeature>Mode</pFeature><pFeature>Hidden</pFeature>
<pFeature>Temperature</pFeature></Category>
<Integer Name="Width"><Streamable>Yes</Streamable><pValue>WidthReg</pValue><Min>8</Min><Max>4096</Max><Inc>8</Inc></Integer>
<IntReg Name="WidthReg"><Address>0x100</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
<Endianess>BigEndian</Endianess></IntReg>
<Enumeration Name="GainSelector"><Streamable>Yes</Streamable><EnumEntry Name="All"><Value>0</Value></EnumEntry>
<EnumEntry Name="Red"><Value>1</Value></EnumEntry><EnumEntry Name="Blue"><Value>2</Value></EnumEntry>
<Value>1</Value><pSelected>Gain</pSelected></Enumeration>
<Integer Name="Gain"><Streamable>Yes</Streamable><pValue>GainReg</pValue><Min>0</Min><Max>100</Max></Integer>
<IntReg Name="GainReg"><Address>0x200</Address><pIndex Offset="4">GainSelector</pIndex><Length>4</Length>
<AccessMode>RW</AccessMode><pPort>Device</pPort><Endianess>BigEndian</Endianess></IntReg>
<Float Name="Exposure"><Streamable>Yes</Streamable><Value>1000.5</Value><Min>10</Min><Max>1000000</Max></Float>
<Enumeration Name="Mode"><Streamable>Yes</Streamable><EnumEntry Name="Off"><Value>0</Value></EnumEntry>
<EnumEntry Name="On"><Value>1</Value></EnumEntry><Value>1</Value></Enumeration>
<Integer Name="Hidden"><Value>5</Value></Integer>
<Integer Name="Temperature"><Streamable>Yes</Streamable><pValue>TempReg</pValue></Integer>
<IntReg Name="TempReg"><Address>0x300</Address><Length>4</Length><AccessMode>RO</AccessMode><pPort>Device</pPort></IntReg>)";

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

TEST(GenApiFeatureBag, StoresStreamableFeaturesWithEverySelectorValue)
{
    TestMap m(kFeatures);
    // Width's register holds 0x00000280 big-endian, which is 640: a multiple of the increment 8
    // and inside 8 to 4096.
    m.port.put(0x100, {0, 0, 2, 0x80});
    // Gain's address is 0x200 plus 4 times the selector value. All (0) reads 10 at 0x200, Red (1)
    // reads 20 at 0x204 and Blue (2) reads 30 at 0x208.
    m.port.put(0x200, {0, 0, 0, 10});
    m.port.put(0x204, {0, 0, 0, 20});
    m.port.put(0x208, {0, 0, 0, 30});
    CFeatureBag bag("Model X");
    // There are ten value lines: Width, three selector and Gain pairs, the selector set back to
    // Red, Exposure and Mode. Hidden has no Streamable and Temperature's register is read-only, so
    // neither is stored.
    EXPECT_EQ(bag.StoreToBag(m.ref._Ptr), 10);
    std::vector<std::string> expected = {
        "# {05D8C294-F295-4dfb-9D01-096BD04049F4}", "# GenApi persistence file (version 3.0.0)", "# Model X",
        "Width\t640", "GainSelector\tAll", "Gain\t10", "GainSelector\tRed", "Gain\t20", "GainSelector\tBlue",
        "Gain\t30", "GainSelector\tRed", "Exposure\t1000.5", "Mode\tOn"};
    EXPECT_EQ(lines(bag.ToString().str()), expected);
    // Storing steps the selector through every entry and then writes back the entry it had before,
    // which is Red here.
    EXPECT_EQ(m.node<IEnumeration>("GainSelector")->ToString(), "Red");  // put back

    CFeatureBag limited;
    // With three as the second argument the count returned is three, not ten, and three lines are
    // used up within the first selector pair.
    EXPECT_EQ(limited.StoreToBag(m.ref._Ptr, 3), 3);
    gcstring_vector filter{"GainSelector", "Mode"};
    CFeatureBag filtered;
    // -1 leaves the count uncapped, while the filter names the features to store.
    filtered.StoreToBag(m.ref._Ptr, -1, &filter);
    // Three header lines plus two value lines.
    EXPECT_EQ(lines(filtered.ToString().str()).size(), 3u + 2u);
}

TEST(GenApiFeatureBag, TextRoundTripAndLoadWritesEverythingBack)
{
    TestMap m(kFeatures);
    m.port.put(0x100, {0, 0, 2, 0x80});
    m.port.put(0x200, {0, 0, 0, 10});
    m.port.put(0x204, {0, 0, 0, 20});
    m.port.put(0x208, {0, 0, 0, 30});
    CFeatureBag saved;
    saved.StoreToBag(m.ref._Ptr);
    std::stringstream file;
    // The bag is written through the stream operator and read back into a fresh bag, so the text
    // form alone carries everything LoadFromBag uses.
    file << saved;

    // This second map's registers were never put, so every byte checked below got there through
    // LoadFromBag.
    TestMap other(kFeatures);
    CFeatureBag loaded;
    file >> loaded;
    EXPECT_EQ(loaded.ToString(), saved.ToString());
    EXPECT_TRUE(loaded.LoadFromBag(other.ref._Ptr));
    EXPECT_EQ(other.port.get(0x100, 4), (Bytes{0, 0, 2, 0x80}));
    // Reading 12 bytes from 0x200 checks the three selector slots 0x200, 0x204 and 0x208 at once.
    EXPECT_EQ(other.port.get(0x200, 12), (Bytes{0, 0, 0, 10, 0, 0, 0, 20, 0, 0, 0, 30}));
    // The last selector line in the bag sets Red again after the loop over entries.
    EXPECT_EQ(other.node<IEnumeration>("GainSelector")->ToString(), "Red");
    EXPECT_DOUBLE_EQ(other.f("Exposure").GetValue(), 1000.5);
}

TEST(GenApiFeatureBag, BadFilesAndBadValues)
{
    // An empty stream, a stream with no header lines and a stream whose first line is not the
    // expected identifier all make the stream operator throw.
    for (const char* text : {"", "Width\t640\n", "# something else\nWidth\t640\n"}) {
        std::istringstream in(text);
        CFeatureBag bag;
        EXPECT_THROW(in >> bag, GenICam::RuntimeException) << text;
    }
    TestMap m(kFeatures);
    // Lines end in CRLF, and the second and third header lines hold arbitrary text. Width 9999 is
    // above the maximum 4096 and Nope names no node; these are the two errors collected below.
    std::istringstream in("# {05D8C294-F295-4dfb-9D01-096BD04049F4}\r\n# v\r\n# n\r\nWidth\t9999\r\nNope\t1\r\n"
                          "Mode\tOff\r\n");
    CFeatureBag bag;
    in >> bag;
    gcstring_vector errors;
    // With the flag and an error list, loading goes on past failing lines and returns false. Each
    // failing line adds one message, the Width one first, starting with the feature name and a
    // colon.
    EXPECT_FALSE(bag.LoadFromBag(m.ref._Ptr, true, &errors));
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].substr(0, 6), "Width:");
    EXPECT_EQ(m.node<IEnumeration>("Mode")->ToString(), "Off");  // the good line was applied
    m.node<IEnumeration>("Mode")->FromString("On");
    // Without the error list the load throws, and the exception is the range error of Width, the
    // first failing line in the file.
    EXPECT_THROW(bag.LoadFromBag(m.ref._Ptr), GenICam::OutOfRangeException);
    EXPECT_EQ(m.node<IEnumeration>("Mode")->ToString(), "Off");  // written before the first failure was raised
}

// A camera whose gain register shows the gain of the channel its selector register picks, as
// cameras with one register per selected feature do.
class SelectorPort : public MemoryPort {
public:
    // The selector register is at 0x100 and the gain register at 0x200. Only the selector's first
    // byte picks the channel, so only selector values below 256 are told apart.
    static constexpr int64_t kSelector = 0x100, kGain = 0x200;
    // Every read, at any address, first copies the selected channel's stored gain into the gain
    // register, so a read of the gain always matches the current selector byte.
    void Read(void* buf, int64_t address, int64_t length) override
    {
        put(kGain, gains[selector()]);
        MemoryPort::Read(buf, address, length);
    }
    // After a write to the gain register, its four bytes are saved under the current channel, so
    // later reads with that channel selected return them.
    void Write(const void* buf, int64_t address, int64_t length) override
    {
        MemoryPort::Write(buf, address, length);
        if (address == kGain)
            gains[selector()] = get(kGain, 4);
    }
    // Per-channel gain bytes, big-endian as GainReg reads them: channel 1 (Red) holds 10 and
    // channel 2 (Blue) holds 20.
    std::map<uint32_t, Bytes> gains{{1, {0, 0, 0, 10}}, {2, {0, 0, 0, 20}}};

private:
    uint32_t selector() const { return get(kSelector, 1)[0]; }
};

// Gain over GainReg, selected by GainSelector (a register of its own) through pSelected alone.
TEST(GenApiSelectors, WritingTheSelectorRefreshesWhatTheSelectedFeatureReads)
{
    struct Case {
        const char* kind;
        const char* gain;
        const char* red;  // the gain as text, 10 in the camera for red and 20 for blue
        const char* blue;
    };
    // Three kinds of Gain sit over the same register. The Converter divides the register value by
    // 10, so 10 and 20 show as 1 and 2; the enumeration maps 10 and 20 to Low and High.
    const Case cases[] = {
        {"Integer", R"(<Integer Name="Gain"><Streamable>Yes</Streamable><pValue>GainReg</pValue></Integer>)", "10", "20"},
        {"Float through a Converter", R"(<Float Name="Gain"><Streamable>Yes</Streamable><pValue>GainConv</pValue></Float>
<Converter Name="GainConv"><FormulaTo>FROM * 10</FormulaTo><FormulaFrom>TO / 10</FormulaFrom><pValue>GainReg</pValue>
</Converter>)", "1", "2"},
        {"Enumeration", R"(<Enumeration Name="Gain"><Streamable>Yes</Streamable><EnumEntry Name="Low"><Value>10</Value>
</EnumEntry><EnumEntry Name="High"><Value>20</Value></EnumEntry><EnumEntry Name="Top"><Value>30</Value></EnumEntry>
<pValue>GainReg</pValue></Enumeration>)", "Low", "High"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // GainSelector has its own register and no pIndex links it to GainReg. Only the pSelected
        // entry ties a selector write to what Gain reads.
        const std::string body = std::string(R"(<Category Name="Root"><pFeature>GainSelector</pFeature><pFeature>Gain</pFeature>
</Category>
<Enumeration Name="GainSelector"><Streamable>Yes</Streamable><EnumEntry Name="Red"><Value>1</Value></EnumEntry>
<EnumEntry Name="Blue"><Value>2</Value></EnumEntry><pValue>GainSelectorReg</pValue><pSelected>Gain</pSelected>
</Enumeration>
<IntReg Name="GainSelectorReg"><Address>0x100</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
</IntReg>
<IntReg Name="GainReg"><Address>0x200</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
<Endianess>BigEndian</Endianess></IntReg>
)") + c.gain;
        struct Camera {
            explicit Camera(const std::string& body)
            {
                // The selector starts at 1 (Red) before the map loads, so the first read of Gain
                // shows Red's gain.
                port.put(SelectorPort::kSelector, {1, 0, 0, 0});
                ref._LoadXMLFromString(wrapDescription(body));
                ref._Connect(&port, "Device");
            }
            // Reads Gain through IValue, so the same check works for the integer, float and
            // enumeration kinds.
            std::string gain() { return dynamic_cast<IValue*>(ref._GetNode("Gain"))->ToString().str(); }
            void select(const char* channel) { CEnumerationPtr(ref._GetNode("GainSelector"))->FromString(channel); }
            SelectorPort port;
            CNodeMapRef ref;
        } camera(body);
        const std::string ten = c.red, twenty = c.blue;
        // Switching back and forth checks that each selection refreshes Gain instead of returning
        // the value cached for the previous channel.
        EXPECT_EQ(camera.gain(), ten);
        camera.select("Blue");
        EXPECT_EQ(camera.gain(), twenty);
        camera.select("Red");
        EXPECT_EQ(camera.gain(), ten);
        camera.select("Blue");
        EXPECT_EQ(camera.gain(), twenty);

        // A feature file stores each channel's own gain, and loading it sets each channel.
        CFeatureBag bag;
        bag.StoreToBag(camera.ref._Ptr);
        std::vector<std::string> text = lines(bag.ToString().str());
        // Skips the three header lines.
        std::vector<std::string> values(text.begin() + 3, text.end());
        // The last line sets back Blue, the channel selected when storing began.
        EXPECT_EQ(values, (std::vector<std::string>{"GainSelector\tRed", "Gain\t" + ten, "GainSelector\tBlue",
                                                    "Gain\t" + twenty, "GainSelector\tBlue"}));
        Camera other(body);
        // Both channels start at 30 here, so the checks below pass only if the load writes each
        // channel's own gain.
        other.port.gains = {{1, {0, 0, 0, 30}}, {2, {0, 0, 0, 30}}};
        // Reading Gain once leaves 30 cached under Red; after the load, Red's slot must still hold
        // 10.
        other.gain();  // cached under Red
        ASSERT_TRUE(bag.LoadFromBag(other.ref._Ptr));
        EXPECT_EQ(other.port.gains[1], (Bytes{0, 0, 0, 10}));
        EXPECT_EQ(other.port.gains[2], (Bytes{0, 0, 0, 20}));
    }
}

// Another feature's availability follows the selected feature's register, so it follows the
// selector too.
TEST(GenApiSelectors, WhatReadsTheSelectedRegisterWorksOutItsAccessAgain)
{
    // HasGain is 1 only while GainReg reads above zero, and Boost is available only while HasGain
    // is true. HasGain reads the register directly, not through Gain.
    TestMap m(R"(<Enumeration Name="GainSelector"><EnumEntry Name="Red"><Value>1</Value></EnumEntry>
<EnumEntry Name="Blue"><Value>2</Value></EnumEntry><pValue>GainSelectorReg</pValue><pSelected>Gain</pSelected>
</Enumeration>
<IntReg Name="GainSelectorReg"><Address>0x100</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
</IntReg>
<IntReg Name="GainReg"><Address>0x200</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
<Endianess>BigEndian</Endianess></IntReg>
<Integer Name="Gain"><pValue>GainReg</pValue></Integer>
<IntSwissKnife Name="HasGain"><pVariable Name="G">GainReg</pVariable><Formula>G > 0</Formula></IntSwissKnife>
<Integer Name="Boost"><pIsAvailable>HasGain</pIsAvailable><pValue>BoostReg</pValue></Integer>
<IntReg Name="BoostReg"><Address>0x300</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
</IntReg>)");
    SelectorPort port;
    // Red's gain of 0 makes Boost unavailable, and Blue's gain of 20 makes it available.
    port.gains = {{1, {0, 0, 0, 0}}, {2, {0, 0, 0, 20}}};
    port.put(SelectorPort::kSelector, {1, 0, 0, 0});
    m.ref._Connect(&port, "Device");
    INode& boost = *m.node<INode>("Boost");
    EXPECT_EQ(boost.GetAccessMode(), NA);
    // The selector write must also work out Boost's access again, though Boost depends on GainReg
    // only through HasGain.
    m.node<IEnumeration>("GainSelector")->FromString("Blue");
    EXPECT_EQ(boost.GetAccessMode(), RW);
    EXPECT_EQ(m.i("Gain").GetValue(), 20);
    m.node<IEnumeration>("GainSelector")->FromString("Red");
    EXPECT_EQ(boost.GetAccessMode(), NA);
}

// Descriptions lock every feature with one node, or place every register from one base address:
// a selector write refreshes the few features it selects, and every other feature keeps its
// cached register.
TEST(GenApiSelectors, WritingTheSelectorReadsOnlyTheSelectedFeaturesAgain)
{
    // The first eight features go into Channel's pSelected list; the rest have no link to the
    // selector.
    constexpr int kSelected = 8;
    constexpr int64_t kFirst = 0x1000;
    // The selected features' registers show the selected channel's value (1000 times the channel,
    // plus the feature's number); every other register holds its feature's number.
    class ChannelPort : public MemoryPort {
    public:
        // Before each read, the eight selected registers are refreshed from the channel byte at
        // address 0. With channel 2, for example, feature 3 reads 2003.
        void Read(void* buf, int64_t address, int64_t length) override
        {
            for (int i = 0; i < kSelected; ++i)
                put(kFirst + 4 * i, le(1000 * get(0, 1)[0] + i));
            MemoryPort::Read(buf, address, length);
        }
        // Writes four bytes, least significant first. The channel register at address 0 is stored
        // the same way, which is why its first byte is the channel.
        static Bytes le(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
    };
    struct Shape {
        const char* name;
        const char* featureExtra;   // in each Integer feature
        const char* registerExtra;  // in each register, whose own address is kFirst + 4 i
        bool baseAddress;           // the register's Address is 4 i after the shared base
    };
    // Every feature, and in the second shape every register too, points at this one lock node.
    const char* locked = "<pIsLocked>TLParamsLocked</pIsLocked>";
    // In the third shape Base holds 4096, which is 0x1000, so Base plus 4 i lands on the same
    // kFirst + 4 i addresses as in the other shapes.
    const Shape shapes[] = {
        {"pIsLocked on the features", locked, "", false},
        {"pIsLocked on the features and their registers", locked, locked, false},
        {"registers over a shared pAddress base", "", "<pAddress>Base</pAddress>", true},
    };
    for (const Shape& shape : shapes)
        for (int count : {500, 2000}) {
            SCOPED_TRACE(std::string(shape.name) + ", " + std::to_string(count) + " features");
            std::string root = "<Category Name=\"Root\"><pFeature>Channel</pFeature>";
            std::string selector = R"(<Enumeration Name="Channel"><EnumEntry Name="One"><Value>1</Value></EnumEntry>
<EnumEntry Name="Two"><Value>2</Value></EnumEntry><pValue>ChannelReg</pValue>)";
            std::string nodes = R"(<IntReg Name="ChannelReg"><Address>0</Address><Length>4</Length><AccessMode>RW</AccessMode>
<pPort>Device</pPort></IntReg>
<Integer Name="TLParamsLocked"><Value>0</Value><Min>0</Min><Max>1</Max></Integer>
<Integer Name="Base"><Value>4096</Value></Integer>
)";
            for (int i = 0; i < count; ++i) {
                const std::string f = "F" + std::to_string(i), r = "R" + std::to_string(i);
                root += "<pFeature>" + f + "</pFeature>";
                if (i < kSelected)
                    selector += "<pSelected>" + f + "</pSelected>";
                const int64_t address = shape.baseAddress ? 4 * i : kFirst + 4 * i;
                nodes += "<Integer Name=\"" + f + "\">" + shape.featureExtra + "<pValue>" + r + "</pValue></Integer>\n" +
                         "<IntReg Name=\"" + r + "\">" + shape.registerExtra + "<Address>" + std::to_string(address) +
                         "</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></IntReg>\n";
            }
            ChannelPort port;
            // Unselected registers hold their own number and never change, so any value other than
            // i would mean a read from the wrong address.
            for (int i = kSelected; i < count; ++i)
                port.put(kFirst + 4 * i, ChannelPort::le(static_cast<uint32_t>(i)));
            // The channel starts at 1 (One).
            port.put(0, ChannelPort::le(1));
            CNodeMapRef ref;
            ref._LoadXMLFromString(wrapDescription(root + "</Category>\n" + selector + "</Enumeration>\n" + nodes));
            ref._Connect(&port, "Device");
            auto feature = [&](int i) { return CIntegerPtr(ref._GetNode(("F" + std::to_string(i)).c_str()))->GetValue(); };
            // The first read of every feature fills the cache: selected features read 1000 + i and
            // the others read i.
            for (int i = 0; i < count; ++i)
                ASSERT_EQ(feature(i), i < kSelected ? 1000 + i : i);

            CEnumerationPtr(ref._GetNode("Channel"))->FromString("Two");
            // Counting starts after the selector write, so only the reads below are measured.
            // Reading Channel back must come from its cache.
            const int reads = port.reads;
            EXPECT_EQ(CEnumerationPtr(ref._GetNode("Channel"))->ToString(), "Two");
            for (int i = 0; i < count; ++i)
                ASSERT_EQ(feature(i), i < kSelected ? 2000 + i : i) << "F" << i;
            // Only the eight selected registers are read from the device again. The others must
            // come from the cache, even though they share the lock node or the base with the
            // selected ones.
            EXPECT_EQ(port.reads - reads, kSelected) << "device reads after the selector write";
        }
}

// Builds a node map over the file-access description, with the register named by cached (if any)
// left cachable, and connects it to a FileDevicePort as the Device port.
struct FileMap {
    explicit FileMap(const std::string& cached = {})
    {
        ref._LoadXMLFromString(wrapDescription(fileAccessDescription(cached)).c_str());
        ref._Connect(&port, "Device");
    }
    FileDevicePort port;
    CNodeMapRef ref;
};

TEST(GenApiDeviceFiles, WriteInChunksThenReadBack)
{
    FileMap m;
    std::string content;
    // Forty bytes, A to Z and then A to N, which is longer than two of the 16-byte buffers the
    // adapter reports for reading.
    for (int i = 0; i < 40; ++i)
        content += static_cast<char>('A' + i % 26);
    {
        ODevFileStream out(m.ref._Ptr, "UserSet1");
        ASSERT_TRUE(out.is_open());
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        out.close();
        EXPECT_TRUE(out.good());
    }
    // The port stores UserSet1 under index 1.
    EXPECT_EQ(m.port.files[1], Bytes(content.begin(), content.end()));
    // Closing the stream also closes the file on the device.
    EXPECT_FALSE(m.port.isOpen);

    IDevFileStream in(m.ref._Ptr, "UserSet1");
    ASSERT_TRUE(in.is_open());
    // Opening for reading makes FileSize show the 40 bytes written.
    EXPECT_EQ(dynamic_cast<IInteger*>(m.ref._GetNode("FileSize"))->GetValue(), 40);
    std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(back, content);
    in.close();

    FileProtocolAdapter adapter;
    ASSERT_TRUE(adapter.attach(m.ref._Ptr));
    EXPECT_EQ(adapter.getBufSize("UserSet1", std::ios_base::in), 16);
    ASSERT_TRUE(adapter.openFile("UserSet1", std::ios_base::in));
    char part[10] = {};
    // Reads 10 bytes from offset 20, in the middle of the file, without reading the start first.
    EXPECT_EQ(adapter.read(part, 20, 10, "UserSet1"), 10);
    EXPECT_EQ(std::string(part, 10), content.substr(20, 10));
    EXPECT_TRUE(adapter.closeFile("UserSet1"));
}

TEST(GenApiDeviceFiles, EmptyFilesMissingFilesAndFailures)
{
    FileMap m;
    {
        ODevFileStream out(m.ref._Ptr, "UserSet2");  // opened and closed without data
        ASSERT_TRUE(out.is_open());
    }
    // Destroying a stream that was opened but given no data still closes the file and leaves
    // UserSet2 empty.
    EXPECT_TRUE(m.port.files[2].empty());
    EXPECT_FALSE(m.port.isOpen);

    IDevFileStream missing(m.ref._Ptr, "UserSet9");
    // Opening a name the device does not have fails without throwing and sets failbit.
    EXPECT_FALSE(missing.is_open());
    EXPECT_TRUE(missing.fail());

    FileProtocolAdapter adapter;
    TestMap plain("<Integer Name=\"A\"><Value>1</Value></Integer>");
    // A map without the file-access features cannot be attached, and after a failed attach
    // openFile fails too.
    EXPECT_FALSE(adapter.attach(plain.ref._Ptr));
    EXPECT_FALSE(adapter.openFile("UserSet1", std::ios_base::in));

    m.port.failWrites = true;
    ODevFileStream out(m.ref._Ptr, "UserSet1");
    ASSERT_TRUE(out.is_open());
    // The device's refusal to write reaches the caller as an exception from the insertion.
    EXPECT_THROW(out << std::string(20, 'x'), GenICam::RuntimeException);  // the device refused the data
    out.close();
    // Closing after the refused write sets failbit but still closes the file on the device.
    EXPECT_TRUE(out.fail());
    EXPECT_FALSE(m.port.isOpen);
}

// Cameras leave some of these registers cachable: the command's register keeps what Execute
// wrote until the device clears it, so the end of an operation is read from the device.
TEST(GenApiDeviceFiles, RegistersTheDescriptionLeavesCachable)
{
    // Each pass leaves one of these registers cachable; the last is the data buffer itself.
    for (const char* cached : {"FileOperationExecuteReg", "FileOperationStatusReg", "FileOperationResultReg",
                               "FileSizeReg", "FileAccessBuffer"}) {
        SCOPED_TRACE(cached);
        FileMap m(cached);
        // The second content (36 bytes) is shorter than the first (40 bytes), so a size or buffer
        // cached from the first pass would show up in the second.
        const std::string first(40, 'a'), second = "0123456789abcdefghijklmnopqrstuvwxyz";
        for (const std::string* content : {&first, &second}) {
            ODevFileStream out(m.ref._Ptr, "UserSet1");
            ASSERT_TRUE(out.is_open());
            out.write(content->data(), static_cast<std::streamsize>(content->size()));
            out.close();
            EXPECT_TRUE(out.good());
            EXPECT_EQ(m.port.files[1], Bytes(content->begin(), content->end()));

            IDevFileStream in(m.ref._Ptr, "UserSet1");
            ASSERT_TRUE(in.is_open());
            std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(back, *content);
            in.close();
            EXPECT_FALSE(m.port.isOpen);
        }
    }
}

// A Read the device reports as failed is an error, not the end of the file; a Read that succeeds
// with nothing left is the end.
TEST(GenApiDeviceFiles, FailedReadRaisesWhereTheEndDoesNot)
{
    FileMap m;
    // The bytes are 1 to 45, so no byte is zero, and a byte that was never filled in the zeroed
    // buffer can be told apart from one that was read.
    Bytes content(45);
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<uint8_t>(i + 1);
    m.port.files[1] = content;
    // Device reads from offset 16 onward fail.
    m.port.failReadsFrom = 16;
    {
        IDevFileStream in(m.ref._Ptr, "UserSet1");
        ASSERT_TRUE(in.is_open());
        char buf[45] = {};
        // The first 16 bytes arrive in one chunk. The next chunk fails, so the stream throws and
        // sets badbit.
        EXPECT_THROW(in.read(buf, sizeof buf), GenICam::GenericException);
        EXPECT_TRUE(in.bad());
        // Bytes read before the failing chunk stay in the caller's buffer.
        EXPECT_EQ(Bytes(buf, buf + 16), Bytes(content.begin(), content.begin() + 16));
        in.close();
        EXPECT_FALSE(m.port.isOpen);
    }
    FileProtocolAdapter adapter;
    ASSERT_TRUE(adapter.attach(m.ref._Ptr));
    ASSERT_TRUE(adapter.openFile("UserSet1", std::ios_base::in));
    char part[20] = {};
    // The first chunk starts at offset 8, below 16, and succeeds; the next one starts past 16 and
    // fails.
    EXPECT_THROW(adapter.read(part, 8, 20, "UserSet1"), GenICam::GenericException) << "fails in its second chunk";
    EXPECT_THROW(adapter.read(part, 30, 4, "UserSet1"), GenICam::GenericException);
    m.port.failReadsFrom = -1;
    // From offset 40 only 5 of the 45 bytes remain, so 5 are returned rather than 20.
    EXPECT_EQ(adapter.read(part, 40, 20, "UserSet1"), 5) << "the end of the file";
    // At the end of the file a successful read returns 0 instead of throwing.
    EXPECT_EQ(adapter.read(part, 45, 20, "UserSet1"), 0);
    EXPECT_TRUE(adapter.closeFile("UserSet1"));
}

} // namespace
