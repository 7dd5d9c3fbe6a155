#pragma once
// The "#" directives of demonstration scripts: one directive line stands for a run of ordinary command
// lines, which Expand queues for the player. Generated lines are never expanded again. Scripts are
// untrusted, so ranges are bounded and a directive that cannot be expanded leaves an error instead.

#include <QString>
#include <QStringList>
#include <deque>

class TQpDemoLanguage
{
public:
    // No directive may queue more lines than this; a larger range is refused.
    static constexpr long long kMaxGeneratedLines = 100000;
    // Nor more characters in all its lines: a long word repeated must not exhaust memory either.
    static constexpr long long kMaxGeneratedChars = 4 * 1024 * 1024;

    // Looks at lines[index]. True when it is a directive: its lines are queued, or, when its arguments
    // cannot be expanded, nothing is queued and ErrorText says why. False (queue untouched) otherwise.
    bool Expand(const QStringList& lines, int index);
    QString Pop();
    bool IsEmpty() const { return m_queue.empty(); }
    int Count() const { return static_cast<int>(m_queue.size()); }
    void Clear();

    // The script line the player goes on from once the queue is empty: the directive's own line, or
    // the "#OD" line of a block.
    int ContinuationIndex() const { return m_continuation; }
    // Empty unless the last Expand met a directive it could not expand.
    const QString& ErrorText() const { return m_error; }

private:
    bool ExpandLine(const QString& word, const QString& rest);
    bool ExpandBlock(const QString& word, const QString& rest, const QStringList& lines, int index);
    // Queues a line while the directive keeps within kMaxGeneratedChars.
    void Push(const QString& line);
    void PushTo(const QString& target);
    void PushMessages(const QString& rest);
    bool Fail(const QString& text);

    std::deque<QString> m_queue;
    int m_continuation = 0;
    QString m_error;
    long long m_budget = 0;
    bool m_overflow = false;
};
