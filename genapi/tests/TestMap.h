// A node map built from a few hand-written nodes, connected to a memory port.
#pragma once

#include "MemoryPort.h"

#include <GenApi/GenApi.h>

#include <memory>
#include <string>

// Wraps body in a RegisterDescription root under the given schema namespace and adds the Port node
// named "Device" that the TestMap constructor connects to.
inline std::string wrapDescription(const std::string& body,
                                   const char* ns = "http://www.genicam.org/GenApi/Version_1_1")
{
    return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<RegisterDescription ModelName=\"T\" "
                       "VendorName=\"Lumo\" SchemaMajorVersion=\"1\" SchemaMinorVersion=\"1\" xmlns=\"") +
           ns + "\">\n" + body + "\n<Port Name=\"Device\"/>\n</RegisterDescription>\n";
}

struct TestMap {
    explicit TestMap(const std::string& body)
    {
        ref._LoadXMLFromString(wrapDescription(body));
        // Must follow the load: the "Device" port node exists only once the wrapped description is
        // parsed.
        ref._Connect(&port, "Device");
    }
    template <class T = GenApi::INode>
    T* node(const char* name)
    {
        // Null both when no node has that name and when the node lacks interface T; either case
        // throws.
        T* p = dynamic_cast<T*>(ref._GetNode(name));
        if (!p)
            throw std::runtime_error(std::string("no node ") + name);
        return p;
    }
    GenApi::IInteger& i(const char* name) { return *node<GenApi::IInteger>(name); }
    GenApi::IFloat& f(const char* name) { return *node<GenApi::IFloat>(name); }

    // Declared before ref, so it is destroyed after the node map that refers to it.
    MemoryPort port;
    GenApi::CNodeMapRef ref;
};
