#pragma once
// The help is a folder of HTML pages, one folder per language ("en", "de") with one page per topic.
// Context numbers name topics; each maps to a page of its own.

#include <QString>

namespace velmora {

constexpr int kHelpContents = 0;
constexpr int kHelpGettingStarted = 20;
constexpr int kHelpTechnicalSupport = 30;
constexpr int kHelpLicense = 40;

// The page of a context number; the contents page for an unknown number.
QString HelpPageName(int context);
// The help folder's subfolder for a language identifier: German ones get "de", all others "en".
QString HelpLanguageFolder(int languageId);
// The page file for the topic in `helpFolder`, in the language's folder when it has the page, else in
// the English one; empty when neither has it.
QString HelpTopicFile(const QString& helpFolder, int languageId, int context);

} // namespace velmora
