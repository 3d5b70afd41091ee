#pragma once

#include <QString>
#include <functional>

// Asks the analysis service whether this version of the program is still current.
class VersionCheck {
public:
    using Continuation = std::function<void()>;

    virtual ~VersionCheck() = default;

    // Starts the check and returns true, or returns false and starts nothing while another
    // service operation runs. The service's status goes into status and, when it names one, the
    // installer address into updateAddress; both stay alive until a continuation has run. Exactly
    // one continuation runs later on the user-interface thread: onSuccess when the service
    // answered, onFailure when it could not be asked.
    virtual bool checkVersion(const QString& product, const QString& version, QString* status,
                              QString* updateAddress, Continuation onSuccess, Continuation onFailure) = 0;
};
