// Any bytes as a description (plain, or zipped when they start like a zip): loading either builds a
// node map or raises a GenICam exception, and every node of a built map can be read without a
// crash, a hang or unbounded recursion.
#include <GenApi/GenApi.h>

#include <cstring>

using namespace GenApi;

namespace {
class ZeroPort : public IPort {
public:
    EAccessMode GetAccessMode() const override { return RW; }
    void Read(void* buf, int64_t, int64_t length) override
    {
        if (length > 0 && length <= (1 << 20))
            std::memset(buf, 0x11, static_cast<size_t>(length));
    }
    void Write(const void*, int64_t, int64_t) override {}
};

void touch(INode* n)
{
    try {
        if (!IsReadable(n->GetAccessMode()))
            return;
        if (auto v = dynamic_cast<IValue*>(n))
            v->ToString();
        if (auto i = dynamic_cast<IInteger*>(n)) {
            i->GetMin();
            i->GetMax();
            if (IsWritable(n->GetAccessMode()))
                i->SetValue(i->GetValue(), false);
        }
        if (auto f = dynamic_cast<IFloat*>(n)) {
            f->GetMin();
            f->GetMax();
        }
        gcstring value, attribute;
        n->GetProperty("pInvalidator", value, attribute);
    } catch (const GenICam::GenericException&) {
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ZeroPort port;
    CNodeMapRef ref;
    try {
        if (size >= 2 && data[0] == 'P' && data[1] == 'K')
            ref._LoadXMLFromZIPData(data, size);
        else
            ref._LoadXMLFromData(data, size);
    } catch (const GenICam::GenericException&) {
        return 0;
    }
    ref._Connect(&port);
    NodeList_t nodes;
    ref._GetNodes(nodes);
    for (INode* n : nodes)
        touch(n);
    return 0;
}
