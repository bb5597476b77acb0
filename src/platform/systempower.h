#pragma once

#include <QString>
#include <memory>

// Turning the computer off, hibernating and suspending it. The real one asks systemd-logind
// over the system bus; tests put a fake in its place.
class SystemPower
{
public:
    virtual ~SystemPower() = default;
    virtual bool powerOff() = 0;
    virtual bool hibernate() = 0;
    virtual bool suspend() = 0;
    // Why the last request failed, for the log.
    virtual QString lastError() const { return QString(); }
};

// systemd-logind's PowerOff, Hibernate and Suspend (interactive, so the desktop may ask for
// permission where its policy wants that), on the system bus or on the bus at `busAddress`.
std::unique_ptr<SystemPower> CreateLogindPower(const QString &busAddress = QString());

// What happens when a conversion run has handled its last row: the items of the "After  Done :"
// list, in its order. The last three ask SystemPower.
enum class AfterDoneAction { NoAction, BrowseOutput, TurnOff, Hibernate, StandBy };

// Windows needs a privilege switched on before it powers off; logind decides by its own policy,
// so there is nothing to adjust here.
inline bool SetTokenPrivilege(const QString & /*privilege*/, bool /*enable*/) { return true; }
