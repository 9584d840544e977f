#pragma once

#include "core/settings/SecretStore.h"

#include <QString>

#include <optional>

// Why a change to the settings did not happen.
struct SaveFailure {
    enum class Cause {
        System,  // the file or its folder could not be written: `error` is the system's errno
        Locked,  // another copy of the program held the file's lock for the whole wait
        Keyring, // the keyring refused the protected value: `keyring` says how
    };

    Cause cause = Cause::System;
    int error = 0;
    SecretStore::Status keyring = SecretStore::Status::Ok;

    // The reason in a few words for the person or the log: the system's own text for the error
    // ("No space left on device"), or the program's, translated.
    QString reason() const;
};

// What became of a save: done, or why not. True once the change is in place; a failed save
// left the file (and the keyring) as it was.
class SaveResult final
{
public:
    SaveResult() = default;
    explicit SaveResult(SaveFailure failure) : m_failure(failure) {}
    // A failure of the file or its folder; an errno of 0 (a library that failed without saying
    // why) counts as an input/output error.
    static SaveResult systemError(int error);
    static SaveResult locked() { return SaveResult(SaveFailure{SaveFailure::Cause::Locked}); }
    static SaveResult keyringRefused(SecretStore::Status status);

    explicit operator bool() const { return !m_failure.has_value(); }
    const std::optional<SaveFailure>& failure() const { return m_failure; }
    // The same as a keyring status: Ok once saved, the keyring's refusal, or NotSaved when the
    // file could not be written.
    SecretStore::Status status() const;

    // Several saves reported as one: the first failure stands.
    SaveResult& operator&=(const SaveResult& next)
    {
        if (!m_failure)
            m_failure = next.m_failure;
        return *this;
    }

private:
    std::optional<SaveFailure> m_failure;
};
