#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace velmora::test {

// A site root on this machine where nothing listens: the maker's pages fail
// at once and no name is looked up. The test main points both programs'
// per-user settings at it.
inline constexpr auto kLocalSiteRoot = u"http://127.0.0.1:9";
// A site root that must be looked up by name (the programs' default).
inline constexpr auto kNamedSiteRoot = u"http://www.velmora.example";

// Adds a [server] section with kLocalSiteRoot to the per-user settings of
// both programs under the XDG config folder `configHome` (files that have
// none yet).
void pointSiteRootsAtThisMachine(const QString& configHome);

// Makes a program started with `environment` look names up through a
// resolver that never answers: it preloads the stalled-resolver shim built
// beside the test programs, under which getaddrinfo() blocks for good.
void stallNameLookups(QProcessEnvironment& environment);
// The shim's file; empty when it was not built.
QString stalledResolverLibrary();
// True in a process that runs with the shim preloaded.
bool nameLookupsStall();

}  // namespace velmora::test
