/*
 * Keeps at most one popup up: the form deletes itself on closing, which clears the guarded
 * pointer, so the next announcement builds and loads a new one.
 */
#include "windows/popup/PopupAnnouncer.h"

#include "windows/popup/MsgForm.h"

PopupAnnouncer::PopupAnnouncer(const QString& notice, std::function<void()> openInbox)
    : m_notice(notice), m_openInbox(std::move(openInbox))
{
}

PopupAnnouncer::~PopupAnnouncer()
{
    delete m_form;
}

void PopupAnnouncer::announce()
{
    if (!m_form) {
        m_form = new MsgForm(m_notice, m_openInbox);
        if (m_trayGeometry)
            m_form->setTrayGeometry(m_trayGeometry());
        m_form->load();
    }
    m_form->present();
}
