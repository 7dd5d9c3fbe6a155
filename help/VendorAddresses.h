#pragma once
// Every address of the vendor's web site the program knows, in this one place. The ".example"
// domain never resolves, so a build made from this tree announces nothing until a real site is set.

#include <QString>

namespace velmora {

inline QString HomePageAddress()
{
    return QStringLiteral("https://velmora.example/");
}

inline QString SupportPageAddress()
{
    return QStringLiteral("https://velmora.example/support/");
}

// The published update information: an INI file whose sections carry the current "Version".
inline QString UpdateFileAddress()
{
    return QStringLiteral("https://velmora.example/update.ini");
}

} // namespace velmora
