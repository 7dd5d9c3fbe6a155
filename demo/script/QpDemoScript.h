#pragma once
// A demonstration script in memory: the sections of its INI-like file in file order, always with an
// "Info" and a "Script" section, whose lines are the commands the player walks. Files with the UTF-8
// mark are read as UTF-8, others as Windows-1252, the code page such scripts are written in.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

struct TQpDemoSection
{
    QString Name;
    QStringList Lines;
};

class TQpDemoScript
{
public:
    TQpDemoScript() { Clear(); }

    // Empty "Info" and "Script" sections, in that order.
    void Clear();
    // False, with `error` set and the script left as it was, when the file cannot be read.
    bool LoadFromFile(const QString& path, QString* error = nullptr);
    void LoadFromBytes(const QByteArray& bytes);
    void LoadFromLines(const QStringList& lines);
    void Assign(const TQpDemoScript& other);
    // Every section as "[name]" and its lines. Written in Windows-1252 unless the script was read as
    // UTF-8 or holds a character that code page lacks; then as UTF-8 with its mark, so that what was
    // read comes back the same.
    QByteArray SaveToBytes() const;
    bool SaveToFile(const QString& path, QString* error = nullptr) const;

    QString FileName() const { return m_fileName; }
    bool IsUtf8() const { return m_utf8; }

    // The value of `key` in "Info"; "" when absent.
    QString GetInfo(const QString& key) const;
    // The value of `key` in the section of the language `languageId`, else of `defaultLanguageId`.
    QString GetText(const QString& key, int languageId, int defaultLanguageId) const;
    // The translated title, else Info's, else the file's base name; "&<number>" is looked up through
    // `localized` (a text that is no number stays as it is).
    QString GetTitle(int languageId, int defaultLanguageId,
                     const std::function<QString(int)>& localized) const;

    int SectionCount() const { return static_cast<int>(m_sections.size()); }
    TQpDemoSection& Section(int index) { return m_sections[static_cast<std::size_t>(index)]; }
    const TQpDemoSection& Section(int index) const { return m_sections[static_cast<std::size_t>(index)]; }
    // The first section of that name (any letter case); -1 when there is none.
    int IndexOfSection(const QString& name) const;
    int AddSection(const QString& name);
    // The "Info" and "Script" sections come back empty when deleted.
    void DeleteSection(int index);

    // The "Script" section's lines.
    QStringList& Commands() { return Section(IndexOfSection(QStringLiteral("Script"))).Lines; }
    const QStringList& Commands() const { return Section(IndexOfSection(QStringLiteral("Script"))).Lines; }

private:
    void EnsureSections();

    QString m_fileName;
    bool m_utf8 = false;
    std::vector<TQpDemoSection> m_sections;
};

// Where a file named inside a script lies: "\" becomes "/", a relative name is taken from `folder`, and
// when no file has that exact name, each part of the path is looked for in any letter case. The exact
// path when nothing matches.
QString DemoScriptFilePath(const QString& folder, const QString& name);

// Windows-1252, the code page of scripts without the UTF-8 mark.
QString DecodeWindows1252(const QByteArray& bytes);
// False when `text` holds a character that Windows-1252 lacks.
bool EncodeWindows1252(const QString& text, QByteArray& bytes);
