#pragma once
#include <QDomElement>
#include <QMap>
#include <QString>

#include <functional>

// Reading a camera's XML description the same way everywhere it is read.
namespace QDescriptionElements
{
// Every named element below parent (not parent itself) by its Name attribute, a later one of
// the same name winning. Enumeration entries are left out: their names repeat across
// enumerations. Walked without recursion, so a deeply nested description cannot exhaust the stack.
void IndexByName(const QDomElement& parent, QMap<QString, QDomElement>& index);

// A node's increment: the first of its Inc child, or its pInc child whose named integer node
// readInteger can read.
bool Increment(const QDomElement& element, const std::function<bool(const char*, long long*)>& readInteger,
               int& nInc);
}
