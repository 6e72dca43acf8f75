/*
 * Looks up a header by name, ignoring case, and reports through found whether any matched.
 */
#include "RtspRequest.h"

QString RtspRequest::header(const QString &name, bool *found) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
            if (found)
                *found = true;
            return h.second;
        }
    }
    if (found)
        *found = false;
    return {};
}
