#pragma once

#include "NetAdapters.h"

// A fixed adapter list, or a list that cannot be read, for tests.
class FakeNetAdapters : public NetAdapters
{
public:
    FakeNetAdapters() = default;
    explicit FakeNetAdapters(QVector<NetAdapter> list)
        : m_list(std::move(list))
    {
    }

    void setList(QVector<NetAdapter> list) { m_list = std::move(list); }
    void setUnreadable() { m_list.reset(); }

    std::optional<QVector<NetAdapter>> adapters() const override { return m_list; }

private:
    std::optional<QVector<NetAdapter>> m_list{QVector<NetAdapter>()};
};
