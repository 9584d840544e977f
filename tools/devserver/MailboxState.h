#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Text made safe inside XML or HTML markup: &, < and > escaped.
std::string escapeMarkup(const std::string& text);

// What the emulated service knows: accounts with their new-mail state, the settings it pushes
// with every answer, the fault it is told to show, and the requests it has seen. All texts are
// UTF-8; an absent optional is a field the answer leaves out.
class MailboxState
{
public:
    // A fault's amount: seconds for Delay and Hold, hops for Redirect, milliseconds per byte for
    // the slow ones, which hostile shape for Hostile.
    enum class Fault {
        None,
        Delay,
        Hold,
        Drop,
        NotFound,
        ServerError,
        Malformed,
        Oversize,
        Redirect,
        SlowHeaders,
        SlowBody,
        Endless,
        Garbage,
        Http09,
        HugeHeader,
        Reset,
        RedirectFile,
        RedirectFtp,
        RedirectHost,
        RedirectPlain,
        Hostile,
    };

    struct Account {
        std::string password;
        std::optional<std::string> mailCount;
        std::optional<std::string> mailDate;
    };

    // Accounts given at start survive a reset.
    void addStartAccount(const std::string& email, const std::string& password);
    void reset();

    void setAccount(const std::string& email, const std::string& password);
    // False when the account is unknown.
    bool setMail(const std::string& email, const std::optional<std::string>& count,
                 const std::optional<std::string>& date);
    // Grows the account's count by one and dates it now; for the demo account.
    void addOneMail(const std::string& email, const std::string& date);
    void setPushed(const std::map<std::string, std::string>& fields);
    void setFault(Fault fault, int amount);
    void setAnswer(const std::string& xml);

    void recordRequest(const std::string& target);
    std::string requests() const;

    Fault fault(int* amount) const;
    // Returns once the fault is no longer Hold, or after `seconds`.
    void waitWhileHeld(int seconds);
    // The status page's XML for one query.
    std::string statusAnswer(const std::string& email, const std::string& password,
                             bool validating) const;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_startAccounts;
    std::map<std::string, Account> m_accounts;
    std::vector<std::pair<std::string, std::string>> m_pushed;
    Fault m_fault = Fault::None;
    int m_faultAmount = 0;
    std::condition_variable m_faultSet;
    std::optional<std::string> m_answer;
    std::vector<std::string> m_requests;
};
