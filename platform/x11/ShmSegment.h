#pragma once

#include <cstddef>

#include <xcb/shm.h>

// A System V shared-memory segment attached to the X server, for MIT-SHM
// image transfers. Invalid when the server cannot attach it (a remote
// display, or a server without MIT-SHM).
class ShmSegment
{
public:
    ShmSegment(xcb_connection_t *c, size_t size);
    ~ShmSegment();
    ShmSegment(const ShmSegment &) = delete;
    ShmSegment &operator=(const ShmSegment &) = delete;

    bool isValid() const { return m_attached; }
    xcb_shm_seg_t id() const { return m_id; }
    unsigned char *data() const { return m_data; }
    size_t size() const { return m_size; }

private:
    xcb_connection_t *m_connection;
    size_t m_size;
    unsigned char *m_data = nullptr;
    xcb_shm_seg_t m_id = 0;
    bool m_attached = false;
};
