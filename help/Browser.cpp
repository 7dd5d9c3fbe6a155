/*
 * A hook, when one is set, replaces the desktop's browser on every call, and its result is
 * returned.
 */
#include "help/Browser.h"

#include <QDesktopServices>

namespace velmora {
namespace {

BrowserHook& Hook()
{
    static BrowserHook hook;
    return hook;
}

} // namespace

void SetBrowserHook(BrowserHook hook)
{
    Hook() = std::move(hook);
}

bool OpenInBrowser(const QUrl& url)
{
    if (Hook())
        return Hook()(url);
    return QDesktopServices::openUrl(url);
}

} // namespace velmora
