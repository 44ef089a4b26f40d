// Saving feature values to text and applying them again.
#pragma once

#include <GenApi/Pointer.h>
#include <iosfwd>

namespace GenApi_3_0 {

// Text form: three comment lines (the format's magic, its version, the bag's name), then one
// "Name<TAB>Value" line per feature in the order the values must be written back.
class LM_GENAPI_API CFeatureBag {
public:
    explicit CFeatureBag(const gcstring& BagName = "");
    // Reads every streamable, readable and writable feature (category order from "Root", then the
    // rest); a selector's features once per selector value, the selector put back afterwards.
    // Names in pFeatureFilter are left out. Returns the number of lines stored.
    int64_t StoreToBag(INodeMap* pNodeMap, int MaxNumPersistSkriptEntries = -1,
                       gcstring_vector* pFeatureFilter = nullptr);
    // Writes the stored values in order. With pErrorList, failures are listed there and the result
    // is false; without it, the rest is still written and then the first failure is raised.
    bool LoadFromBag(INodeMap* pNodeMap, bool Verify = true, gcstring_vector* pErrorList = nullptr);
    gcstring ToString() const;
    const gcstring& GetBagName() const { return m_BagName; }
    void Clear();

    LM_GENAPI_API friend std::ostream& operator<<(std::ostream& os, const CFeatureBag& bag);
    LM_GENAPI_API friend std::istream& operator>>(std::istream& is, CFeatureBag& bag);

private:
    gcstring m_BagName;
    gcstring_vector m_Names;
    gcstring_vector m_Values;
};

LM_GENAPI_API std::ostream& operator<<(std::ostream& os, const CFeatureBag& bag);
LM_GENAPI_API std::istream& operator>>(std::istream& is, CFeatureBag& bag);

} // namespace GenApi_3_0

namespace GenApi = GenApi_3_0;
