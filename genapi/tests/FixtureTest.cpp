// Real descriptions from other projects, driven through a memory port.
#include "TestMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

using namespace GenApi;
using Bytes = std::vector<uint8_t>;

namespace {

// The two tlsimu fixtures are later expected to differ only in DeviceModelName. The .zip one goes
// through the zip loader.
const char* const kFixtures[] = {"aravis-fake-camera.xml", "aravis-tests-genicam.xml", "aravis-gev-bootstrap.xml",
                                 "tlsimu-plain.xml", "tlsimu-zipped.zip"};

std::string readFixture(const std::string& file)
{
    // LM_FIXTURES_DIR is a preprocessor macro. A missing file leaves the stream failed, so the
    // iterators yield nothing.
    std::ifstream in(std::string(LM_FIXTURES_DIR) + "/" + file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// port is declared before ref, so ref is destroyed first and never outlives the port it is
// connected to.
struct FixtureMap {
    explicit FixtureMap(const std::string& file)
    {
        std::string bytes = readFixture(file);  // empty when the fixtures are absent
        if (bytes.empty())
            return;
        // The size check keeps substr in range. The ".zip" suffix alone chooses the loader.
        if (file.size() > 4 && file.substr(file.size() - 4) == ".zip")
            ref._LoadXMLFromZIPData(bytes.data(), bytes.size());
        else
            ref._LoadXMLFromData(bytes.data(), bytes.size());
        // The port is connected under the name "Device", the pPort name the descriptions'
        // registers use.
        ref._Connect(&port, "Device");
    }
    // _Ptr stays null when the constructor returned before loading.
    bool loaded() const { return ref._Ptr != nullptr; }
    template <class T>
    T& get(const char* name)
    {
        // dynamic_cast gives null both for a missing node and for a node of another interface, and
        // both are reported as "no node".
        T* p = dynamic_cast<T*>(ref._GetNode(name));
        if (!p)
            throw std::runtime_error(std::string("no node ") + name);
        return *p;
    }
    MemoryPort port;
    CNodeMapRef ref;
};

// Clamps 42 into [min, max], then rounds down to min plus a multiple of inc. For example, min -3,
// inc 4: (42 + 3) / 4 = 11 steps, giving 41. Unsigned arithmetic keeps large spans from
// overflowing.
int64_t alignedInRange(IInteger& n)
{
    // An increment below 1 is treated as 1, so the division below never divides by zero.
    int64_t mn = n.GetMin(), mx = n.GetMax(), inc = std::max<int64_t>(1, n.GetInc());
    int64_t target = std::max(mn, std::min(mx, int64_t(42)));
    uint64_t steps = (static_cast<uint64_t>(target) - static_cast<uint64_t>(mn)) / static_cast<uint64_t>(inc);
    return static_cast<int64_t>(static_cast<uint64_t>(mn) + steps * static_cast<uint64_t>(inc));
}

// Converters whose FormulaTo and FormulaFrom are not each other's inverse in the description.
bool invertible(const gcstring& name) { return name != "IntConverterTestSubAndConstant" && name != "ConverterEnumeration"; }

// Reads the node through its interface; writes a value it accepts and reads it back.
void exercise(INode* node)
{
    SCOPED_TRACE(node->GetName().c_str());
    EAccessMode mode = node->GetAccessMode();
    // A node whose access mode is still the cycle-detection marker has not resolved its access
    // mode.
    ASSERT_NE(mode, _CycleDetectAccesMode);
    bool r = IsReadable(mode), w = IsWritable(mode);
    if (auto i = dynamic_cast<IInteger*>(node)) {
        if (r) {
            EXPECT_NO_THROW(i->GetValue());
        }
        // Writes are skipped for an empty range (min above max) and for the two converters that do
        // not round-trip.
        if (w && i->GetMin() <= i->GetMax() && invertible(node->GetName())) {
            int64_t v = alignedInRange(*i);
            try {
                i->SetValue(v);
            } catch (const GenICam::OutOfRangeException&) {
                // Refused by the node it stands for, whose range is narrower: its current value must do
                // (written unverified: these descriptions start some values off their increment).
                v = i->GetValue();
                ASSERT_NO_THROW(i->SetValue(v, false));
            }
            if (r) {
                EXPECT_EQ(i->GetValue(), v);
            }
        }
    } else if (auto f = dynamic_cast<IFloat*>(node)) {
        if (r) {
            EXPECT_NO_THROW(f->GetValue());
        }
        if (w && f->GetMin() <= f->GetMax() && invertible(node->GetName())) {
            // 25 is clamped into range, then rounded down onto the increment grid; for example,
            // min 0 and inc 10 give 20.
            double v = std::max(f->GetMin(), std::min(f->GetMax(), 25.0));
            if (f->HasInc() && f->GetInc() > 0)
                v = f->GetMin() + std::floor((v - f->GetMin()) / f->GetInc()) * f->GetInc();
            try {
                f->SetValue(v);
            } catch (const GenICam::OutOfRangeException&) {
                v = f->GetValue();  // refused by the narrower node it stands for
                ASSERT_NO_THROW(f->SetValue(v, false));
            }
            if (r) {
                // A converter over an integer register quantises; what it reads back must then be stable.
                double back = f->GetValue();
                // The tolerance is 5% of the magnitude, or 0.05 below 1; for example, 50 may read
                // back anywhere from 47.5 to 52.5.
                EXPECT_NEAR(back, v, 0.05 * std::max(1.0, std::fabs(v)));
                // Writing back the value just read must then hold it to within one part in 10^9.
                ASSERT_NO_THROW(f->SetValue(back, false));
                EXPECT_NEAR(f->GetValue(), back, 1e-9 * std::max(1.0, std::fabs(back)));
            }
        }
    } else if (auto b = dynamic_cast<IBoolean*>(node)) {
        if (r && w) {
            bool now = b->GetValue();
            // Toggling proves that both states can be written and read back.
            ASSERT_NO_THROW(b->SetValue(!now));
            EXPECT_EQ(b->GetValue(), !now);
        } else if (r) {
            EXPECT_NO_THROW(b->GetValue());
        }
    } else if (auto s = dynamic_cast<IString*>(node)) {
        if (r) {
            EXPECT_NO_THROW(s->GetValue());
        }
        if (w && s->GetMaxLength() >= 3) {
            ASSERT_NO_THROW(s->SetValue("Lm"));
            if (r) {
                EXPECT_EQ(s->GetValue(), "Lm");
            }
        }
    } else if (auto e = dynamic_cast<IEnumeration*>(node)) {
        if (r) {
            EXPECT_NO_THROW(e->GetIntValue());
        }
        if (w) {
            StringList_t symbolics;
            e->GetSymbolics(symbolics);
            // Each symbolic is selected in turn, and the node must name the same entry afterwards.
            for (const gcstring& sym : symbolics) {
                ASSERT_NO_THROW(e->FromString(sym)) << sym;
                if (r) {
                    EXPECT_EQ(e->ToString(), sym);
                }
            }
        }
    } else if (auto c = dynamic_cast<ICommand*>(node)) {
        // Commands are only executed; nothing is read back.
        if (w) {
            EXPECT_NO_THROW(c->Execute());
        }
    } else if (auto reg = dynamic_cast<IRegister*>(node)) {
        if (r && w) {
            // Fills the whole register with 0x5A and expects the same bytes back.
            Bytes buf(static_cast<size_t>(reg->GetLength()), 0x5A);
            ASSERT_NO_THROW(reg->Set(buf.data(), reg->GetLength()));
            Bytes back(buf.size());
            reg->Get(back.data(), reg->GetLength());
            EXPECT_EQ(back, buf);
        }
    }
}

// GTEST_SKIP returns from the whole test, so if one fixture is absent, the remaining fixtures are
// not run either.
TEST(GenApiFixtures, EveryFeatureReadsWritesAndReadsBack)
{
    for (const char* file : kFixtures) {
        SCOPED_TRACE(file);
        FixtureMap probe(file);
        if (!probe.loaded())
            GTEST_SKIP() << "fixtures absent";
        NodeList_t nodes;
        probe.ref._GetNodes(nodes);
        // These counts fail the test when a description loads with almost no nodes.
        EXPECT_GT(nodes.size(), 20u);
        int readable = 0;
        // Each node on a fresh map, so that one write (to a pMax, say) cannot change what the next expects.
        for (INode* n : nodes) {
            FixtureMap m(file);
            m.port.fill = 0x01;  // no register reads zero, so no formula divides by zero
            // The probe's nodes belong to another map, so each one is looked up again by name in
            // the fresh map.
            INode* node = m.ref._GetNode(n->GetName());
            ASSERT_NE(node, nullptr);
            readable += IsReadable(node->GetAccessMode()) ? 1 : 0;
            exercise(node);
        }
        EXPECT_GT(readable, 10);
    }
}

TEST(GenApiFixtures, FakeCameraRegistersAndFormulas)
{
    FixtureMap m("aravis-fake-camera.xml");
    if (!m.loaded())
        GTEST_SKIP() << "fixtures absent";
    // The vendor name sits at 0x48 as bytes ending in a zero.
    m.port.put(0x48, {'A', 'r', 'a', 'v', 'i', 's', 0});
    EXPECT_EQ(m.get<IString>("DeviceVendorName").GetValue(), "Aravis");
    m.port.put(0x11c, {0, 0, 0x08, 0});  // SensorWidth and SensorHeight, the maxima of Width and Height
    m.port.put(0x118, {0, 0, 0x08, 0});
    m.get<IInteger>("Width").SetValue(640);
    // 640 is 0x280, stored big-endian in the Width register at 0x100.
    EXPECT_EQ(m.port.get(0x100, 4), (Bytes{0, 0, 0x02, 0x80}));
    m.get<IInteger>("Height").SetValue(480);
    m.get<IEnumeration>("PixelFormat").FromString("Mono16");
    // Mono16 is 2 bytes a pixel, so 640 * 480 * 2 = 614400.
    EXPECT_EQ(m.get<IInteger>("PayloadSize").GetValue(), 640 * 480 * 2);
    m.get<IEnumeration>("PixelFormat").FromString("Mono8");
    // Selecting Mono8 writes its code 0x01080001, big-endian, to 0x128.
    EXPECT_EQ(m.port.get(0x128, 4), (Bytes{0x01, 0x08, 0x00, 0x01}));
    EXPECT_EQ(m.get<IInteger>("PayloadSize").GetValue(), 640 * 480);

    // Frame rate and frame period are one register seen through a converter.
    m.port.put(0x138, {0, 0, 0x9C, 0x40});  // 40000 us
    // Invalidation makes the converter read the period newly put into the port rather than a
    // cached value.
    m.ref._InvalidateNodes();
    // 1,000,000 / 40000 us = 25 frames per second.
    EXPECT_DOUBLE_EQ(m.get<IFloat>("AcquisitionFrameRate").GetValue(), 25.0);
    m.get<IFloat>("AcquisitionFrameRate").SetValue(50.0);
    // 50 frames per second writes 20000 us, which is 0x4E20.
    EXPECT_EQ(m.port.get(0x138, 4), (Bytes{0, 0, 0x4E, 0x20}));

    // Struct entries over one big-endian register.
    m.get<IInteger>("TestRegister").SetValue(0xABCD0123);
    // Bits are numbered from the most significant end: 16..31 is the low half 0x0123, 0..15 the
    // high half 0xABCD, and bit 15 is the last bit of 0xD, which is 1.
    EXPECT_EQ(m.get<IInteger>("StructEntry_16_31").GetValue(), 0x0123);
    EXPECT_EQ(m.get<IInteger>("StructEntry_0_15").GetValue(), 0xABCD);
    EXPECT_EQ(m.get<IInteger>("StructEntry_15").GetValue(), 1);
    m.get<IInteger>("StructEntry_16_31").SetValue(0x7FFF);
    // Writing one entry changes only its own bits; the high half 0xABCD is kept.
    EXPECT_EQ(m.port.get(0x1f0, 4), (Bytes{0xAB, 0xCD, 0x7F, 0xFF}));

    m.get<ICommand>("TriggerSoftware").Execute();
    // Executing writes the command's value, 1, to its register.
    EXPECT_EQ(m.port.get(0x30c, 4), (Bytes{0, 0, 0, 1}));
    m.get<ICommand>("AcquisitionStart").Execute();
    EXPECT_EQ(m.port.get(0x124, 4), (Bytes{0, 0, 0, 1}));
    m.get<IInteger>("TLParamsLocked").SetValue(1);
    EXPECT_EQ(m.get<IInteger>("TLParamsLocked").GetValue(), 1);
}

TEST(GenApiFixtures, AravisTestDescriptionImpliedValues)
{
    FixtureMap m("aravis-tests-genicam.xml");
    if (!m.loaded())
        GTEST_SKIP() << "fixtures absent";
    // None of these values depends on a port write made by this test.
    struct IntCase {
        const char* node;
        int64_t value;
    } ints[] = {
        {"IntSwissKnifeTestEntity", 0x10305070}, {"IntSwissKnifeTestEntity2", 3}, {"IntSwissKnifeTest", 0x1234},
        {"IntSwissKnifeTestSubAndConstant", 140}, {"IntSwissKnifeBug699228", 4}, {"IntConverter", 10},
        {"IntConverterTestSubAndConstant", 10000}, {"Table", 200}, {"Multiplexer", 200}, {"P_RWInteger", 1},
    };
    for (const auto& c : ints)
        EXPECT_EQ(m.get<IInteger>(c.node).GetValue(), c.value) << c.node;
    struct FloatCase {
        const char* node;
        double value;
    } floats[] = {{"Converter", 200.0}, {"ConverterEnumeration", 4.0}, {"FloatTable", 200.2},
                  {"FloatMultiplexer", 200.2}, {"P_RWFloat", 0.1}};
    for (const auto& c : floats)
        EXPECT_DOUBLE_EQ(m.get<IFloat>(c.node).GetValue(), c.value) << c.node;
    EXPECT_DOUBLE_EQ(m.get<IFloat>("P_RWFloat").GetMin(), -20.0);
    EXPECT_TRUE(m.get<IBoolean>("P_RWBoolean").GetValue());
    EXPECT_EQ(m.get<IString>("StringNodeB").GetValue(), "Hello World!");

    struct AddressCase {
        const char* node;
        int64_t address;
    } addresses[] = {{"IntRegisterA", 0x1050}, {"IntRegisterB", 0x20ff}, {"IndexedRegister", 35128}};
    for (const auto& c : addresses)
        EXPECT_EQ(m.get<IRegister>(c.node).GetAddress(), c.address) << c.node;

    // Sign and width of overlapping views of the same bytes.
    m.port.put(0x1000, {0xFF, 0xFE, 0xA5, 0x00});
    // 0xFFFE read as a signed 16-bit value is -2, and as an unsigned one 65534.
    EXPECT_EQ(m.get<IInteger>("IntSigned16BitRegisterC").GetValue(), -2);
    EXPECT_EQ(m.get<IInteger>("IntUnsigned16BitRegisterC").GetValue(), 0xFFFE);
    EXPECT_EQ(m.get<IInteger>("MaskedIntUnsignedRegisterC").GetValue(), 0x5);
    m.port.put(0x1002, {0x0F, 0x00});
    EXPECT_EQ(m.get<IInteger>("MaskedIntSignedRegisterC").GetValue(), -1);
    // -1 written as a signed 32-bit value is all ones, which reads back unsigned as 0xFFFFFFFF.
    m.get<IInteger>("IntSigned32BitRegisterC").SetValue(-1);
    EXPECT_EQ(m.get<IInteger>("IntUnsigned32BitRegisterC").GetValue(), 0xFFFFFFFF);

    // An imposed mode can narrow a node's own mode but never widen it: a register that is RO stays
    // RO even when RW is imposed.
    struct ModeCase {
        const char* node;
        EAccessMode mode;
    } modes[] = {{"RWRegister_ImposedAccessModeRW", RW}, {"RWRegister_ImposedAccessModeRO", RO},
                 {"RORegister_ImposedAccessModeRW", RO}, {"RORegister_ImposedAccessModeRO", RO},
                 {"RWStructEntry_ImposedAccessModeRW", RW}, {"ROStructEntry_ImposedAccessModeRW", RO},
                 {"LockedByInteger", RW}, {"ChunkInt", NA}, {"Root", RO}};
    for (const auto& c : modes)
        EXPECT_EQ(m.get<INode>(c.node).GetAccessMode(), c.mode) << c.node;
    // A nonzero IntegerLock makes LockedByInteger read-only; BooleanLock does the same for
    // LockedByBoolean.
    m.get<IInteger>("IntegerLock").SetValue(1);
    EXPECT_EQ(m.get<INode>("LockedByInteger").GetAccessMode(), RO);
    m.get<IBoolean>("BooleanLock").SetValue(true);
    EXPECT_EQ(m.get<INode>("LockedByBoolean").GetAccessMode(), RO);

    StringList_t symbolics;
    m.get<IEnumeration>("Enumeration").GetSymbolics(symbolics);
    // The symbolics are expected in declaration order.
    EXPECT_EQ(symbolics, (StringList_t{"Entry0", "Entry1"}));
}

TEST(GenApiFixtures, BootstrapDescriptionWithoutPortAndWithADanglingReference)
{
    FixtureMap m("aravis-gev-bootstrap.xml");
    if (!m.loaded())
        GTEST_SKIP() << "fixtures absent";
    // "Device" is named by every register but never declared; the one dangling pValue costs one feature.
    m.port.put(0x0, {0x00, 0x02, 0x00, 0x01});
    // The register 0x00020001 carries the major version in its high half and the minor version in
    // its low half.
    EXPECT_EQ(m.get<IInteger>("GevVersionMajor").GetValue(), 2);
    EXPECT_EQ(m.get<IInteger>("GevVersionMinor").GetValue(), 1);
    // Only this feature, whose value reference points at nothing, becomes NI; the features around
    // it still read.
    EXPECT_EQ(m.get<INode>("GevNumberOfInterfaces").GetAccessMode(), NI);
    try {
        m.get<IInteger>("GevNumberOfInterfaces").GetValue();
        FAIL();
    } catch (const GenICam::AccessException& e) {
        // The error names the missing node, so the broken reference can be traced.
        EXPECT_NE(std::string(e.GetDescription()).find("GevNumberOfInterfacesRegister"), std::string::npos);
    }
}

TEST(GenApiFixtures, SimulatorDescriptionLittleEndianLocksAndInvalidators)
{
    // The plain and zipped descriptions go through identical checks.
    for (const char* file : {"tlsimu-plain.xml", "tlsimu-zipped.zip"}) {
        SCOPED_TRACE(file);
        FixtureMap m(file);
        if (!m.loaded())
            GTEST_SKIP() << "fixtures absent";
        m.get<IInteger>("Width").SetValue(1024);
        // The simulator is little-endian: 1024 = 0x400 is stored as 00 04 00 00.
        EXPECT_EQ(m.port.get(0x104, 4), (Bytes{0x00, 0x04, 0, 0}));
        // 1026 is not a multiple of the increment 4.
        EXPECT_THROW(m.get<IInteger>("Width").SetValue(1026), GenICam::OutOfRangeException);  // Inc 4
        m.port.put(0x114, {0x10, 0, 0, 0});
        // 0x10 in little-endian order is 16.
        EXPECT_EQ(m.get<IInteger>("PayloadSize").GetValue(), 16);
        // PayloadSize keeps its cached 16 after this put. Only the Height write below invalidates
        // it, and then 32 is read.
        m.port.put(0x114, {0x20, 0, 0, 0});
        m.get<IInteger>("Height").SetValue(8);  // PayloadSizeReg names HeightReg as its invalidator
        EXPECT_EQ(m.get<IInteger>("PayloadSize").GetValue(), 32);
        // TLParamsLocked locks the image format through an IntSwissKnife.
        m.get<IInteger>("TLParamsLocked").SetValue(1);
        EXPECT_EQ(m.get<INode>("Width").GetAccessMode(), RO);
        EXPECT_THROW(m.get<IInteger>("Width").SetValue(512), GenICam::AccessException);
        m.get<IInteger>("TLParamsLocked").SetValue(0);
        // Clearing the lock restores write access.
        EXPECT_EQ(m.get<INode>("Width").GetAccessMode(), RW);
        EXPECT_TRUE(m.get<INode>("AcquisitionMode").IsStreamable());
        bool zipped = std::string(file).find("zip") != std::string::npos;
        EXPECT_EQ(m.get<IString>("DeviceModelName").GetValue(), zipped ? "Altered TLSimu (zip)" : "Altered TLSimu (plain)");
    }
}

} // namespace
