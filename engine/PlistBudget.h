#pragma once

#include <QByteArray>
#include <QString>

// Vets a peer's binary property list ("bplist00") before libplist sees it.
// libplist builds a node of its own for every reference it follows, so a few
// hundred bytes of arrays that refer twice to the next one ask it for
// billions of nodes. This walks the list the way libplist will, counting
// every node that walk would build, and refuses the list once the count,
// the nesting or any offset, reference or length leaves its bounds.
class PlistBudget
{
public:
    static constexpr int DefaultMaxNodes = 4096;
    static constexpr int DefaultMaxDepth = 32;

    explicit PlistBudget(int maxNodes = DefaultMaxNodes, int maxDepth = DefaultMaxDepth);

    // Empty when the list may be handed to libplist, else why it may not.
    QString check(const QByteArray &bytes) const;

private:
    int m_maxNodes;
    int m_maxDepth;
};
