#pragma once

#include <QString>
#include <QUrl>
#include <functional>

namespace velmora::platform {

// True for the addresses a program may hand to the browser: absolute http and
// https URLs. Anything else (javascript:, file:, custom schemes) could run or
// open local things and is refused.
bool isWebLink(const QUrl& url);

// Opens an http or https address in the user's default browser, started by the
// desktop without a shell. Returns false when the address is refused or the
// desktop could not open it; callers may ignore the result.
bool OpenLink(const QString& address);

// Tests replace the browser: while set, OpenLink hands accepted addresses to the
// opener instead of the desktop. An empty opener restores the desktop.
using LinkOpener = std::function<bool(const QUrl&)>;
void setLinkOpener(LinkOpener opener);

}  // namespace velmora::platform
