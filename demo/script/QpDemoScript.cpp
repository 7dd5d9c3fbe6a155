/*
 * Reads and writes demonstration scripts in an INI-like form: sections named in brackets, each
 * holding trimmed lines, with "Key=value" lines looked up in any letter case. Bytes are decoded as
 * UTF-8 when they start with the UTF-8 byte order mark, and as Windows-1252 otherwise. Saving
 * keeps Windows-1252 unless the script was UTF-8 or holds a character that code page cannot store.
 * Loading, clearing and deleting a section all end by re-adding a missing Info or Script section.
 * DemoScriptFilePath finds a script by name, matching each path part in any letter case when the
 * exact path does not exist.
 */
#include "demo/script/QpDemoScript.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <array>

namespace {

// 0x80 .. 0x9F of Windows-1252; 0 where the code page has no character (kept as the C1 control).
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool IsBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Surrounding blanks and control characters off.
QString TrimLine(QStringView line)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
    // Every code up to 0x20 counts, so tabs and other control characters at either end are removed
    // too.
    while (begin < end && line[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && line[end - 1].unicode() <= 0x20)
        --end;
    return line.mid(begin, end - begin).toString();
}

// "Key = value" is kept as "Key=value".
QString JoinAtEquals(const QString& line)
{
    // Only the first '=' is joined: "A = b = c" becomes "A=b = c".
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0)
        return line;
    qsizetype left = equals;
    while (left > 0 && IsBlank(line[left - 1]))
        --left;
    qsizetype right = equals + 1;
    while (right < line.size() && IsBlank(line[right]))
        ++right;
    return line.left(left) + QLatin1Char('=') + line.mid(right);
}

QString ValueOf(const QStringList& lines, const QString& key)
{
    for (const QString& line : lines) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // The first matching key wins; no match gives an empty string, the same as an empty value.
        if (equals >= 0 && line.left(equals).compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(equals + 1);
    }
    return QString();
}

} // namespace

QString DecodeWindows1252(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        // Only 0x80 to 0x9F go through the table, and a zero entry keeps the byte's own value;
        // every other byte becomes the character with the same number.
        const char16_t high = code >= 0x80 && code < 0xA0 ? kHighControls[code - 0x80] : 0;
        text.append(QChar(high ? high : code));
    }
    return text;
}

bool EncodeWindows1252(const QString& text, QByteArray& bytes)
{
    bytes.clear();
    bytes.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        // ASCII and 0xA0 to 0xFF map to themselves; anything else must be found in the table.
        if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
            bytes.append(static_cast<char>(code));
            continue;
        }
        qsizetype at = 0;
        while (at < 32 && kHighControls[static_cast<std::size_t>(at)] != code)
            ++at;
        // A character missing from the table makes the whole text unencodable; SaveToBytes then
        // writes UTF-8 instead.
        if (at == 32 || code == 0)
            return false;
        bytes.append(static_cast<char>(0x80 + at));
    }
    return true;
}

void TQpDemoScript::Clear()
{
    m_utf8 = false;
    m_sections.clear();
    // Clearing leaves the two empty sections, not an empty script.
    EnsureSections();
}

void TQpDemoScript::EnsureSections()
{
    if (IndexOfSection(QStringLiteral("Info")) < 0)
        m_sections.push_back({QStringLiteral("Info"), {}});
    if (IndexOfSection(QStringLiteral("Script")) < 0)
        m_sections.push_back({QStringLiteral("Script"), {}});
}

bool TQpDemoScript::LoadFromFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // Hand-written scripts are a few kilobytes; a file far beyond that is no script and is not read
    // into memory whole.
    constexpr qint64 kLargestScript = 16 * 1024 * 1024;
    // The size is checked before readAll, so an oversized file is refused without being loaded.
    if (file.size() > kLargestScript) {
        if (error)
            *error = QStringLiteral("The file is too large for a demonstration script.");
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return false;
    }
    LoadFromBytes(bytes);
    // The file name is kept only after a successful read; the title falls back to it.
    m_fileName = path;
    return true;
}

void TQpDemoScript::LoadFromBytes(const QByteArray& bytes)
{
    const bool utf8 = bytes.startsWith("\xEF\xBB\xBF");
    const QString text = utf8 ? QString::fromUtf8(bytes.mid(3)) : DecodeWindows1252(bytes);
    // Splits on CR LF, a lone CR or a lone LF, so line endings from any platform give the same
    // lines.
    LoadFromLines(text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))));
    // Set after LoadFromLines, because LoadFromLines resets the flag.
    m_utf8 = utf8;
}

void TQpDemoScript::LoadFromLines(const QStringList& lines)
{
    m_utf8 = false;
    m_sections.clear();
    for (const QString& raw : lines) {
        const QString line = TrimLine(raw);
        // Blank lines and lines starting with ';' are dropped and are not written back on save.
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.size() >= 2 && line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // A "[name]" line starts a section with the trimmed name; a repeated name adds a
            // second section, and lookups find the first.
            m_sections.push_back({line.mid(1, line.size() - 2).trimmed(), {}});
            continue;
        }
        // Lines before the first section header are dropped.
        if (!m_sections.empty())
            m_sections.back().Lines.append(JoinAtEquals(line));
    }
    EnsureSections();
}

void TQpDemoScript::Assign(const TQpDemoScript& other)
{
    if (&other == this)
        return;
    m_sections = other.m_sections;
    m_utf8 = other.m_utf8;
    // The title falls back to the file's name.
    m_fileName = other.m_fileName;
}

QByteArray TQpDemoScript::SaveToBytes() const
{
    QString text;
    for (const TQpDemoSection& section : m_sections) {
        text += QLatin1Char('[') + section.Name + QStringLiteral("]\n");
        for (const QString& line : section.Lines)
            text += line + QLatin1Char('\n');
    }
    QByteArray bytes;
    // Windows-1252 only for a script that was not UTF-8 and whose every character encodes;
    // otherwise UTF-8 with the byte order mark, so the file loads back as UTF-8.
    if (!m_utf8 && EncodeWindows1252(text, bytes))
        return bytes;
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

bool TQpDemoScript::SaveToFile(const QString& path, QString* error) const
{
    QSaveFile file(path);
    // QSaveFile replaces the target only on commit, so a failed save leaves the old file in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(SaveToBytes()) < 0 || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

int TQpDemoScript::IndexOfSection(const QString& name) const
{
    for (std::size_t i = 0; i < m_sections.size(); ++i)
        if (m_sections[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

int TQpDemoScript::AddSection(const QString& name)
{
    // No check for an existing section with the same name.
    m_sections.push_back({name, {}});
    return SectionCount() - 1;
}

void TQpDemoScript::DeleteSection(int index)
{
    if (index < 0 || index >= SectionCount())
        return;
    m_sections.erase(m_sections.begin() + index);
    // Deleting Info or Script brings back an empty one at the end.
    EnsureSections();
}

QString TQpDemoScript::GetInfo(const QString& key) const
{
    return ValueOf(Section(IndexOfSection(QStringLiteral("Info"))).Lines, key);
}

QString TQpDemoScript::GetText(const QString& key, int languageId, int defaultLanguageId) const
{
    // Localized texts sit in sections named by the language number, such as "[7]" for language 7,
    // and the default language fills in when that section is missing.
    int section = IndexOfSection(QString::number(languageId));
    if (section < 0)
        section = IndexOfSection(QString::number(defaultLanguageId));
    return section < 0 ? QString() : ValueOf(Section(section).Lines, key);
}

QString TQpDemoScript::GetTitle(int languageId, int defaultLanguageId,
                                const std::function<QString(int)>& localized) const
{
    QString title = GetText(QStringLiteral("Title"), languageId, defaultLanguageId);
    if (title.isEmpty())
        title = GetInfo(QStringLiteral("Title"));
    if (title.isEmpty())
        title = QFileInfo(m_fileName).completeBaseName();
    // Example: "&12" becomes localized(12); "&x" or a lone "&" stays as written, as does any title
    // when no callback is given.
    if (title.size() > 1 && title.startsWith(QLatin1Char('&')) && localized) {
        bool ok = false;
        const int id = title.mid(1).toInt(&ok);
        if (ok)
            return localized(id);
    }
    return title;
}

QString DemoScriptFilePath(const QString& folder, const QString& name)
{
    QString relative = name;
    // Backslashes are accepted as separators.
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString exact = QDir::isAbsolutePath(relative) ? relative : QDir(folder).filePath(relative);
    // An empty name or an existing exact path is returned cleaned, without searching.
    if (relative.isEmpty() || QFileInfo::exists(exact))
        return QDir::cleanPath(exact);
    // Part by part, the first entry whose name equals the part in any letter case.
    QString path = QDir::isAbsolutePath(relative) ? QStringLiteral("/") : folder;
    for (const QString& part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        QDir dir(path);
        QString found;
        if (part == QLatin1String(".") || part == QLatin1String("..")) {
            found = part;
        } else {
            QStringList entries = dir.entryList(
                QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
            for (const QString& entry : entries)
                if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                    found = entry;
                    break;
                }
        }
        // When a part has no match, the cleaned exact path is returned even though it does not
        // exist.
        if (found.isEmpty())
            return QDir::cleanPath(exact);
        // Example: "Sub\Intro.dsc" in a folder holding "sub/INTRO.DSC" resolves part by part to
        // that file.
        path = dir.filePath(found);
    }
    return QDir::cleanPath(path);
}
