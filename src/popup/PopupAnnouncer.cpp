/*
 * Creates the new-mail popup on demand and presents the same one again while it exists.
 */
#include "popup/PopupAnnouncer.h"

#include "popup/MsgForm.h"

PopupAnnouncer::PopupAnnouncer(const GlobalVar& state, std::function<void()> openInbox)
    : m_state(state), m_openInbox(std::move(openInbox))
{
}

PopupAnnouncer::~PopupAnnouncer()
{
    // Null, and so harmless, when the popup is already gone.
    delete m_form;
}

void PopupAnnouncer::announce()
{
    if (!m_form) {
        m_form = new MsgForm(m_state, m_openInbox);
        m_form->load();
    }
    m_form->present();
}
