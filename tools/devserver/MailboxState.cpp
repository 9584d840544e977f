/*
 * Keeps the state of a development mail server in memory and builds its XML status answers from
 * it. Setters change the accounts, the pushed fields, the fault or a fixed answer; statusAnswer
 * and fault read them back. The methods of MailboxState take m_mutex themselves, so none may call
 * another while holding it.
 */
#include "MailboxState.h"

#include <chrono>

namespace
{

void appendField(std::string& xml, const std::string& name, const std::string& value)
{
    xml += "    <" + name + ">" + escapeMarkup(value) + "</" + name + ">\n";
}

} // namespace

// Handles each character once, so text already escaped is escaped again: "&lt;" becomes
// "&amp;lt;". Quotes stay as they are, so the result fits element text, not attribute values.
std::string escapeMarkup(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

void MailboxState::addStartAccount(const std::string& email, const std::string& password)
{
    std::lock_guard lock(m_mutex);
    m_startAccounts[email] = password;
    m_accounts[email] = Account{password, "0", std::nullopt};
}

// Brings back the start accounts with their start passwords, count "0" and no date; accounts known
// only from setAccount are lost.
void MailboxState::reset()
{
    std::lock_guard lock(m_mutex);
    m_accounts.clear();
    for (const auto& [email, password] : m_startAccounts)
        m_accounts[email] = Account{password, "0", std::nullopt};
    m_pushed.clear();
    m_fault = Fault::None;
    m_faultAmount = 0;
    // A thread in waitWhileHeld would otherwise sleep until its time ran out.
    m_faultSet.notify_all();
    m_answer.reset();
    m_requests.clear();
}

void MailboxState::setAccount(const std::string& email, const std::string& password)
{
    std::lock_guard lock(m_mutex);
    auto it = m_accounts.find(email);
    if (it == m_accounts.end())
        m_accounts[email] = Account{password, "0", std::nullopt};
    else
        it->second.password = password;
}

// Both values are replaced, so nullopt clears the old one and statusAnswer leaves that element
// out. The count is stored unchecked.
bool MailboxState::setMail(const std::string& email, const std::optional<std::string>& count,
                           const std::optional<std::string>& date)
{
    std::lock_guard lock(m_mutex);
    auto it = m_accounts.find(email);
    if (it == m_accounts.end())
        return false;
    it->second.mailCount = count;
    it->second.mailDate = date;
    return true;
}

void MailboxState::addOneMail(const std::string& email, const std::string& date)
{
    std::lock_guard lock(m_mutex);
    auto it = m_accounts.find(email);
    if (it == m_accounts.end())
        return;
    int count = 0;
    try {
        // A missing or unreadable count becomes 0, and the new mail makes it "1"; stoi takes
        // leading digits, so "3x" becomes "4".
        count = std::stoi(it->second.mailCount.value_or("0"));
    } catch (...) {
        count = 0;
    }
    it->second.mailCount = std::to_string(count + 1);
    it->second.mailDate = date;
}

void MailboxState::setPushed(const std::map<std::string, std::string>& fields)
{
    std::lock_guard lock(m_mutex);
    m_pushed.clear();
    // The order a real server writes them in.
    for (const char* name : {"sServerName", "iMinCheckTime", "bLogErrors", "bShutDown"}) {
        auto it = fields.find(name);
        if (it != fields.end())
            m_pushed.emplace_back(name, it->second);
    }
}

void MailboxState::setFault(Fault fault, int amount)
{
    std::lock_guard lock(m_mutex);
    m_fault = fault;
    m_faultAmount = amount;
    m_faultSet.notify_all();
}

void MailboxState::setAnswer(const std::string& xml)
{
    std::lock_guard lock(m_mutex);
    m_answer = xml;
}

void MailboxState::recordRequest(const std::string& target)
{
    std::lock_guard lock(m_mutex);
    m_requests.push_back(target);
}

std::string MailboxState::requests() const
{
    std::lock_guard lock(m_mutex);
    std::string out;
    for (const auto& target : m_requests)
        out += target + "\n";
    return out;
}

MailboxState::Fault MailboxState::fault(int* amount) const
{
    std::lock_guard lock(m_mutex);
    *amount = m_faultAmount;
    return m_fault;
}

void MailboxState::waitWhileHeld(int seconds)
{
    std::unique_lock lock(m_mutex);
    // wait_for gives up the lock while it sleeps, so setFault and reset can get in. The condition
    // is tested first, so with no hold it returns at once.
    m_faultSet.wait_for(lock, std::chrono::seconds(seconds),
                        [this] { return m_fault != Fault::Hold; });
}

std::string MailboxState::statusAnswer(const std::string& email, const std::string& password,
                                       bool validating) const
{
    std::lock_guard lock(m_mutex);
    // A fixed answer goes out as it is, whatever the login, until reset() clears it.
    if (m_answer)
        return *m_answer;

    auto it = m_accounts.find(email);
    const bool valid = it != m_accounts.end() && it->second.password == password;

    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<mailinfo>\n  <account>\n";
    for (const auto& [name, value] : m_pushed)
        appendField(xml, name, value);
    // A wrong login gets bValid False only when validating; otherwise the element is missing and
    // the answer holds just the pushed fields. A right login gets True both ways.
    if (validating || valid)
        appendField(xml, "bValid", valid ? "True" : "False");
    if (valid) {
        if (it->second.mailCount)
            appendField(xml, "iMailCount", *it->second.mailCount);
        if (it->second.mailDate)
            appendField(xml, "sMailDate", *it->second.mailDate);
    }
    xml += "  </account>\n</mailinfo>\n";
    return xml;
}
