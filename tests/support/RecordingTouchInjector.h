#pragma once

#include "TouchInjector.h"

#include <QList>

// Keeps every frame it is given instead of injecting it.
class RecordingTouchInjector : public TouchInjector
{
public:
    void inject(const QVector<TouchContact> &frame) override { m_frames.append(frame); }
    void releaseAll() override { ++m_releases; }

    const QList<QVector<TouchContact>> &frames() const { return m_frames; }
    int releases() const { return m_releases; }
    void clear() { m_frames.clear(); }

private:
    QList<QVector<TouchContact>> m_frames;
    int m_releases = 0;
};
