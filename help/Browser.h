#pragma once
// Opens web addresses and help pages in the desktop's browser. Tests put a hook in its place so
// that nothing starts a browser.

#include <QUrl>
#include <functional>

namespace velmora {

using BrowserHook = std::function<bool(const QUrl& url)>;
// An empty hook restores the desktop's browser.
void SetBrowserHook(BrowserHook hook);
bool OpenInBrowser(const QUrl& url);

} // namespace velmora
