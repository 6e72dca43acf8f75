/*
 * Checks a binary property list before it is parsed. readTrailer reads and bounds the 32-byte
 * trailer, and run checks every entry of the offset table. visit then walks from the top object,
 * recursing into each array, set or dict reference as a parser would. The walk shares the node
 * count, which grows on every visit, and m_onPath, the containers on the current path. The first
 * problem found ends the walk and comes back as text; an empty string means the list passed.
 */
#include "PlistBudget.h"

#include <vector>

namespace {

constexpr int HeaderSize = 8;
constexpr int TrailerSize = 32;

// One walk over one list. Offsets and counts are 64-bit in the format;
// every sum below is checked against the bytes that are there before it
// is formed, so none can wrap.
class Walker
{
public:
    Walker(const QByteArray &bytes, int maxNodes, int maxDepth)
        : m_data(reinterpret_cast<const uchar *>(bytes.constData()))
        , m_size(quint64(bytes.size()))
        , m_maxNodes(maxNodes)
        , m_maxDepth(maxDepth)
    {
    }

    QString run()
    {
        QString why = readTrailer();
        if (!why.isEmpty())
            return why;
        for (quint64 i = 0; i < m_objects; ++i) {
            const quint64 offset = number(m_tableOffset + i * m_offsetSize, m_offsetSize);
            // Each object must start after the 8-byte header and before the offset table, so every
            // later marker read lands inside the buffer.
            if (offset < HeaderSize || offset >= m_tableOffset)
                return QStringLiteral("object %1 lies outside the object area").arg(i);
        }
        m_onPath.assign(size_t(m_objects), false);
        return visit(m_top, 0);
    }

private:
    // Reads width bytes at at as a big-endian unsigned number; callers have already checked that
    // the bytes are there.
    quint64 number(quint64 at, int width) const
    {
        quint64 value = 0;
        for (int i = 0; i < width; ++i)
            value = (value << 8) | m_data[at + quint64(i)];
        return value;
    }

    QString readTrailer()
    {
        if (m_size < quint64(HeaderSize + TrailerSize) || qstrncmp(reinterpret_cast<const char *>(m_data), "bplist00", 8) != 0)
            return QStringLiteral("not a binary property list of %1 bytes").arg(m_size);
        // The trailer's fields are the offset entry size at byte 6 and the reference size at 7,
        // then the 8-byte object count, top object and offset-table position.
        const quint64 trailer = m_size - TrailerSize;
        m_offsetSize = m_data[trailer + 6];
        m_refSize = m_data[trailer + 7];
        m_objects = number(trailer + 8, 8);
        m_top = number(trailer + 16, 8);
        m_tableOffset = number(trailer + 24, 8);
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8)
            return QStringLiteral("offset size %1 or reference size %2 out of range").arg(m_offsetSize).arg(m_refSize);
        if (m_objects < 1 || m_objects > quint64(m_maxNodes))
            return QStringLiteral("object count %1 out of range").arg(m_objects);
        if (m_top >= m_objects)
            return QStringLiteral("top object %1 of %2 objects").arg(m_top).arg(m_objects);
        // The table of m_objects entries must fit between its start and the trailer; dividing
        // instead of multiplying keeps the test from overflowing.
        if (m_tableOffset < HeaderSize || m_tableOffset > trailer
            || m_objects > (trailer - m_tableOffset) / quint64(m_offsetSize))
            return QStringLiteral("offset table at %1 does not fit").arg(m_tableOffset);
        return QString();
    }

    // The count an object's marker byte announces, read at *at (just past the
    // marker) and moved past; false when it does not fit.
    bool count(quint64 *at, uchar info, quint64 *out) const
    {
        if (info != 0x0F) {
            *out = info;
            return true;
        }
        // Info 0xF means the real count follows as an integer object: a 0x1N marker of 2^N bytes,
        // N up to 3. For example, 0x11 is followed by two bytes.
        if (*at >= m_tableOffset || (m_data[*at] & 0xF0) != 0x10 || (m_data[*at] & 0x0F) > 3)
            return false;
        const int width = 1 << (m_data[*at] & 0x0F);
        if (quint64(width) > m_tableOffset - *at - 1)
            return false;
        *out = number(*at + 1, width);
        *at += 1 + quint64(width);
        return true;
    }

    QString visit(quint64 index, int depth)
    {
        // Counted on every visit, so an object reached through two references counts twice, as the
        // parser would build it twice.
        if (++m_nodes > m_maxNodes)
            return QStringLiteral("more than %1 nodes").arg(m_maxNodes);
        if (depth > m_maxDepth)
            return QStringLiteral("nested deeper than %1").arg(m_maxDepth);
        // Only a reference back to a container still on the current path is refused; the same
        // object reached on separate paths is allowed.
        if (m_onPath[size_t(index)])
            return QStringLiteral("object %1 contains itself").arg(index);

        quint64 at = number(m_tableOffset + index * m_offsetSize, m_offsetSize);
        const uchar marker = m_data[at++];
        const uchar info = marker & 0x0F;
        quint64 n = 0;
        quint64 unit = 1;
        bool container = false;
        switch (marker >> 4) {
        case 0x0:
            if (info != 0x0 && info != 0x8 && info != 0x9 && info != 0xF)
                return QStringLiteral("object %1 has an unknown marker").arg(index);
            break;
        case 0x1:
        case 0x2:
            if (info > ((marker >> 4) == 0x1 ? 4 : 3))
                return QStringLiteral("object %1 has an unknown number width").arg(index);
            // The payload is 2^info bytes, so info 3 gives 8; integers allow up to 16 bytes, reals
            // up to 8.
            n = quint64(1) << info;
            break;
        case 0x3:
            if (marker != 0x33)
                return QStringLiteral("object %1 has an unknown marker").arg(index);
            n = 8;
            break;
        case 0x8:
            n = quint64(info) + 1;
            break;
        case 0x4:
        case 0x5:
        case 0x6:
        case 0xA:
        case 0xC:
        case 0xD:
            if (!count(&at, info, &n))
                return QStringLiteral("object %1 has a length that does not fit").arg(index);
            // Marker 0x6 counts two-byte units; containers count references, twice as many for a
            // dict's keys and values.
            unit = (marker >> 4) == 0x6 ? 2 : 1;
            container = (marker >> 4) >= 0xA;
            if (container)
                unit = quint64(m_refSize) * ((marker >> 4) == 0xD ? 2 : 1);
            break;
        default:
            return QStringLiteral("object %1 has an unknown marker").arg(index);
        }
        // Dividing avoids overflowing n * unit. With 10 bytes left before the table and unit 2, an
        // n of 6 is refused.
        if (n > (m_tableOffset - at) / unit)
            return QStringLiteral("object %1 runs past the object area").arg(index);
        if (!container)
            return QString();

        m_onPath[size_t(index)] = true;
        // unit / m_refSize is 1 or 2, so a dict of 3 entries with one-byte references gives 6
        // references.
        const quint64 refs = n * (unit / quint64(m_refSize));
        for (quint64 i = 0; i < refs; ++i) {
            const quint64 child = number(at + i * quint64(m_refSize), m_refSize);
            if (child >= m_objects)
                return QStringLiteral("object %1 refers to object %2 of %3").arg(index).arg(child).arg(m_objects);
            const QString why = visit(child, depth + 1);
            if (!why.isEmpty())
                return why;
        }
        // Cleared on return so that a sibling's path may reach this object again.
        m_onPath[size_t(index)] = false;
        return QString();
    }

    const uchar *m_data;
    quint64 m_size;
    int m_maxNodes;
    int m_maxDepth;
    int m_offsetSize = 0;
    int m_refSize = 0;
    quint64 m_objects = 0;
    quint64 m_top = 0;
    quint64 m_tableOffset = 0;
    int m_nodes = 0;
    std::vector<bool> m_onPath;
};

} // namespace

PlistBudget::PlistBudget(int maxNodes, int maxDepth)
    : m_maxNodes(maxNodes)
    , m_maxDepth(maxDepth)
{
}

QString PlistBudget::check(const QByteArray &bytes) const
{
    return Walker(bytes, m_maxNodes, m_maxDepth).run();
}
