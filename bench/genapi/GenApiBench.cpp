// Node-map build time for the largest real description and for a generated one of about 5 MB,
// the cost of cached and uncached integer reads, and of reads through shared sub-formulas. Where Aravis is installed, its GenICam parser
// builds the same bytes in the same run and the ratio is printed (goal: ours at most half).
#include <GenApi/GenApi.h>

#ifdef LM_HAVE_ARAVIS
#include <arv.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <malloc.h>
#include <functional>
#include <string>
#include <vector>

using namespace GenApi;
using Clock = std::chrono::steady_clock;

namespace {

// A 64 KiB register space in memory, zeroed at start. Addresses are masked to their low 16 bits,
// so 0x10100 reaches the same bytes as 0x100. The 64 spare bytes take accesses that start just
// below 0x10000 and run past it.
class FlatPort : public IPort {
public:
    // Always RW, so the engine never refuses a read or write on access grounds.
    EAccessMode GetAccessMode() const override { return RW; }
    void Read(void* buf, int64_t address, int64_t length) override
    {
        std::memcpy(buf, m_mem + (address & 0xFFFF), static_cast<size_t>(length));
    }
    void Write(const void* buf, int64_t address, int64_t length) override
    {
        std::memcpy(m_mem + (address & 0xFFFF), buf, static_cast<size_t>(length));
    }

private:
    uint8_t m_mem[0x10000 + 64] = {};
};

// Median wall time of one run, in seconds.
double medianSeconds(int runs, const std::function<void()>& setup, const std::function<void()>& timed,
                     const std::function<void()>& teardown)
{
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        // Only timed() lies between the two clock reads; setup and teardown stay outside the
        // figure.
        setup();
        auto a = Clock::now();
        timed();
        auto b = Clock::now();
        teardown();
        t.push_back(std::chrono::duration<double>(b - a).count());
    }
    std::sort(t.begin(), t.end());
    // For an even count this is the upper middle: with 4 runs it returns index 2.
    return t[t.size() / 2];
}

// Each i adds a category holding Int, Enum, Sk and Conv. Reg i sits at 0x1000 + 8·i and Bits i at
// 4 bytes above it, so i = 2 gives 0x1010 and 0x1014. Adding stops once the body reaches the
// target, so it ends slightly above it.
std::string generatedDescription(size_t targetBytes)
{
    std::string body, root = "<Category Name=\"Root\" NameSpace=\"Standard\">\n";
    char buf[2048];
    for (int i = 0; body.size() < targetBytes; ++i) {
        unsigned addr = 0x1000u + 8u * static_cast<unsigned>(i);
        // The 19 arguments follow the placeholders in order; addr and addr + 4 fill the two %x.
        std::snprintf(buf, sizeof buf,
                      "<Category Name=\"Cat%d\"><pFeature>Int%d</pFeature><pFeature>Enum%d</pFeature>"
                      "<pFeature>Sk%d</pFeature><pFeature>Conv%d</pFeature></Category>\n"
                      "<Integer Name=\"Int%d\" NameSpace=\"Custom\"><ToolTip>Integer feature %d</ToolTip>"
                      "<Description>A generated integer feature backed by a big-endian register.</Description>"
                      "<DisplayName>Integer %d</DisplayName><Visibility>Expert</Visibility><pValue>Reg%d</pValue>"
                      "<Min>0</Min><Max>65535</Max><Inc>1</Inc></Integer>\n"
                      "<IntReg Name=\"Reg%d\"><Address>0x%x</Address><Length>4</Length><AccessMode>RW</AccessMode>"
                      "<pPort>Device</pPort><Cachable>WriteThrough</Cachable><Sign>Unsigned</Sign>"
                      "<Endianess>BigEndian</Endianess></IntReg>\n"
                      "<MaskedIntReg Name=\"Bits%d\"><Address>0x%x</Address><Length>4</Length>"
                      "<AccessMode>RW</AccessMode><pPort>Device</pPort><LSB>31</LSB><MSB>24</MSB>"
                      "<Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></MaskedIntReg>\n"
                      "<Enumeration Name=\"Enum%d\"><EnumEntry Name=\"Off\"><Value>0</Value></EnumEntry>"
                      "<EnumEntry Name=\"On\"><Value>1</Value></EnumEntry><EnumEntry Name=\"Auto\"><Value>2</Value>"
                      "</EnumEntry><pValue>Bits%d</pValue></Enumeration>\n"
                      "<IntSwissKnife Name=\"Sk%d\"><pVariable Name=\"X\">Int%d</pVariable>"
                      "<Formula>(X * 2 + 1) &amp; 0xFFFF</Formula></IntSwissKnife>\n"
                      "<Converter Name=\"Conv%d\"><FormulaTo>FROM * 10</FormulaTo><FormulaFrom>TO / 10</FormulaFrom>"
                      "<pValue>Int%d</pValue></Converter>\n",
                      i, i, i, i, i, i, i, i, i, i, addr, i, addr + 4, i, i, i, i, i, i);
        body += buf;
        root += "<pFeature>Cat" + std::to_string(i) + "</pFeature>\n";
    }
    root += "</Category>\n";
    // The root category, which lists every Cat, comes before the blocks, and the Device port comes
    // last.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<RegisterDescription ModelName=\"Bench\" VendorName=\"Lumo\" "
           "StandardNameSpace=\"None\" SchemaMajorVersion=\"1\" SchemaMinorVersion=\"1\" SchemaSubMinorVersion=\"0\" "
           "MajorVersion=\"1\" MinorVersion=\"0\" SubMinorVersion=\"0\" ProductGuid=\"0\" VersionGuid=\"0\" "
           "xmlns=\"http://www.genicam.org/GenApi/Version_1_1\">\n" +
           root + body + "<Port Name=\"Device\" NameSpace=\"Standard\"/>\n</RegisterDescription>\n";
}

// Reads every file ending in .xml under LM_FIXTURES_DIR whole and keeps the largest, setting name
// to its file name. Ties keep the first read. The result is empty when the folder cannot be opened
// or holds no such file.
std::string largestFixture(std::string& name)
{
    std::string dir = LM_FIXTURES_DIR, best;
    size_t bestSize = 0;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string f = e->d_name;
            if (f.size() < 5 || f.substr(f.size() - 4) != ".xml")
                continue;
            std::ifstream in(dir + "/" + f, std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (text.size() > bestSize) {
                bestSize = text.size();
                best = text;
                name = f;
            }
        }
        closedir(d);
    }
    return best;
}

double median(std::vector<double> t)
{
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// Both parsers take turns on the same bytes, so that load from other processes hits both alike.
// Each starts from a trimmed heap: otherwise the one that runs second inherits the other's
// scattered free lists (that costs this engine, which allocates more small blocks, up to 1.5x).
void compareBuild(const char* label, const std::string& xml, int runs)
{
    // One sample per run: medianSeconds with 1 run times a single load.
    std::vector<double> ours, theirs;
    for (int i = 0; i < runs; ++i) {
        // A new node map each run, so every load starts from an empty map. Construction, heap
        // trimming and deletion stay outside the timing.
        CNodeMapRef* ref = nullptr;
        ours.push_back(medianSeconds(
            1, [&] { malloc_trim(0); ref = new CNodeMapRef("Device"); },
            [&] { ref->_LoadXMLFromData(xml.data(), xml.size()); },
            [&] { delete ref; }));
#ifdef LM_HAVE_ARAVIS
        ArvGc* gc = nullptr;
        theirs.push_back(medianSeconds(
            1, [] { malloc_trim(0); }, [&] { gc = arv_gc_new(nullptr, xml.data(), xml.size()); },
            [&] { g_object_unref(gc); }));
#endif
    }
    // An untimed extra load, only to count the nodes for the printout.
    NodeList_t nodes;
    CNodeMapRef probe;
    probe._LoadXMLFromData(xml.data(), xml.size());
    probe._GetNodes(nodes);
    std::printf("build %-28s %9zu bytes %7zu nodes: ours %9.3f ms", label, xml.size(), nodes.size(), median(ours) * 1e3);
#ifdef LM_HAVE_ARAVIS
    // For example, 40 ms against 100 ms gives a ratio of 0.400.
    std::printf(", Aravis %9.3f ms, ratio %.3f (goal <= 0.5)\n", median(theirs) * 1e3, median(ours) / median(theirs));
#else
    std::printf(" (Aravis not installed: no comparison)\n");
#endif
}

void readCost()
{
    // One Integer over a 4-byte big-endian register at 0x100 of the memory port.
    const char* xml = R"(<RegisterDescription><Integer Name="Width"><pValue>WidthReg</pValue><Min>1</Min>
<Max>65535</Max></Integer><IntReg Name="WidthReg"><Address>0x100</Address><Length>4</Length><AccessMode>RW</AccessMode>
<pPort>Device</pPort><Endianess>BigEndian</Endianess></IntReg><Port Name="Device"/></RegisterDescription>)";
    FlatPort port;
    CNodeMapRef ref;
    ref._LoadXMLFromString(xml);
    ref._Connect(&port, "Device");
    CIntegerPtr width = ref._GetNode("Width");
    // Written first, so every read returns 640 from a known register.
    width->SetValue(640);
    const int n = 5000000;
    // volatile keeps the compiler from dropping the 5,000,000 calls whose results are otherwise
    // unused.
    volatile int64_t sink = 0;
    // false reads may be answered from the cache; true forces each read through the port.
    for (bool ignoreCache : {false, true}) {
        auto a = Clock::now();
        for (int i = 0; i < n; ++i)
            sink = sink + width->GetValue(false, ignoreCache);
        // For example, 0.5 s over 5,000,000 reads gives 100 ns.
        double ns = std::chrono::duration<double, std::nano>(Clock::now() - a).count() / n;
        std::printf("read  %-28s %.1f ns per GetValue%s\n", ignoreCache ? "uncached integer" : "cached integer", ns,
                    ignoreCache ? " (through a memory port)" : " (goal well under 1000 ns)");
    }
}

// A formula whose two variables name the same node of the level below, 'depth' levels above a
// cached register: a node reached by two paths, as descriptions build their sizes and offsets.
std::string sharedFormulaChain(int depth)
{
    // Level i adds the level below to itself, as (X + Y) & 0xFFFF. A read that evaluated every
    // path anew would reach K0 2^depth times, which is 1,048,576 at depth 20.
    std::string xml = "<RegisterDescription><IntReg Name=\"K0\"><Address>0x100</Address><Length>4</Length>"
                      "<AccessMode>RW</AccessMode><pPort>Device</pPort><Endianess>BigEndian</Endianess></IntReg>";
    for (int i = 1; i <= depth; ++i) {
        std::string below = "K" + std::to_string(i - 1);
        xml += "<IntSwissKnife Name=\"K" + std::to_string(i) + "\"><pVariable Name=\"X\">" + below +
               "</pVariable><pVariable Name=\"Y\">" + below + "</pVariable><Formula>(X + Y) &amp; 0xFFFF</Formula>"
               "</IntSwissKnife>";
    }
    return xml + "<Port Name=\"Device\"/></RegisterDescription>";
}

// Reads of the top of the chain for 0.3 s (at least 3, at most 200000); the median of 5 such rounds.
void sharedFormulaCost()
{
    for (int depth : {4, 10, 14, 18, 20}) {
        FlatPort port;
        CNodeMapRef ref;
        ref._LoadXMLFromString(sharedFormulaChain(depth).c_str());
        ref._Connect(&port, "Device");
        CIntegerPtr top = ref._GetNode(("K" + std::to_string(depth)).c_str());
        // One untimed read first, so the first round does not include the initial evaluation.
        volatile int64_t sink = top->GetValue();
        std::vector<double> rounds;
        for (int r = 0; r < 5; ++r) {
            int n = 0;
            auto a = Clock::now();
            double elapsed = 0;
            // At least 3 reads, then stop at 0.3 s or 200000 reads. Very slow reads can therefore
            // make a round last longer than 0.3 s.
            while (n < 200000 && (n < 3 || elapsed < 0.3)) {
                sink = sink + top->GetValue();
                ++n;
                elapsed = std::chrono::duration<double>(Clock::now() - a).count();
            }
            rounds.push_back(elapsed / n);
        }
        std::printf("read  shared sub-formulas, depth %-2d      %12.3f us per GetValue\n", depth, median(rounds) * 1e6);
    }
}

} // namespace

// --reads: only the read costs, without the builds (what bench/genapi/before-after.sh compares
// between two commits).
int main(int argc, char** argv)
{
    // --reads is honored only as the first argument.
    if (argc > 1 && std::strcmp(argv[1], "--reads") == 0) {
        readCost();
        sharedFormulaCost();
        return 0;
    }
    std::printf("GenICam node-map engine benchmark (medians)\n");
    std::string name;
    std::string fixture = largestFixture(name);
    // The real fixture gets 200 runs; the 5 MB generated description gets 7.
    if (!fixture.empty())
        compareBuild(name.c_str(), fixture, 200);
    else
        std::printf("build: fixtures absent, largest real description skipped\n");
    compareBuild("generated description", generatedDescription(5u * 1000 * 1000), 7);
    readCost();
    sharedFormulaCost();
    return 0;
}
