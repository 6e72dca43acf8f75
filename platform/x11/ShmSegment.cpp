/*
 * Creates a private System V segment, maps it into this process and asks the X server to attach it
 * under a new id, recording success in m_attached. The destructor detaches it on both sides.
 */
#include "ShmSegment.h"

#include "XcbReply.h"

#include <sys/ipc.h>
#include <sys/shm.h>

ShmSegment::ShmSegment(xcb_connection_t *c, size_t size)
    : m_connection(c)
    , m_size(size)
{
    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(c, &xcb_shm_id);
    if (!ext || !ext->present)
        return;
    // Read-write for the owning user only.
    const int shmId = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (shmId < 0)
        return;
    void *address = shmat(shmId, nullptr, 0);
    if (address != reinterpret_cast<void *>(-1)) {
        m_data = static_cast<unsigned char *>(address);
        m_id = xcb_generate_id(c);
        XcbReply<xcb_generic_error_t> error(
            xcb_request_check(c, xcb_shm_attach_checked(c, m_id, shmId, 0)));
        m_attached = !error;
    }
    // Marked for removal at once: it disappears when both sides have detached,
    // even if this process dies.
    shmctl(shmId, IPC_RMID, nullptr);
}

ShmSegment::~ShmSegment()
{
    // No detach is sent over a connection that has failed.
    if (m_attached && !xcb_connection_has_error(m_connection))
        xcb_shm_detach(m_connection, m_id);
    if (m_data)
        shmdt(m_data);
}
