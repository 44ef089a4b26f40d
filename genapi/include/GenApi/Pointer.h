// Smart pointers that narrow a node to one interface; using an empty one raises an exception.
#pragma once

#include <GenApi/Interfaces.h>

namespace GenApi_3_0 {

// Non-owning view of a node through interface T: it has no destructor, copies share the raw
// pointer, and every dereference of an empty one throws LogicalErrorException via Check.
template <class T, class B = IBase>
class CPointer {
public:
    CPointer() : m_pT(nullptr) {}
    CPointer(T* pT) : m_pT(pT) {}
    // A pointer of another type is narrowed with dynamic_cast, so a node lacking interface T gives
    // an empty pointer, not an error; e.g. an INode* to a float node makes an empty CIntegerPtr.
    // The enable_if leaves U equal to T to the plain constructor.
    template <class U, class = typename std::enable_if<!std::is_same<U, T>::value>::type>
    CPointer(U* p) : m_pT(p ? dynamic_cast<T*>(p) : nullptr) {}
    // An empty source is tested with IsValid first, because converting it to U* would throw.
    template <class U, class UB>
    CPointer(const CPointer<U, UB>& other) : m_pT(other.IsValid() ? dynamic_cast<T*>(other.operator U*()) : nullptr) {}

    CPointer& operator=(T* pT) { m_pT = pT; return *this; }
    template <class U, class = typename std::enable_if<!std::is_same<U, T>::value>::type>
    CPointer& operator=(U* p) { m_pT = p ? dynamic_cast<T*>(p) : nullptr; return *this; }

    // Throws when empty, so passing an empty smart pointer where a T* is expected raises instead
    // of handing on null.
    operator T*() const { return Check(); }
    T& operator*() const { return *Check(); }
    T* operator->() const { return Check(); }
    bool IsValid() const { return m_pT != nullptr; }
    operator bool() const { return m_pT != nullptr; }
    bool operator==(std::nullptr_t) const { return m_pT == nullptr; }
    bool operator!=(std::nullptr_t) const { return m_pT != nullptr; }
    // Compares raw addresses as void* without casting between interfaces, so it holds only when
    // both point to the same address.
    template <class U> bool operator==(const U* p) const { return static_cast<const void*>(m_pT) == static_cast<const void*>(p); }

private:
    T* Check() const {
        if (!m_pT)
            GENICAM_THROW(LogicalErrorException, "NULL pointer dereferenced");
        return m_pT;
    }
    T* m_pT;
};

typedef CPointer<IBase> CBasePtr;
typedef CPointer<INode> CNodePtr;
typedef CPointer<IValue> CValuePtr;
typedef CPointer<ICategory> CCategoryPtr;
typedef CPointer<IBoolean> CBooleanPtr;
typedef CPointer<IInteger> CIntegerPtr;
typedef CPointer<IString> CStringPtr;
typedef CPointer<IRegister> CRegisterPtr;
typedef CPointer<IEnumeration> CEnumerationPtr;
typedef CPointer<IEnumEntry> CEnumEntryPtr;
typedef CPointer<IPort> CPortPtr;
typedef CPointer<IFloat> CFloatPtr;
typedef CPointer<ICommand> CCommandPtr;
typedef CPointer<ISelector> CSelectorPtr;
typedef CPointer<INodeMap, INodeMap> CNodeMapPtr;

// Access tests that accept a missing node (null pointer or empty smart pointer) as "no".
inline bool IsReadable(const IBase* p) { return p && IsReadable(p->GetAccessMode()); }
inline bool IsWritable(const IBase* p) { return p && IsWritable(p->GetAccessMode()); }
inline bool IsImplemented(const IBase* p) { return p && IsImplemented(p->GetAccessMode()); }
inline bool IsAvailable(const IBase* p) { return p && IsAvailable(p->GetAccessMode()); }
// IsValid is tested first because operator-> on an empty pointer would throw.
template <class T, class B> bool IsReadable(const CPointer<T, B>& p) { return p.IsValid() && IsReadable(p->GetAccessMode()); }
template <class T, class B> bool IsWritable(const CPointer<T, B>& p) { return p.IsValid() && IsWritable(p->GetAccessMode()); }
template <class T, class B> bool IsImplemented(const CPointer<T, B>& p) { return p.IsValid() && IsImplemented(p->GetAccessMode()); }
template <class T, class B> bool IsAvailable(const CPointer<T, B>& p) { return p.IsValid() && IsAvailable(p->GetAccessMode()); }

// The names follow EInterfaceType's order and are indexed by the principal interface type, e.g.
// intfIInteger (2) gives "IInteger"; anything that is not an INode reports "IBase".
inline gcstring GetInterfaceName(IBase* pBase)
{
    static const char* const names[] = {"IValue", "IBase", "IInteger", "IBoolean", "ICommand", "IFloat",
                                        "IString", "IRegister", "ICategory", "IEnumeration", "IEnumEntry", "IPort"};
    INode* pNode = dynamic_cast<INode*>(pBase);
    if (!pNode)
        return "IBase";
    return names[pNode->GetPrincipalInterfaceType()];
}

} // namespace GenApi_3_0

namespace GenApi = GenApi_3_0;
